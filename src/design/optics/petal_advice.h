// How many stiff petals a dish needs: the fewest, from 3 to 96, that keep
// 90 % of the reflected rays on the receiver at its best plane. More petals
// throw a smaller star, so the share caught grows with their number, and a
// bisection over it finds the fewest; each trial searches the best plane and
// traces there with 100,000 rays.
#pragma once

#include <functional>
#include <optional>

#include "design/model/options.h"
#include "design/optics/tracer.h"
#include "result.h"

namespace velquarin::design::optics {

inline constexpr int kFewestPetalsTried = 3;
inline constexpr int kMostPetalsTried = 96;
inline constexpr long long kPetalTrialRays = 100'000;
inline constexpr double kPetalAdviceShare = 0.90;

// The fewest petals for the design of `options` (a dish with stiff petals)
// under the sun, receiver and errors of `run`; none when even 96 miss the share.
// Fails as makeScene does, or when `progress` (told the share of the most
// trials the bisection can make) returns false.
Result<std::optional<int>> fewestStiffPetals(const DesignOptions& options, const TraceOptions& run, int threads,
                                             const std::function<bool(double share_done)>& progress = {});

}  // namespace velquarin::design::optics
