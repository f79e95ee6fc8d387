// The trace's flux map as files: a CSV of every bin and a PNG picture drawn by
// cairo. Lengths are in the output unit; flux in W/m², concentration in suns
// (the flux over the DNI).
#pragma once

#include <string>

#include "design/model/units.h"
#include "design/optics/tracer.h"
#include "result.h"

namespace velquarin::design {

// One row per bin: x_<unit>,y_<unit>,flux_w_m2,concentration at the centres of
// a disc's or strip's bins (a strip's y is 0: its map is the same all along
// the trough); angle_deg,... around a tube; polar_deg,azimuth_deg,... over a
// sphere.
std::string fluxCsv(const optics::TraceResults& results, Unit unit);

// The picture: a disc's or strip's map in the receiver's plane with a colour
// scale in suns, its axes in the unit and the receiver's outline; a sphere's
// over polar angle and azimuth; a tube's concentration around it as a plot.
// The failure is cairo's.
Result<std::string> fluxPng(const optics::TraceResults& results, Unit unit);

}  // namespace velquarin::design
