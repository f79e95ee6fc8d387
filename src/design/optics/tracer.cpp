// The rays are cut into batches of consecutive indices, handed to the worker
// threads as each asks for one. A ray's random numbers depend only on its
// index (ray_random.h) and every tally is a count, so the sums are the same
// whatever thread traced which batch, in whatever order. The slope-error
// table's rows are batches of their own, in the same pool, each row a stream
// of its own.
#include "design/optics/tracer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>
#include <type_traits>

namespace velquarin::design::optics {

namespace {

constexpr std::uint64_t kBatchRays = 8192;
constexpr std::uint64_t kMainStream = 0;
// The top bits (sign, exponent and nine of the fraction) of the smallest
// square of a size the histogram of needed sizes tells apart.
constexpr int kNeededShift = 43;
constexpr std::uint64_t kLowestNeededBits = std::bit_cast<std::uint64_t>(0x1.0p-40) >> kNeededShift;

// The sun's centre as seen along the rays: straight down the axis, tilted by
// the tracking error in the x–z plane (a trough's cross-section).
struct Beam {
  Vector3 centre;
  Vector3 across;
  Vector3 along;
  bool straight = false;  // no tracking error: the sun's frame is the axes', upside down

  // A direction in the sun's frame, along the rays. Straight, the sum of the
  // products comes to the components themselves (adding 0 makes a -0 +0, as
  // the sum does), without the nine products.
  Vector3 of(Vector3 s) const {
    if (straight) return {s.x + 0.0, s.y + 0.0, -s.z};
    return s.z * centre + s.x * across + s.y * along;
  }
};

Beam beamFor(double tracking_rad) {
  const double s = std::sin(tracking_rad);
  const double c = std::cos(tracking_rad);
  return {{s, 0.0, -c}, {c, 0.0, s}, {0.0, 1.0, 0.0}, std::bit_cast<std::uint64_t>(tracking_rad) == 0};
}

// A ray off the mirror, on its way to the receiver.
struct Reflected {
  Vector3 point;
  Vector3 direction;
};
// The rays of a batch go to the mirror a stretch at a time, and then the
// stretch's reflected rays to the receiver, so that the processor overlaps
// more rays' chains of roots and divisions than one loop would let it.
constexpr std::uint64_t kStretchRays = 256;

// What one thread adds up, and room for one batch's caught rays.
struct Tally {
  RayCounts main;
  std::vector<std::uint64_t> flux;
  std::vector<std::uint64_t> needed;
  // The bins of `needed` the thread has counted in, so that only those are added up.
  std::size_t needed_low = std::numeric_limits<std::size_t>::max();
  std::size_t needed_high = 0;
  std::array<RayCounts, kSlopeErrorTableMrad.size()> rows;
  std::vector<Vector3> landed;   // where the batch's caught rays land
  std::vector<double> squares;   // the size each of the batch's reflected rays needs, squared
  std::vector<Reflected> bound;  // a stretch of rays reflected towards the receiver
};

enum class Record { Everything, CountsOnly };

// A batch in stretches of rays to the mirror and then to the receiver, and
// then the bins of those caught and of the sizes needed, so that no loop
// waits on another's long chains.
template <Record kRecord, class TheSurface, class TheReceiver, class TheSun>
void traceBatch(const TheSurface& shared_surface, const TheReceiver& shared_receiver, const TheSun& sun,
                const Beam& shared_beam, std::uint64_t key, std::uint64_t first, std::uint64_t count, double slope_rad,
                double specular_rad, RayCounts& counts, Tally& tally) {
  // Copies of the batch's own, which the sun's library calls cannot touch, so
  // that their numbers stay in registers from ray to ray (a mirror of many
  // facets, whose tables are searched in memory anyway, is not copied).
  const std::conditional_t<std::is_trivially_copyable_v<TheSurface>, const TheSurface, const TheSurface&> surface =
      shared_surface;
  const TheReceiver receiver = shared_receiver;
  const Beam beam = shared_beam;
  RayCounts local;
  Vector3* landed = tally.landed.data();
  double* squares = tally.squares.data();
  Reflected* bound = tally.bound.data();
  for (std::uint64_t start = first; start < first + count; start += kStretchRays) {
    std::size_t bound_count = 0;
    for (std::uint64_t index = start; index < std::min(start + kStretchRays, first + count); ++index) {
      RayRandom random(key, index);
      const Vector3 origin = surface.aperturePoint(random);
      const Vector3 s = sun.sample(random);
      const Vector3 d = beam.of(s);
      ++local.launched;
      const std::optional<MirrorHit> hit = surface.hit(origin, d);
      if (!hit) continue;
      if (receiver.shades(origin, d, hit->distance)) {
        ++local.shaded;
        continue;
      }
      Vector3 normal = hit->normal;
      if (slope_rad > 0.0) {
        const RayRandom::Pair g = random.normalPair();
        normal = tilted(normal, slope_rad * g.first, slope_rad * g.second);
      }
      Vector3 out = reflected(d, normal);
      if (specular_rad > 0.0) {
        const RayRandom::Pair g = random.normalPair();
        out = tilted(out, specular_rad * g.first, specular_rad * g.second);
      }
      // A ray sent back into the mirror by a large error is lost.
      if (dot(out, hit->normal) > 0.0) {
        bound[bound_count++] = {hit->point, out};
      } else {
        if constexpr (kRecord == Record::Everything) squares[local.reflected] = Catch{}.needed_square_mm2;
        ++local.reflected;
      }
    }
    for (std::size_t i = 0; i < bound_count; ++i) {
      const Catch caught = receiver.catchRay(bound[i].point, bound[i].direction);
      if constexpr (kRecord == Record::Everything) {
        squares[local.reflected] = caught.needed_square_mm2;
        landed[local.caught] = caught.where;
      }
      ++local.reflected;
      if (caught.caught) ++local.caught;
    }
  }
  if constexpr (kRecord == Record::Everything) {
    std::size_t low = tally.needed_low;
    std::size_t high = tally.needed_high;
    for (std::uint64_t i = 0; i < local.reflected; ++i) {
      const std::size_t bin = static_cast<std::size_t>(neededSquareBin(squares[i]));
      ++tally.needed[bin];
      low = std::min(low, bin);
      high = std::max(high, bin);
    }
    tally.needed_low = low;
    tally.needed_high = high;
    for (std::uint64_t i = 0; i < local.caught; ++i) ++tally.flux[static_cast<std::size_t>(receiver.binAt(landed[i]))];
  }
  counts.launched += local.launched;
  counts.shaded += local.shaded;
  counts.reflected += local.reflected;
  counts.caught += local.caught;
}

int binCountOf(const Receiver& receiver) {
  return std::visit([](const auto& r) { return r.binCount(); }, receiver);
}

void add(RayCounts& to, const RayCounts& from) {
  to.launched += from.launched;
  to.shaded += from.shaded;
  to.reflected += from.reflected;
  to.caught += from.caught;
}

double ci95(double share, std::uint64_t n) {
  return n == 0 ? 0.0 : 1.96 * std::sqrt(share * (1.0 - share) / static_cast<double>(n));
}

}  // namespace

int neededSquareBin(double square_mm2) {
  if (!(square_mm2 < 0x1.0p60)) return neededSizeBinCount() - 1;
  if (square_mm2 < 0x1.0p-40) return 0;
  return static_cast<int>((std::bit_cast<std::uint64_t>(square_mm2) >> kNeededShift) - kLowestNeededBits) + 1;
}

int neededSizeBinCount() { return 100 * 512 + 2; }

double neededSizeBinTopMm(int bin) {
  if (bin == 0) return 0x1.0p-20;
  if (bin >= neededSizeBinCount() - 1) return kNever;
  return std::sqrt(std::bit_cast<double>((static_cast<std::uint64_t>(bin) + kLowestNeededBits) << kNeededShift));
}

long long slopeErrorTableRays(long long rays) { return std::min(rays, std::max(1000LL, rays / 25)); }

Result<Scene> makeScene(const DesignNumbers& numbers, const TraceOptions& options) {
  Scene scene;
  scene.shape = numbers.shape;
  scene.options = options;
  scene.length_mm = numbers.length_mm;
  const bool trough = numbers.shape == Shape::Trough;
  const double f = numbers.parabola.focal_mm;
  const double a = numbers.parabola.half_width_mm;
  if (numbers.strips) {
    StripTrough strips{f, a, {}, {}, {}, {}};
    const std::vector<StripEdge>& edges = numbers.strips->layout.edges;
    for (auto edge = edges.rbegin(); edge != edges.rend(); ++edge) strips.x_mm.push_back(-edge->x_mm);
    for (const StripEdge& edge : edges) strips.x_mm.push_back(edge.x_mm);
    for (const double x : strips.x_mm) strips.z_mm.push_back(x * x / (4.0 * f));
    // The centre strip lies level between its two edges.
    for (std::size_t i = 0; i + 1 < strips.x_mm.size(); ++i) {
      const double s = (strips.z_mm[i + 1] - strips.z_mm[i]) / (strips.x_mm[i + 1] - strips.x_mm[i]);
      strips.slope.push_back(s);
      const double norm = 1.0 / std::sqrt(1.0 + s * s);
      strips.normal.push_back({-s * norm, 0.0, norm});
    }
    scene.surface = std::move(strips);
  } else if (numbers.tiles) {
    const TileLayout& layout = numbers.tiles->layout;
    TiledDish tiles;
    tiles.focal_mm = f;
    tiles.half_width_mm = a;
    tiles.half_side_mm = 0.5 * layout.side_mm;
    tiles.fill_factor = layout.fill_factor;
    for (const TileRing& ring : layout.rings) {
      const double tan_slope = ring.centre_mm / (2.0 * f);
      tiles.rings.push_back({ring.inner_mm, ring.centre_mm, ring.centre_mm * tan_slope / 2.0, ring.cos_slope,
                             tan_slope * ring.cos_slope, ring.tiles, static_cast<int>(tiles.azimuth.size())});
      tiles.inner_mm.push_back(ring.inner_mm);
      for (int j = 0; j < ring.tiles; ++j) {
        const double phi = 2.0 * std::numbers::pi * j / ring.tiles;
        tiles.azimuth.push_back({std::cos(phi), std::sin(phi)});
      }
    }
    scene.surface = std::move(tiles);
  } else if (numbers.petals && numbers.petals->form == PetalForm::Stiff) {
    const int count = numbers.petals->count;
    StiffPetalDish petals{f, *numbers.petals->focal_line_height_mm, a, std::tan(std::numbers::pi / count), {}};
    for (int j = 0; j < count; ++j) {
      const double phi = 2.0 * std::numbers::pi * j / count;
      petals.petals.push_back({std::cos(phi), std::sin(phi)});
    }
    scene.surface = std::move(petals);
  } else if (trough) {
    scene.surface = ParabolicCylinder{f, a};
  } else {
    scene.surface = Paraboloid{f, a};
  }

  if (options.receiver) {
    scene.receiver_choice = *options.receiver;
    const ReceiverKind kind = options.receiver->kind;
    const bool for_trough = kind == ReceiverKind::Tube || kind == ReceiverKind::Flat;
    if (for_trough != trough) {
      return Failure{trough ? "--receiver: a disc or sphere is for a dish (a trough takes tube:D or flat:W)"
                            : "--receiver: a tube or strip is for a trough (a dish takes disc:D or sphere:D)"};
    }
    if (options.receiver->size_mm > numbers.width_mm) return Failure{"--receiver: larger than the aperture"};
  } else if (trough) {
    scene.receiver_choice = {ReceiverKind::Tube, numbers.receiver.round_diameter_mm};
  } else if (numbers.receiver.flat_width_mm) {
    scene.receiver_choice = {ReceiverKind::Disc, *numbers.receiver.flat_width_mm};
  } else {
    scene.receiver_choice = {ReceiverKind::Sphere, numbers.receiver.round_diameter_mm};
  }
  if (!options.receiver && scene.receiver_choice.size_mm > numbers.width_mm) {
    return Failure{"--trace: the report's receiver is larger than the aperture (give --receiver)"};
  }

  const double centre_z = f + options.receiver_shift_mm;
  const double size = scene.receiver_choice.size_mm;
  switch (scene.receiver_choice.kind) {
    case ReceiverKind::Tube:
      scene.receiver = TubeReceiver{size, centre_z, AngleBins(options.flux_bins.value_or(72), Turn::Full)};
      break;
    case ReceiverKind::Flat: scene.receiver = StripReceiver{size, centre_z, options.flux_bins.value_or(50)}; break;
    case ReceiverKind::Disc: scene.receiver = DiscReceiver{size, centre_z, options.flux_bins.value_or(50)}; break;
    case ReceiverKind::Sphere: {
      const int rows = options.flux_bins.value_or(36);
      scene.receiver = SphereReceiver{size, centre_z, AngleBins(rows, Turn::Half), AngleBins(2 * rows, Turn::Full)};
      break;
    }
  }
  scene.sun = makeSun(options.sun);
  return scene;
}

Result<TraceResults> trace(const Scene& scene, const TraceControl& control) {
  const auto started = std::chrono::steady_clock::now();
  const TraceOptions& options = scene.options;
  const std::uint64_t main_rays = static_cast<std::uint64_t>(options.rays);
  const std::uint64_t row_rays = static_cast<std::uint64_t>(slopeErrorTableRays(options.rays));
  const std::uint64_t main_batches = (main_rays + kBatchRays - 1) / kBatchRays;
  const std::uint64_t row_batches =
      control.table == SlopeErrorTable::Traced ? (row_rays + kBatchRays - 1) / kBatchRays : 0;
  const std::uint64_t jobs = main_batches + row_batches * kSlopeErrorTableMrad.size();
  const std::uint64_t total_rays =
      main_rays + (row_batches > 0 ? row_rays * kSlopeErrorTableMrad.size() : 0);

  const Beam beam = beamFor(options.tracking_error_mrad / 1000.0);
  const double specular_rad = options.specular_error_mrad / 1000.0;
  const std::uint64_t main_key = streamKey(options.seed, kMainStream);
  const int bins = binCountOf(scene.receiver);

  std::atomic<std::uint64_t> next_job{0};
  std::atomic<std::uint64_t> rays_done{0};
  std::atomic<bool> cancelled{false};

  auto work = [&](Tally& tally) {
    tally.flux.assign(static_cast<std::size_t>(bins), 0);
    tally.needed.assign(static_cast<std::size_t>(neededSizeBinCount()), 0);
    tally.landed.resize(kBatchRays);
    tally.squares.resize(kBatchRays);
    tally.bound.resize(kStretchRays);
    for (;;) {
      if (cancelled.load(std::memory_order_relaxed)) return;
      const std::uint64_t job = next_job.fetch_add(1, std::memory_order_relaxed);
      if (job >= jobs) return;
      std::uint64_t first = 0;
      std::uint64_t count = 0;
      if (job < main_batches) {
        first = job * kBatchRays;
        count = std::min(kBatchRays, main_rays - first);
        std::visit(
            [&](const auto& surface, const auto& receiver, const auto& sun) {
              traceBatch<Record::Everything>(surface, receiver, sun, beam, main_key, first, count,
                                             options.slope_error_mrad / 1000.0, specular_rad, tally.main, tally);
            },
            scene.surface, scene.receiver, scene.sun);
      } else {
        const std::uint64_t row = (job - main_batches) / row_batches;
        first = ((job - main_batches) % row_batches) * kBatchRays;
        count = std::min(kBatchRays, row_rays - first);
        std::visit(
            [&](const auto& surface, const auto& receiver, const auto& sun) {
              traceBatch<Record::CountsOnly>(surface, receiver, sun, beam, streamKey(options.seed, row + 1), first,
                                             count, kSlopeErrorTableMrad[row] / 1000.0, specular_rad,
                                             tally.rows[row], tally);
            },
            scene.surface, scene.receiver, scene.sun);
      }
      rays_done.fetch_add(count, std::memory_order_relaxed);
    }
  };

  unsigned threads = control.threads > 0 ? static_cast<unsigned>(control.threads) : std::thread::hardware_concurrency();
  threads = static_cast<unsigned>(std::clamp<std::uint64_t>(threads, 1, jobs));
  std::vector<Tally> tallies(threads);
  {
    // Without a progress hook to call, this thread traces its share too.
    // With one, it tells the hook every 50 ms and is woken by the last worker
    // to finish, so that the run ends when the rays do.
    const unsigned first_worker = control.progress ? 0 : 1;
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads - first_worker;
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (unsigned t = first_worker; t < threads; ++t) {
      workers.emplace_back([&, t] {
        work(tallies[t]);
        const std::lock_guard lock(mutex);
        if (--running == 0) finished.notify_one();
      });
    }
    if (first_worker == 1) work(tallies[0]);
    if (control.progress) {
      std::unique_lock lock(mutex);
      while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) {
        lock.unlock();
        const double share = static_cast<double>(rays_done.load(std::memory_order_relaxed)) / static_cast<double>(total_rays);
        if (!control.progress(std::min(share, 1.0))) {
          cancelled.store(true);
          break;
        }
        lock.lock();
      }
    }
  }
  if (cancelled.load()) return Failure{"the trace was cancelled"};

  TraceResults results;
  results.scene = scene;
  std::vector<std::uint64_t> flux(static_cast<std::size_t>(bins), 0);
  std::vector<std::uint64_t> needed(static_cast<std::size_t>(neededSizeBinCount()), 0);
  std::array<RayCounts, kSlopeErrorTableMrad.size()> rows{};
  for (const Tally& tally : tallies) {
    add(results.counts, tally.main);
    for (std::size_t i = 0; i < flux.size(); ++i) flux[i] += tally.flux[i];
    for (std::size_t i = tally.needed_low; i <= tally.needed_high && i < needed.size(); ++i) needed[i] += tally.needed[i];
    for (std::size_t r = 0; r < rows.size(); ++r) add(rows[r], tally.rows[r]);
  }

  const RayCounts& n = results.counts;
  const double reflected = static_cast<double>(n.reflected);
  results.intercept = n.reflected == 0 ? 0.0 : static_cast<double>(n.caught) / reflected;
  results.intercept_ci95 = ci95(results.intercept, n.reflected);
  // A tiled mirror covers only its fill factor of the aperture: the shading
  // is the share of the rays bound for it, and the efficiency counts the rest
  // of the aperture lost.
  const double fill = std::visit(
      [](const auto& s) {
        if constexpr (requires { s.fill_factor; }) return s.fill_factor;
        return 1.0;
      },
      scene.surface);
  results.shading = static_cast<double>(n.shaded) / (static_cast<double>(n.launched) * fill);
  results.optical_efficiency = options.reflectance * fill * (1.0 - results.shading) * results.intercept;

  // Each ray carries the sun's power on the aperture (tilted by the tracking
  // error) shared out, less what the mirror does not reflect.
  const double aperture = std::visit([](const auto& s) { return s.apertureArea(); }, scene.surface);
  const double area_per_ray = options.reflectance * aperture * std::cos(options.tracking_error_mrad / 1000.0) /
                              static_cast<double>(n.launched);
  results.power_per_ray_w = area_per_ray * options.dni_w_m2 * 1e-6;
  std::visit(
      [&](const auto& receiver) {
        results.concentration_mean = static_cast<double>(n.caught) * area_per_ray / receiver.facingArea();
        FluxMap& map = results.flux;
        map.kind = scene.receiver_choice.kind;
        map.size_mm = scene.receiver_choice.size_mm;
        map.flux_w_m2.resize(flux.size());
        map.concentration.resize(flux.size());
        map.bin_area_mm2.resize(flux.size());
        for (std::size_t i = 0; i < flux.size(); ++i) {
          const int bin = static_cast<int>(i);
          map.bin_area_mm2[i] = receiver.binArea(bin);
          map.concentration[i] = static_cast<double>(flux[i]) * area_per_ray / map.bin_area_mm2[i];
          map.flux_w_m2[i] = map.concentration[i] * options.dni_w_m2;
          if (map.concentration[i] > results.concentration_peak || i == 0) {
            results.concentration_peak = map.concentration[i];
            results.peak_bin_mm = receiver.binSizeMm(bin);
          }
        }
      },
      scene.receiver);
  switch (scene.receiver_choice.kind) {
    case ReceiverKind::Tube: results.flux.columns = std::get<TubeReceiver>(scene.receiver).around.count(); break;
    case ReceiverKind::Flat: results.flux.columns = std::get<StripReceiver>(scene.receiver).bins; break;
    case ReceiverKind::Disc:
      results.flux.columns = results.flux.rows = std::get<DiscReceiver>(scene.receiver).bins;
      break;
    case ReceiverKind::Sphere:
      results.flux.rows = std::get<SphereReceiver>(scene.receiver).polar.count();
      results.flux.columns = std::get<SphereReceiver>(scene.receiver).azimuth.count();
      break;
  }

  for (std::size_t k = 0; k < kCaptureShares.size(); ++k) {
    const double wanted = std::ceil(kCaptureShares[k] * reflected);
    double sum = 0.0;
    for (std::size_t i = 0; i < needed.size(); ++i) {
      sum += static_cast<double>(needed[i]);
      if (sum >= wanted && n.reflected > 0) {
        const double top = neededSizeBinTopMm(static_cast<int>(i));
        if (std::isfinite(top)) results.capture_size_mm[k] = top;
        break;
      }
    }
  }

  const double caught_power = static_cast<double>(n.caught) * results.power_per_ray_w;
  if (scene.shape == Shape::Dish) {
    results.power_w = caught_power;
  } else if (scene.length_mm) {
    results.power_w = caught_power * *scene.length_mm;
  }

  for (std::size_t r = 0; r < rows.size() && row_batches > 0; ++r) {
    const double share = rows[r].reflected == 0 ? 0.0 : double(rows[r].caught) / double(rows[r].reflected);
    results.slope_error_table.push_back(
        {kSlopeErrorTableMrad[r], static_cast<long long>(row_rays), share, ci95(share, rows[r].reflected)});
  }

  results.rays_traced = static_cast<long long>(total_rays);
  results.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  results.rays_per_second = results.seconds > 0.0 ? static_cast<double>(total_rays) / results.seconds : 0.0;
  return results;
}

}  // namespace velquarin::design::optics
