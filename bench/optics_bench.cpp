// The tracer's speed, single-threaded, next to a floor doing the same work
// minimally in the same run: a loop that draws the same random numbers,
// samples the sun and the aperture, tilts the normal by the slope error,
// reflects on the analytic surface and meets the focal plane, counting what
// lands within the receiver. Targets: the tracer at 0.7 x the floor's rays
// per second or better, the whole --trace command (slope-error table
// included) at 0.55 x per ray asked for, and on every core a speed-up of at
// least 0.8 x the core count. And a dish of about 2,000 flat tiles against
// the exact dish it is laid on, both traced on one thread in the same run:
// at most 2 x the exact dish's time per ray.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "design/model/numbers.h"
#include "design/optics/ray_random.h"
#include "design/optics/tracer.h"

using namespace velquarin;

namespace {

using namespace velquarin::design;
using namespace velquarin::design::optics;

constexpr long long kRays = 2'000'000;
constexpr double kWidthMm = 1200.0;

struct Case {
  Shape shape;
  double rim_angle_deg;
  double slope_error_mrad;
};
// A dish with slope error and its disc; a trough with its tube.
constexpr Case kDish{Shape::Dish, 45.0, 2.0};
constexpr Case kTrough{Shape::Trough, 90.0, 0.0};

DesignNumbers numbersOf(const Case& c) {
  DesignOptions options;
  options.shape = c.shape;
  options.dimensions.width_mm = kWidthMm;
  options.dimensions.rim_angle_deg = c.rim_angle_deg;
  return *designNumbers(options);
}

// The floor: one ray after another, nothing kept but a count.
std::uint64_t floorLoop(const Case& c, long long first, long long rays) {
  const DesignNumbers n = numbersOf(c);
  const double f = n.focal_mm;
  const double a = n.parabola.half_width_mm;
  const double radius = 0.5 * (c.shape == Shape::Dish ? *n.receiver.flat_width_mm : n.receiver.round_diameter_mm);
  const double cos_sun = std::cos(kSunHalfAngleMrad / 1000.0);
  const double slope = c.slope_error_mrad / 1000.0;
  const std::uint64_t key = streamKey(1, 0);
  std::uint64_t caught = 0;
  for (long long i = first; i < first + rays; ++i) {
    RayRandom random(key, static_cast<std::uint64_t>(i));
    double x = 0.0;
    double y = 0.0;
    if (c.shape == Shape::Dish) {
      const double r = a * std::sqrt(random.uniform());
      const double phi = 2.0 * std::numbers::pi * random.uniform();
      x = r * std::cos(phi);
      y = r * std::sin(phi);
    } else {
      x = a * (2.0 * random.uniform() - 1.0);
    }
    const double cos_t = 1.0 - random.uniform() * (1.0 - cos_sun);
    const double sin_t = std::sqrt(1.0 - cos_t * cos_t);
    const double psi = 2.0 * std::numbers::pi * random.uniform();
    const Vector3 d{sin_t * std::cos(psi), sin_t * std::sin(psi), -cos_t};
    // Where the ray meets the mirror: the direction is nearly straight down.
    const double z0 = a * a / (4.0 * f);
    const double four_f = 4.0 * f;
    const double qa = d.x * d.x + (c.shape == Shape::Dish ? d.y * d.y : 0.0);
    const double qb = 2.0 * (x * d.x + (c.shape == Shape::Dish ? y * d.y : 0.0)) - four_f * d.z;
    const double qc = x * x + (c.shape == Shape::Dish ? y * y : 0.0) - four_f * z0;
    const double t = -2.0 * qc / (qb + std::sqrt(qb * qb - 4.0 * qa * qc));
    const Vector3 p{x + t * d.x, y + t * d.y, z0 + t * d.z};
    Vector3 normal = normalized({-p.x / (2.0 * f), c.shape == Shape::Dish ? -p.y / (2.0 * f) : 0.0, 1.0});
    if (slope > 0.0) {
      const RayRandom::Pair g = random.normalPair();
      normal = tilted(normal, slope * g.first, slope * g.second);
    }
    const Vector3 out = reflected(d, normal);
    if (c.shape == Shape::Dish) {
      const double s = (f - p.z) / out.z;
      const double hx = p.x + s * out.x;
      const double hy = p.y + s * out.y;
      caught += (hx * hx + hy * hy <= radius * radius) ? 1u : 0u;
    } else {
      // The tube: the reflected line's distance from the focal line.
      const double w = std::sqrt(out.x * out.x + out.z * out.z);
      caught += std::abs(-p.x * out.z - (f - p.z) * out.x) <= radius * w ? 1u : 0u;
    }
  }
  return caught;
}

void perRay(benchmark::State& state, long long rays_each) {
  state.counters["rays_per_second"] =
      benchmark::Counter(static_cast<double>(rays_each) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// The floor on `threads` threads, each a share of the rays.
void floorOnThreads(const Case& c, int threads, long long rays) {
  std::vector<std::uint64_t> caught(static_cast<std::size_t>(threads), 0);
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        const long long first = rays * t / threads;
        caught[static_cast<std::size_t>(t)] = floorLoop(c, first, rays * (t + 1) / threads - first);
      });
    }
  }
  benchmark::DoNotOptimize(caught.data());
}

TraceResults traceOnce(const Case& c, int threads, long long rays) {
  TraceOptions options;
  options.rays = rays;
  options.slope_error_mrad = c.slope_error_mrad;
  const Scene scene = *makeScene(numbersOf(c), options);
  return *trace(scene, {threads, {}, SlopeErrorTable::LeftOut});
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Rays and the seconds they took, added up over the iterations.
struct Figure {
  double rays = 0.0;
  double seconds = 0.0;
  double perSecond() const { return seconds > 0.0 ? rays / seconds : 0.0; }
  void add(double counted, double took_s) {
    rays += counted;
    seconds += took_s;
  }
  // Times `work` on `clock` (threadCpuSeconds or wallSeconds), counting `counted` rays.
  template <typename Work>
  void time(double (*clock)(), double counted, Work&& work) {
    const double started = clock();
    work();
    add(counted, clock() - started);
  }
};

// Every figure of a case, taken in turns within each iteration, so that the
// load of a busy machine falls on the floor and on what is judged against it
// alike: the floor and the tracer on one thread (per second of the thread's
// processor time), the whole command on one thread (per ray asked, per second
// of the program's processor time and of the wall clock), and the floor and
// the tracer on every core (wall clock). The tracer on one thread is the
// calling one (no progress hook).
void BM_Optics(benchmark::State& state, Case c) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const long long many = kRays * 8;
  std::vector<std::string> argv = {VELQUARIN_BINARY, "design", c.shape == Shape::Dish ? "--dish" : "--trough",
                                   "--width", "1200", "--rim-angle", c.shape == Shape::Dish ? "45" : "90",
                                   "--trace", "--threads", "1", "--rays", std::to_string(kRays)};
  if (c.slope_error_mrad > 0.0) argv.insert(argv.end(), {"--slope-error", "2"});
  Figure floor_one, tracer_one, command_cpu, command_wall, floor_every, tracer_every;
  for (auto _ : state) {
    floor_one.time(threadCpuSeconds, kRays, [&] { benchmark::DoNotOptimize(floorLoop(c, 0, kRays)); });
    tracer_one.time(threadCpuSeconds, kRays, [&] { benchmark::DoNotOptimize(traceOnce(c, 1, kRays).counts.caught); });
    const ChildRun run = runChild(argv);
    if (run.status != 0) state.SkipWithError("the program failed");
    command_cpu.add(kRays, run.cpu_s);
    command_wall.add(kRays, run.wall_s);
    floor_every.time(wallSeconds, many, [&] { floorOnThreads(c, cores, many); });
    tracer_every.time(wallSeconds, many, [&] { benchmark::DoNotOptimize(traceOnce(c, 0, many).counts.caught); });
  }
  state.counters["floor_one"] = floor_one.perSecond();
  state.counters["tracer_one"] = tracer_one.perSecond();
  state.counters["command_cpu"] = command_cpu.perSecond();
  state.counters["command_wall"] = command_wall.perSecond();
  state.counters["floor_every"] = floor_every.perSecond();
  state.counters["tracer_every"] = tracer_every.perSecond();
  state.counters["cores"] = cores;
}
BENCHMARK_CAPTURE(BM_Optics, dish, kDish)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Optics, trough, kTrough)->Iterations(4)->Unit(benchmark::kMillisecond);

// The bench's dish laid with 22 mm tiles 1 mm apart, and the same dish exact.
enum class Mirror { Exact, Tiles };
constexpr double kTileMm = 22.0;

void BM_OpticsTiles(benchmark::State& state, Mirror mirror) {
  DesignOptions design;
  design.shape = Shape::Dish;
  design.dimensions.width_mm = kWidthMm;
  design.dimensions.rim_angle_deg = kDish.rim_angle_deg;
  if (mirror == Mirror::Tiles) design.facets = FacetChoice{FacetKind::Tile, kTileMm, 1.0};
  const DesignNumbers numbers = *designNumbers(design);
  TraceOptions options;
  options.rays = kRays;
  options.slope_error_mrad = kDish.slope_error_mrad;
  // The exact dish's disc for both, so that only the mirror differs.
  options.receiver = ReceiverChoice{ReceiverKind::Disc, *numbers.receiver.flat_width_mm};
  const Scene scene = *makeScene(numbers, options);
  for (auto _ : state) benchmark::DoNotOptimize(trace(scene, {1, {}, SlopeErrorTable::LeftOut})->counts.caught);
  perRay(state, kRays);
  if (numbers.tiles) state.counters["tiles"] = numbers.tiles->layout.count;
}
BENCHMARK_CAPTURE(BM_OpticsTiles, exact, Mirror::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpticsTiles, tiles, Mirror::Tiles)->Unit(benchmark::kMillisecond);

}  // namespace
