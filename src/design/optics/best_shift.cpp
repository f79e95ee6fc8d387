#include "design/optics/best_shift.h"

#include <algorithm>
#include <cmath>

namespace velquarin::design::optics {

long long bestShiftTrialRays(long long rays) { return std::max(20'000LL, rays / 10); }

Result<double> bestReceiverShiftMm(const DesignNumbers& numbers, const TraceOptions& options, int threads,
                                   const std::function<bool(double share_done)>& progress) {
  TraceOptions trial = options;
  trial.rays = bestShiftTrialRays(options.rays);
  std::optional<Failure> failed;
  // The interval shrinks by the golden ratio a trial from half the focal
  // length to a thousandth of it: about 15 trials in all.
  const double trials = 2.0 + std::ceil(std::log(500.0) / std::log((1.0 + std::sqrt(5.0)) / 2.0));
  double tried = 0.0;
  auto intercept = [&](double shift_mm) {
    if (progress && !failed && !progress(std::min(tried++ / trials, 1.0))) failed = Failure{"the trace was cancelled"};
    if (failed) return 0.0;
    trial.receiver_shift_mm = shift_mm;
    Result<Scene> scene = makeScene(numbers, trial);
    if (!scene) {
      if (!failed) failed = scene.failure();
      return 0.0;
    }
    Result<TraceResults> results = trace(*scene, {threads, {}, SlopeErrorTable::LeftOut});
    return results ? results->intercept : 0.0;
  };
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  // Stiff petals focus to lines below the focus, as far down as a quarter
  // of the focal length for three: the search is centred on them.
  const double centre_mm = numbers.petals ? numbers.petals->focal_line_shift_mm.value_or(0.0) : 0.0;
  double low = centre_mm - 0.25 * numbers.focal_mm;
  double high = centre_mm + 0.25 * numbers.focal_mm;
  double left = high - golden * (high - low);
  double right = low + golden * (high - low);
  double at_left = intercept(left);
  double at_right = intercept(right);
  while (high - low > 1e-3 * numbers.focal_mm && !failed) {
    if (at_left >= at_right) {
      high = right;
      right = left;
      at_right = at_left;
      left = high - golden * (high - low);
      at_left = intercept(left);
    } else {
      low = left;
      left = right;
      at_left = at_right;
      right = low + golden * (high - low);
      at_right = intercept(right);
    }
  }
  if (failed) return *failed;
  return 0.5 * (low + high);
}

}  // namespace velquarin::design::optics
