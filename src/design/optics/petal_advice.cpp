#include "design/optics/petal_advice.h"

#include "design/model/numbers.h"
#include "design/optics/best_shift.h"

namespace velquarin::design::optics {

Result<std::optional<int>> fewestStiffPetals(const DesignOptions& options, const TraceOptions& run, int threads) {
  std::optional<Failure> failed;
  auto keeps = [&](int petals) {
    if (failed) return false;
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
    Result<double> best = bestReceiverShiftMm(*numbers, trial, threads);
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
    Result<TraceResults> results = trace(*scene, {threads, {}, SlopeErrorTable::LeftOut});
    return results && results->intercept >= kPetalAdviceShare;
  };
  int low = kFewestPetalsTried;
  int high = kMostPetalsTried;
  std::optional<int> fewest;
  if (keeps(low)) {
    fewest = low;
  } else if (keeps(high)) {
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
