#include "design/optics/design_trace.h"

#include <algorithm>

#include "design/optics/best_shift.h"
#include "design/optics/petal_advice.h"

namespace velquarin::design::optics {

Result<TraceResults> traceDesign(const DesignOptions& options, const DesignNumbers& numbers,
                                 const std::function<bool(double share_done)>& progress) {
  TraceOptions run = *options.trace;
  const int threads = run.threads;
  const bool searching = run.best_receiver_shift;
  const bool advising = numbers.petals && numbers.petals->form == PetalForm::Stiff;
  // Each step has the share of the progress its rays have: the search about
  // 15 planes, the run its rays and a fifth for the slope-error table, the
  // advice at most 9 trials, each a search and a trace at its own plane.
  const double search_rays = searching ? 15.0 * double(bestShiftTrialRays(run.rays)) : 0.0;
  const double run_rays = 1.2 * double(run.rays);
  const double advice_rays = advising ? 9.0 * (15.0 * double(bestShiftTrialRays(kPetalTrialRays)) +
                                               double(kPetalTrialRays))
                                      : 0.0;
  const double all_rays = search_rays + run_rays + advice_rays;
  const auto part = [&progress, all_rays](double from_rays, double span_rays) {
    return [&progress, from = from_rays / all_rays, span = span_rays / all_rays](double share) {
      return !progress || progress(std::min(from + span * share, 1.0));
    };
  };

  if (searching) {
    Result<double> best = bestReceiverShiftMm(numbers, run, threads, part(0.0, search_rays));
    if (!best) return best.failure();
    run.receiver_shift_mm = *best;
  }
  Result<Scene> scene = makeScene(numbers, run);
  if (!scene) return scene.failure();
  Result<TraceResults> results = trace(*scene, {threads, part(search_rays, run_rays)});
  if (!results) return results.failure();
  if (advising) {
    Result<std::optional<int>> fewest =
        fewestStiffPetals(options, *options.trace, threads, part(search_rays + run_rays, advice_rays));
    if (!fewest) return fewest.failure();
    results->petal_advice = TraceResults::PetalAdvice{*fewest};
  }
  return results;
}

}  // namespace velquarin::design::optics
