/*
 * Probes 3 and 96 petals, then bisects between them. Each probe rebuilds the design's numbers,
 * finds the best receiver plane and traces there. The first failure or cancellation is kept in
 * shared state: later probes then return at once without tracing, and it is returned in place of
 * whatever count the search reached.
 */
#include "design/optics/petal_advice.h"

#include <algorithm>
#include <cmath>

#include "design/model/numbers.h"
#include "design/optics/best_shift.h"

namespace velquarin::design::optics {

Result<std::optional<int>> fewestStiffPetals(const DesignOptions& options, const TraceOptions& run, int threads,
                                             const std::function<bool(double share_done)>& progress) {
  std::optional<Failure> failed;
  // Both ends, then the bisection between them.
  const double trials = 2.0 + std::ceil(std::log2(double(kMostPetalsTried - kFewestPetalsTried)));
  // Finished trials, which within() reads by reference, so that each trial's progress starts where
  // the last one ended. There are at most 9: the two ends, and 7 halvings of the gap of 93.
  double tried = 0.0;
  // Within a trial, the search for the best plane traces about three times
  // the rays of the trace there.
  const auto within = [&](double from, double span) -> std::function<bool(double)> {
    if (!progress) return {};
    return [&, from, span](double share) { return progress(std::min((tried + from + span * share) / trials, 1.0)); };
  };
  auto keeps = [&](int petals) {
    if (failed) return false;
    if (progress && !progress(std::min(tried / trials, 1.0))) {
      failed = Failure{"the trace was cancelled"};
      return false;
    }
    DesignOptions trial_design = options;
    trial_design.petals = petals;
    Result<DesignNumbers> numbers = designNumbers(trial_design);
    if (!numbers) {
      failed = numbers.failure();
      return false;
    }
    TraceOptions trial = run;
    trial.rays = kPetalTrialRays;
    trial.best_receiver_shift = true;
    Result<double> best = bestReceiverShiftMm(*numbers, trial, threads, within(0.0, 0.75));
    if (!best) {
      failed = best.failure();
      return false;
    }
    trial.receiver_shift_mm = *best;
    Result<Scene> scene = makeScene(*numbers, trial);
    if (!scene) {
      failed = scene.failure();
      return false;
    }
    Result<TraceResults> results = trace(*scene, {threads, within(0.75, 0.25), SlopeErrorTable::LeftOut});
    ++tried;
    if (!results) {
      failed = results.failure();
      return false;
    }
    return results->intercept >= kPetalAdviceShare;
  };
  int low = kFewestPetalsTried;
  int high = kMostPetalsTried;
  std::optional<int> fewest;
  if (keeps(low)) {
    fewest = low;
  } else if (keeps(high)) {
    // Here low misses the share and high keeps it, and each step preserves that. The first middle
    // is (3 + 96) / 2 = 49; once the two are neighbours, high is the fewest.
    while (high - low > 1) {
      const int middle = (low + high) / 2;
      (keeps(middle) ? high : low) = middle;
    }
    fewest = high;
  }
  if (failed) return *failed;
  return fewest;
}

}  // namespace velquarin::design::optics
