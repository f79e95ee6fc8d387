// `--receiver-shift best`: the receiver's place along the axis with the
// highest intercept, found by a golden-section search over traced planes.
#pragma once

#include <functional>

#include "design/model/numbers.h"
#include "design/optics/tracer.h"
#include "result.h"

namespace velquarin::design::optics {

// The search's trials: a tenth of the run's rays each, at least 20,000, with
// the run's seed, so that every plane sees the same rays.
long long bestShiftTrialRays(long long rays);

// The shift, within ±a quarter of the focal length of the focus (of stiff
// petals' focal lines), whose plane catches the most, to about a thousandth
// of the focal length. Fails as makeScene does,
// or when `progress` (told the share of the search done between trials)
// returns false.
Result<double> bestReceiverShiftMm(const DesignNumbers& numbers, const TraceOptions& options, int threads,
                                   const std::function<bool(double share_done)>& progress = {});

}  // namespace velquarin::design::optics
