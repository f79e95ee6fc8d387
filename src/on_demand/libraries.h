// The libraries loaded when first needed (on_demand.h), each asked for by
// whoever is about to use it: a failure names the library and what it is for.
#pragma once

#include "result.h"

namespace velquarin::on_demand {

Status loadCairo();  // and fontconfig with it: the PDF and SVG files
// cairo's and fontconfig's fonts are handed back at exit, for leak checkers;
// a toolkit sharing cairo that still holds fonts then (the design window's
// GTK) asks for them to be kept, and gives them back to the exit again when
// it never opened (no display).
void keepFontsAtExit();
void releaseFontsAtExit();
Status loadPaper();  // libpaper: the system's paper sizes
Status loadPng();    // libpng: the snapshots' pictures

}  // namespace velquarin::on_demand
