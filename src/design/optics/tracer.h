// Traces a design's mirror under the sun: rays enter the aperture from the
// sun's shape, tilted by the tracking error; the receiver's shadow stops some;
// the rest reflect once off the mirror (its normal tilted by the slope error,
// the reflected ray by the specular error) and are caught by the receiver or
// missed. A trough is traced as infinitely long: its results are per unit of
// length, and its power needs the length.
//
// The tracer is a plain function of the design and its options, with a hook
// that is told the progress and may cancel the run, so that a window can run
// it in the background.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/model/numbers.h"
#include "design/model/options.h"
#include "design/optics/receivers.h"
#include "design/optics/sun.h"
#include "design/optics/surfaces.h"
#include "result.h"

namespace velquarin::design::optics {

// The slope errors of the table a builder reads their surface from.
inline constexpr std::array<double, 5> kSlopeErrorTableMrad = {0.0, 2.0, 5.0, 10.0, 15.0};
// The shares of the reflected rays the capture sizes catch.
inline constexpr std::array<double, 3> kCaptureShares = {0.90, 0.95, 0.99};

// Everything a run needs, worked out from the design and its options.
struct Scene {
  Shape shape = Shape::Trough;
  Surface surface;
  Receiver receiver;
  ReceiverChoice receiver_choice;
  Sun sun;
  TraceOptions options;
  std::optional<double> length_mm;  // the trough's, for its power
};

// The receiver the options name, or the report's own: a tube of the report's
// diameter (trough), a disc of its flat width, or a sphere where it has none
// (dish). The failure names the option: a receiver for the other shape, or one
// larger than the aperture.
Result<Scene> makeScene(const DesignNumbers& numbers, const TraceOptions& options);

// The flux map: each bin's flux and concentration, laid out as the receiver
// numbers its bins.
struct FluxMap {
  ReceiverKind kind = ReceiverKind::Tube;
  double size_mm = 0.0;  // the receiver's diameter or width
  int columns = 0;       // across (disc, strip), around (tube), azimuth (sphere)
  int rows = 1;          // up a disc, polar rows of a sphere
  std::vector<double> flux_w_m2;
  std::vector<double> concentration;
  std::vector<double> bin_area_mm2;  // a trough's per millimetre of length
};

struct SlopeErrorRow {
  double slope_error_mrad = 0.0;
  long long rays = 0;
  double intercept = 0.0;
  double ci95 = 0.0;
};

// The counts every result is worked out from.
struct RayCounts {
  std::uint64_t launched = 0;
  std::uint64_t shaded = 0;      // stopped by the receiver on their way in
  std::uint64_t reflected = 0;
  std::uint64_t caught = 0;
};

struct TraceResults {
  Scene scene;
  RayCounts counts;
  double intercept = 0.0;
  double intercept_ci95 = 0.0;
  double shading = 0.0;
  double optical_efficiency = 0.0;
  double concentration_mean = 0.0;
  double concentration_peak = 0.0;
  double peak_bin_mm = 0.0;
  // The sizes that would catch 90, 95 and 99 % of the reflected rays at the
  // same place; none beyond the range the run keeps.
  std::array<std::optional<double>, 3> capture_size_mm;
  double power_per_ray_w = 0.0;     // a trough's per millimetre of length without --length
  std::optional<double> power_w;    // on the receiver; a trough's needs its length
  std::vector<SlopeErrorRow> slope_error_table;
  FluxMap flux;
  long long rays_traced = 0;  // the main run's and the table's
  // With stiff petals, when the command sought it: the fewest petals that
  // keep 90 % on the receiver at its best plane (none: not even 96).
  struct PetalAdvice {
    std::optional<int> petals;
  };
  std::optional<PetalAdvice> petal_advice;
  double seconds = 0.0;
  double rays_per_second = 0.0;
};

// Whether a run traces the slope-error table's rows beside its own rays.
enum class SlopeErrorTable { Traced, LeftOut };

struct TraceControl {
  int threads = 0;  // 0: every core
  // Told the share done now and then, on the calling thread; returning false cancels the run.
  std::function<bool(double share_done)> progress;
  SlopeErrorTable table = SlopeErrorTable::Traced;
};

// Runs the scene; the failure is the cancelled run.
Result<TraceResults> trace(const Scene& scene, const TraceControl& control);

// The rays of each row of the slope-error table: a 25th of the run's, at
// least 1,000 and at most the run's own, so that the five rows add a fifth.
long long slopeErrorTableRays(long long rays);

// The histogram of the sizes needed, binned by their squares: bins of 2⁻⁹
// relative width in the square (2⁻¹⁰ in the size) from 2⁻²⁰ to 2³⁰ mm, read
// straight from the bits of the double; the last bin holds every larger size
// and the rays no size catches.
int neededSquareBin(double square_mm2);
int neededSizeBinCount();
double neededSizeBinTopMm(int bin);

}  // namespace velquarin::design::optics
