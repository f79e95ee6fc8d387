// `--trace` for a design, as the command and the window both run it: the
// receiver moved to its best plane when asked, the run, and with stiff
// petals the advice on how many to cut.
#pragma once

#include <functional>

#include "design/model/numbers.h"
#include "design/model/options.h"
#include "design/optics/tracer.h"
#include "result.h"

namespace velquarin::design::optics {

// The trace of the design of `options` (which asks for one) and its numbers.
// `progress` is told the share of the whole done, on the calling thread;
// returning false cancels the run. Fails as makeScene does, or when cancelled.
Result<TraceResults> traceDesign(const DesignOptions& options, const DesignNumbers& numbers,
                                 const std::function<bool(double share_done)>& progress);

}  // namespace velquarin::design::optics
