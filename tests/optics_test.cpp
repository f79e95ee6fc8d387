// The tracer against what can be worked out without it: its random numbers
// and samplers against their definitions, and (suite OpticsChecks, label
// `optics`) its results against closed forms and quadratures done here
// independently, each within the run's own 95 % confidence interval and a
// small allowance for what the closed form leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <vector>

#include "design/model/numbers.h"
#include "design/optics/ray_random.h"
#include "design/optics/sun.h"
#include "design/optics/tracer.h"

using namespace velquarin;
using namespace velquarin::design;
using namespace velquarin::design::optics;

namespace {

constexpr double kPi = std::numbers::pi;

struct Design {
  Shape shape = Shape::Trough;
  double width_mm = 0.0;
  double rim_angle_deg = 0.0;
};

DesignNumbers numbersOf(const Design& design) {
  DesignOptions options;
  options.shape = design.shape;
  options.dimensions.width_mm = design.width_mm;
  options.dimensions.rim_angle_deg = design.rim_angle_deg;
  Result<DesignNumbers> numbers = designNumbers(options);
  EXPECT_TRUE(numbers.ok());
  return *numbers;
}

TraceResults traced(const Design& design, const TraceOptions& options, int threads = 0) {
  Result<Scene> scene = makeScene(numbersOf(design), options);
  EXPECT_TRUE(scene.ok()) << scene.error();
  Result<TraceResults> results = trace(*scene, {threads, {}});
  EXPECT_TRUE(results.ok());
  return *results;
}

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// A trough's intercept for a tube, worked out in its cross-section: at each
// point of the aperture the central ray (tilted by the tracking error) reflects
// off the exact parabola, and the reflected ray's angle spreads as a Gaussian
// of σ; the tube catches the angles within asin(R/distance) of its centre.
// Aperture points whose central ray the tube shades are left out when asked.
enum class Shadow { Included, LeftOut };
double troughInterceptByQuadrature(double focal_mm, double half_width_mm, double diameter_mm, double sigma_rad,
                                   double tracking_rad, double shift_mm, Shadow shadow) {
  constexpr int kPoints = 200000;
  const double radius = diameter_mm / 2.0;
  const double cx = std::sin(tracking_rad);
  const double cz = -std::cos(tracking_rad);
  const double rim_z = half_width_mm * half_width_mm / (4.0 * focal_mm);
  const double centre_z = focal_mm + shift_mm;
  double sum = 0.0;
  int counted = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double x = -half_width_mm + (i + 0.5) * 2.0 * half_width_mm / kPoints;
    if (shadow == Shadow::LeftOut) {
      // The line through (x, rim) along the central ray, against the tube's centre.
      const double miss = std::abs(cx * (centre_z - rim_z) - cz * (0.0 - x));
      if (miss <= radius) continue;
    }
    const double z = x * x / (4.0 * focal_mm);
    const double nl = std::hypot(x / (2.0 * focal_mm), 1.0);
    const double nx = -x / (2.0 * focal_mm) / nl;
    const double nz = 1.0 / nl;
    const double along = cx * nx + cz * nz;
    const double ux = cx - 2.0 * along * nx;
    const double uz = cz - 2.0 * along * nz;
    const double vx = -x;
    const double vz = centre_z - z;
    const double half = std::asin(radius / std::hypot(vx, vz));
    const double off = std::atan2(ux * vz - uz * vx, ux * vx + uz * vz);
    sum += normalCdf((off + half) / sigma_rad) - normalCdf((off - half) / sigma_rad);
    ++counted;
  }
  return sum / counted;
}

// --- Random numbers and samplers -------------------------------------------

TEST(TraceRandom, ARaysNumbersDependOnlyOnSeedStreamAndIndex) {
  // Drawn in index order, then revisited in a shuffled order: the same values.
  const std::uint64_t key = streamKey(7, 0);
  constexpr int kRays = 2000;
  std::vector<std::array<double, 6>> in_order(kRays);
  for (int i = 0; i < kRays; ++i) {
    RayRandom random(key, static_cast<std::uint64_t>(i));
    for (double& value : in_order[static_cast<std::size_t>(i)]) value = random.uniform();
  }
  std::vector<int> order(kRays);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  for (int i : order) {
    RayRandom random(key, static_cast<std::uint64_t>(i));
    for (double value : in_order[static_cast<std::size_t>(i)]) ASSERT_EQ(random.uniform(), value) << "ray " << i;
  }
  // Another seed or another stream gives other numbers.
  EXPECT_NE(RayRandom(streamKey(8, 0), 5).uniform(), RayRandom(key, 5).uniform());
  EXPECT_NE(RayRandom(streamKey(7, 1), 5).uniform(), RayRandom(key, 5).uniform());
}

TEST(TraceRandom, UniformAndNormalDeviatesHaveTheirMoments) {
  const std::uint64_t key = streamKey(1, 0);
  constexpr int kDraws = 200000;
  double sum = 0.0;
  double normal_sum = 0.0;
  double normal_square = 0.0;
  for (int i = 0; i < kDraws; ++i) {
    RayRandom random(key, static_cast<std::uint64_t>(i));
    const double u = random.uniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sum += u;
    const RayRandom::Pair g = random.normalPair();
    normal_sum += g.first + g.second;
    normal_square += g.first * g.first + g.second * g.second;
  }
  // Within four standard errors.
  EXPECT_NEAR(sum / kDraws, 0.5, 4.0 * std::sqrt(1.0 / 12.0 / kDraws));
  EXPECT_NEAR(normal_sum / (2 * kDraws), 0.0, 4.0 / std::sqrt(2.0 * kDraws));
  EXPECT_NEAR(normal_square / (2 * kDraws), 1.0, 4.0 * std::sqrt(2.0 / (2.0 * kDraws)));
}

// The share of samples within an angle, against each sun's own distribution.
TEST(TraceSampling, EachSunsAnglesFollowItsDistribution) {
  constexpr int kDraws = 200000;
  auto shareWithin = [&](const Sun& sun, double angle_rad) {
    int within = 0;
    for (int i = 0; i < kDraws; ++i) {
      RayRandom random(streamKey(3, 0), static_cast<std::uint64_t>(i));
      const Vector3 d = std::visit([&](const auto& s) { return s.sample(random); }, sun);
      EXPECT_NEAR(dot(d, d), 1.0, 1e-12);
      if (std::acos(std::min(1.0, d.z)) <= angle_rad) ++within;
    }
    return double(within) / kDraws;
  };
  const double tolerance = 4.0 * std::sqrt(0.25 / kDraws);
  const Sun pillbox = makeSun({SunShape::Pillbox, 4.65, 0.0, 0.0, "pillbox"});
  for (double angle : {1e-3, 3e-3, 4.6e-3}) {
    // Uniform over the cone's solid angle.
    EXPECT_NEAR(shareWithin(pillbox, angle), (1.0 - std::cos(angle)) / (1.0 - std::cos(4.65e-3)), tolerance);
  }
  EXPECT_EQ(shareWithin(pillbox, 4.6501e-3), 1.0);
  // Two Gaussian axes of σ: the radius is Rayleigh, 1 − exp(−r²/2σ²).
  const Sun gaussian = makeSun({SunShape::Gaussian, 0.0, 3.0, 0.0, "gaussian:3"});
  for (double angle : {1e-3, 3e-3, 8e-3}) {
    EXPECT_NEAR(shareWithin(gaussian, angle), 1.0 - std::exp(-angle * angle / (2.0 * 9e-6)), tolerance);
  }
  // Buie's: the share beyond the disc's edge is the circumsolar ratio asked for.
  for (double csr : {0.0, 0.05, 0.2, 0.4}) {
    const Sun buie = makeSun({SunShape::Buie, 0.0, 0.0, csr, "buie"});
    SCOPED_TRACE(csr);
    EXPECT_NEAR(1.0 - shareWithin(buie, 4.65e-3), csr, tolerance);
    EXPECT_EQ(shareWithin(buie, 43.6e-3 + 1e-9), 1.0);
  }
}

TEST(TraceSampling, BuiesChiIsSolvedSoThatItsProfileHasTheCircumsolarRatioAsked) {
  EXPECT_EQ(buieChiForCsr(0.0), 0.0);
  for (double csr : {0.01, 0.1, 0.25, 0.4}) EXPECT_NEAR(buieCircumsolarRatio(buieChiForCsr(csr)), csr, 1e-9);
  // The profile itself: 1 at the centre, continuous in its disc, the aureole's power law beyond.
  EXPECT_DOUBLE_EQ(buieRadiance(0.0, 0.1), 1.0);
  const double chi = 0.1;
  const double kappa = 0.9 * std::log(13.5 * chi) * std::pow(chi, -0.3);
  const double gamma = 2.2 * std::log(0.52 * chi) * std::pow(chi, 0.43) - 0.1;
  EXPECT_DOUBLE_EQ(buieRadiance(10.0, chi), std::exp(kappa) * std::pow(10.0, gamma));
  EXPECT_EQ(buieRadiance(50.0, chi), 0.0);
}

// --- Geometry ----------------------------------------------------------------

TEST(TraceGeometry, ARayMeetsTheParabolaOnItAndReflectsThroughTheFocus) {
  const double f = 300.0;
  const ParabolicCylinder trough{f, 600.0};
  const Paraboloid dish{f, 600.0};
  for (double x : {-599.0, -250.0, 0.0, 10.0, 420.0}) {
    SCOPED_TRACE(x);
    const Vector3 from{x, 0.0, 300.0};
    const Vector3 down{0.0, 0.0, -1.0};
    const std::optional<MirrorHit> t = trough.hit(from, down);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->point.z, x * x / (4.0 * f), 1e-9);
    const Vector3 out = reflected(down, t->normal);
    // Straight up the axis, reflected through the focal line.
    EXPECT_NEAR(t->point.x + out.x / out.z * (f - t->point.z), 0.0, 1e-9);
    const std::optional<MirrorHit> d = dish.hit({x * 0.6, x * 0.8, 300.0}, down);
    ASSERT_TRUE(d);
    const Vector3 dout = reflected(down, d->normal);
    const double to_focus = (f - d->point.z) / dout.z;
    EXPECT_NEAR(d->point.x + to_focus * dout.x, 0.0, 1e-9);
    EXPECT_NEAR(d->point.y + to_focus * dout.y, 0.0, 1e-9);
  }
  // Beyond the rim there is no mirror.
  EXPECT_FALSE(trough.hit({700.0, 0.0, 300.0}, {0.0, 0.0, -1.0}));
  EXPECT_FALSE(dish.hit({500.0, 500.0, 300.0}, {0.0, 0.0, -1.0}));
}

TEST(TraceGeometry, AReceiverCatchesARayExactlyWhenItsSizeIsAtLeastTheSizeNeeded) {
  // A ray from the mirror through the plane of the focus 4 mm off the axis,
  // passing the focal line 4·cos(45°) away.
  const Vector3 from{-100.0, 0.0, 0.0};
  const Vector3 towards = normalized({104.0, 0.0, 104.0});
  const TubeReceiver tube{20.0, 104.0, AngleBins(72, Turn::Full)};
  const Catch t = tube.catchRay(from, towards);
  EXPECT_NEAR(t.neededSizeMm(), 2.0 * 4.0 * std::cos(kPi / 4.0), 1e-9);
  EXPECT_TRUE(t.caught);
  EXPECT_FALSE(TubeReceiver({t.neededSizeMm() * 0.999, 104.0, AngleBins(72, Turn::Full)}).catchRay(from, towards).caught);
  EXPECT_TRUE(TubeReceiver({t.neededSizeMm() * 1.001, 104.0, AngleBins(72, Turn::Full)}).catchRay(from, towards).caught);
  const StripReceiver strip{20.0, 104.0, 50};
  EXPECT_NEAR(strip.catchRay(from, towards).neededSizeMm(), 8.0, 1e-9);
  // A ray going down never reaches a strip that faces the mirror.
  EXPECT_FALSE(strip.catchRay({0.0, 0.0, 200.0}, {0.0, 0.0, -1.0}).caught);
  const DiscReceiver disc{20.0, 104.0, 50};
  EXPECT_NEAR(disc.catchRay({-100.0, 3.0, 0.0}, towards).neededSizeMm(), 10.0, 1e-9);
  const SphereReceiver sphere{20.0, 104.0, AngleBins(36, Turn::Half), AngleBins(72, Turn::Full)};
  EXPECT_NEAR(sphere.catchRay(from, towards).neededSizeMm(), 2.0 * 4.0 * std::cos(kPi / 4.0), 1e-9);
  // Tube angle 0 faces the vertex: a ray straight up the axis lands in the first bin.
  EXPECT_EQ(tube.binAt(tube.catchRay({0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}).where), 0);
  EXPECT_EQ(sphere.binAt(sphere.catchRay({0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}).where) / sphere.azimuth.count(), 0);
  // Angles grow towards +x: a ray coming along +x meets the tube's −x side, at 270°.
  EXPECT_EQ(tube.binAt(tube.catchRay({-100.0, 0.0, 104.0}, {1.0, 0.0, 0.0}).where), 54);
}

TEST(TraceGeometry, AngleBinsAgreeWithTheArcTangentRoundTheTurn) {
  for (int count : {1, 2, 5, 36, 72, 73}) {
    SCOPED_TRACE(count);
    const AngleBins full(count, Turn::Full);
    const AngleBins half(count, Turn::Half);
    for (int i = 0; i < 100000; ++i) {
      // Off the edges by at least 1e-9 rad, where rounding cannot decide.
      const double angle = 2.0 * kPi * (i + 0.37) / 100000.0;
      const double share = angle / (2.0 * kPi) * count;
      if (std::abs(share - std::round(share)) < 1e-7) continue;
      ASSERT_EQ(full.of(3.0 * std::cos(angle), 3.0 * std::sin(angle)), static_cast<int>(share)) << angle;
      if (angle < kPi) {
        ASSERT_EQ(half.of(std::cos(angle), std::sin(angle)), static_cast<int>(2.0 * share)) << angle;
      }
    }
    // The edges themselves: 0 opens the first bin; a half turn's far end is its last.
    EXPECT_EQ(full.of(1.0, 0.0), 0);
    EXPECT_EQ(full.of(1.0, -1e-300), count - 1);
    EXPECT_EQ(half.of(-1.0, 0.0), count - 1);
  }
}

// The table's shortcut against the edges' exact comparisons, which decide
// alone for directions too small for the shortcut (scaled by 2^-960, exactly):
// round the turn, on the edges and a few rounding steps either side, and on
// the axes with either zero.
TEST(TraceGeometry, AngleBinsGiveTheEdgesExactAnswerAtAnyScale) {
  for (int count : {1, 2, 5, 36, 72, 73, 500}) {
    SCOPED_TRACE(count);
    std::vector<std::pair<double, double>> directions = {
        {1.0, 0.0}, {1.0, -0.0}, {-1.0, 0.0}, {-1.0, -0.0}, {0.0, 1.0}, {-0.0, 1.0}, {0.0, -1.0}, {-0.0, -1.0}};
    for (int i = 0; i < 20000; ++i) {
      const double angle = 2.0 * kPi * (i + 0.5) / 20000.0;
      directions.push_back({std::cos(angle), std::sin(angle)});
    }
    for (int m = 0; m <= 2 * count; ++m) {
      const double angle = kPi * m / count;
      for (const double c : {std::cos(angle), std::nextafter(std::cos(angle), 2.0), std::nextafter(std::cos(angle), -2.0)}) {
        for (const double s : {std::sin(angle), std::nextafter(std::sin(angle), 2.0), std::nextafter(std::sin(angle), -2.0)}) {
          directions.push_back({c, s});
          directions.push_back({3.0 * c, 3.0 * s});
        }
      }
    }
    const AngleBins full(count, Turn::Full);
    const AngleBins half(count, Turn::Half);
    for (const auto& [c, s] : directions) {
      const double c_small = c * 0x1.0p-960;
      const double s_small = s * 0x1.0p-960;
      if (c_small * 0x1.0p960 != c || s_small * 0x1.0p960 != s) continue;  // no longer the same direction
      ASSERT_EQ(full.of(c, s), full.of(c_small, s_small)) << c << ", " << s;
      ASSERT_EQ(half.of(c, s), half.of(c_small, s_small)) << c << ", " << s;
    }
  }
}

TEST(TraceGeometry, NeededSizeBinsAreOrderedAndNarrow) {
  int last = 0;
  for (double size = 1e-3; size < 1e6; size *= 1.0007) {
    const int bin = neededSquareBin(size * size);
    ASSERT_GE(bin, last);
    ASSERT_LE(size, neededSizeBinTopMm(bin) * (1.0 + 1e-12));
    ASSERT_GT(size, neededSizeBinTopMm(bin) * (1.0 - 1.0 / 1024.0) * (1.0 - 1e-12));
    last = bin;
  }
  EXPECT_EQ(neededSquareBin(0.0), 0);
  EXPECT_EQ(neededSquareBin(kNever), neededSizeBinCount() - 1);
}

TEST(TraceScene, TheDefaultReceiverIsTheReportsAndAWrongOneIsRefused) {
  const DesignNumbers trough = numbersOf({Shape::Trough, 1200.0, 90.0});
  Result<Scene> scene = makeScene(trough, {});
  ASSERT_TRUE(scene.ok());
  EXPECT_EQ(scene->receiver_choice.kind, ReceiverKind::Tube);
  EXPECT_DOUBLE_EQ(scene->receiver_choice.size_mm, trough.receiver.round_diameter_mm);
  const DesignNumbers shallow = numbersOf({Shape::Dish, 1200.0, 45.0});
  EXPECT_EQ(makeScene(shallow, {})->receiver_choice.kind, ReceiverKind::Disc);
  EXPECT_DOUBLE_EQ(makeScene(shallow, {})->receiver_choice.size_mm, *shallow.receiver.flat_width_mm);
  const DesignNumbers deep = numbersOf({Shape::Dish, 1200.0, 100.0});
  EXPECT_EQ(makeScene(deep, {})->receiver_choice.kind, ReceiverKind::Sphere);
  TraceOptions wide;
  wide.receiver = ReceiverChoice{ReceiverKind::Tube, 1201.0};
  EXPECT_EQ(makeScene(trough, wide).error(), "--receiver: larger than the aperture");
}

TEST(TraceRun, TheSameSeedGivesTheSameCountsOnAnyNumberOfThreads) {
  TraceOptions options;
  options.rays = 300000;
  options.slope_error_mrad = 4.0;
  options.sun = {SunShape::Buie, 0.0, 0.0, 0.1, "buie:0.1"};
  for (const Design design : {Design{Shape::Trough, 1200.0, 80.0}, Design{Shape::Dish, 1200.0, 45.0}}) {
    const TraceResults one = traced(design, options, 1);
    for (int threads : {3, 16}) {
      const TraceResults many = traced(design, options, threads);
      EXPECT_EQ(one.counts.caught, many.counts.caught);
      EXPECT_EQ(one.counts.reflected, many.counts.reflected);
      EXPECT_EQ(one.counts.shaded, many.counts.shaded);
      EXPECT_EQ(one.flux.concentration, many.flux.concentration);
      EXPECT_EQ(one.capture_size_mm, many.capture_size_mm);
      for (std::size_t r = 0; r < one.slope_error_table.size(); ++r) {
        EXPECT_EQ(one.slope_error_table[r].intercept, many.slope_error_table[r].intercept);
      }
    }
    options.seed = 2;
    EXPECT_NE(traced(design, options, 4).counts.caught, one.counts.caught) << "another seed, other rays";
    options.seed = 1;
  }
}

TEST(TraceRun, TheProgressHookSeesTheRunAndCanCancelIt) {
  TraceOptions options;
  options.rays = 20'000'000;
  Result<Scene> scene = makeScene(numbersOf({Shape::Dish, 1200.0, 45.0}), options);
  ASSERT_TRUE(scene.ok());
  int calls = 0;
  Result<TraceResults> cancelled = trace(*scene, {2, [&](double share) {
                                                    EXPECT_GE(share, 0.0);
                                                    EXPECT_LE(share, 1.0);
                                                    return ++calls < 2;
                                                  }});
  EXPECT_FALSE(cancelled.ok());
  EXPECT_EQ(calls, 2);
}

// --- Checks against closed forms (label optics) -------------------------------

struct GuvenBannerotCase {
  double rim_angle_deg;
  double universal_sigma;  // σ·W/(πD)
  double tracking_mrad;
  double shift_mm;
  double published;  // the intercept over the whole aperture; 0 where none is published
};

TEST(OpticsChecks, TroughWithTubeMatchesTheGuvenBannerotIntercept) {
  // 1.2 m troughs with a 30 mm tube; the Gaussian errors share σ as
  // σ² = σ_sun² + 4σ_slope² + σ_specular².
  const GuvenBannerotCase cases[] = {
      {90.0, 0.20, 0.0, 0.0, 0.9739},
      {45.0, 0.15, 0.0, 0.0, 0.9034},
      {90.0, 0.20, 4.0, 15.0, 0.0},   // both: the two halves differ
      {70.0, 0.10, 2.0, -10.0, 0.0},
  };
  for (const GuvenBannerotCase& c : cases) {
    SCOPED_TRACE(c.rim_angle_deg);
    const DesignNumbers numbers = numbersOf({Shape::Trough, 1200.0, c.rim_angle_deg});
    const double f = numbers.focal_mm;
    const double a = numbers.parabola.half_width_mm;
    const double diameter = 30.0;
    const double sigma = c.universal_sigma * kPi * diameter / numbers.width_mm;
    const double sun = 2.5e-3;
    const double specular = 3e-3;
    const double slope = std::sqrt(sigma * sigma - sun * sun - specular * specular) / 2.0;
    if (c.published > 0.0) {
      EXPECT_NEAR(troughInterceptByQuadrature(f, a, diameter, sigma, 0.0, 0.0, Shadow::Included), c.published, 1e-4);
    }
    const double expected =
        troughInterceptByQuadrature(f, a, diameter, sigma, c.tracking_mrad / 1000.0, c.shift_mm, Shadow::LeftOut);
    TraceOptions options;
    options.rays = 2'000'000;
    options.sun = {SunShape::Gaussian, 0.0, sun * 1000.0, 0.0, "gaussian"};
    options.slope_error_mrad = slope * 1000.0;
    options.specular_error_mrad = specular * 1000.0;
    options.tracking_error_mrad = c.tracking_mrad;
    options.receiver_shift_mm = c.shift_mm;
    options.receiver = ReceiverChoice{ReceiverKind::Tube, diameter};
    const TraceResults r = traced({Shape::Trough, 1200.0, c.rim_angle_deg}, options);
    EXPECT_NEAR(r.intercept, expected, r.intercept_ci95 + 5e-4);
  }
}

TEST(OpticsChecks, PerfectOpticsPutEveryRayOnTheReportsReceiverAndFewerOnASmallerOne) {
  for (const Design design : {Design{Shape::Trough, 1200.0, 90.0}, Design{Shape::Trough, 2000.0, 60.0},
                              Design{Shape::Dish, 1200.0, 45.0}, Design{Shape::Dish, 1000.0, 70.0}}) {
    SCOPED_TRACE(design.rim_angle_deg);
    TraceOptions options;
    options.rays = 500000;
    const TraceResults exact = traced(design, options);
    EXPECT_EQ(exact.counts.caught, exact.counts.reflected);
    EXPECT_EQ(exact.intercept, 1.0);
    // A little smaller, and the rays from the rim at the sun's edge miss.
    options.receiver = exact.scene.receiver_choice;
    options.receiver->size_mm *= 0.97;
    EXPECT_LT(traced(design, options).counts.caught, traced(design, options).counts.reflected);
    options.receiver->size_mm = exact.scene.receiver_choice.size_mm * 0.7;
    const TraceResults smaller = traced(design, options);
    EXPECT_LT(smaller.intercept, 1.0 - 10.0 * smaller.intercept_ci95);
  }
}

TEST(OpticsChecks, APerfectDishsCentreConcentrationIsSinSquaredRimOverSinSquaredSun) {
  // In the focal plane, within f·tan(4.65 mrad) of the focus, every point of
  // the mirror sends light: a flat top of sin²ψ/sin²δ. 1 mm bins over a 15 mm
  // disc, an odd count so that one is centred on the focus.
  TraceOptions options;
  options.rays = 20'000'000;
  options.receiver = ReceiverChoice{ReceiverKind::Disc, 15.0};
  options.flux_bins = 15;
  const Design design{Shape::Dish, 4000.0 * std::tan(kPi / 8.0), 45.0};  // f = 1000 mm
  const TraceResults r = traced(design, options);
  const double expected = std::pow(std::sin(kPi / 4.0) / std::sin(4.65e-3), 2.0);
  EXPECT_NEAR(expected, 23124.0, 0.5);
  const double centre = r.flux.concentration[7 * 15 + 7];
  // The bin's own count fixes its interval.
  const double count = centre * r.flux.bin_area_mm2[0] / (r.scene.options.reflectance *
                                                           std::numbers::pi * std::pow(design.width_mm / 2.0, 2) /
                                                           static_cast<double>(r.counts.launched));
  EXPECT_NEAR(centre, expected, expected * (1.96 / std::sqrt(count) + 0.002));
  EXPECT_NEAR(r.concentration_peak, expected, expected * (4.0 / std::sqrt(count)));
}

TEST(OpticsChecks, EnergyIsKeptAndTheFluxMapIntegratesToThePowerCaught) {
  struct Case {
    Design design;
    ReceiverChoice receiver;
  };
  const Case cases[] = {
      {{Shape::Trough, 1200.0, 90.0}, {ReceiverKind::Tube, 15.0}},
      {{Shape::Trough, 1200.0, 60.0}, {ReceiverKind::Flat, 12.0}},
      {{Shape::Dish, 1200.0, 45.0}, {ReceiverKind::Disc, 10.0}},
      {{Shape::Dish, 1200.0, 100.0}, {ReceiverKind::Sphere, 20.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.receiver.kind));
    TraceOptions options;
    options.rays = 400000;
    options.slope_error_mrad = 3.0;
    options.tracking_error_mrad = 2.0;
    options.reflectance = 0.9;
    options.receiver = c.receiver;
    const TraceResults r = traced(c.design, options);
    // Every ray the sun sends through the aperture is shaded or reflected;
    // what is reflected is caught or missed.
    EXPECT_EQ(r.counts.launched, static_cast<std::uint64_t>(options.rays));
    EXPECT_EQ(r.counts.shaded + r.counts.reflected, r.counts.launched);
    EXPECT_LE(r.counts.caught, r.counts.reflected);
    EXPECT_GT(r.counts.caught, 0u);
    // The sun's power on the aperture, shared out over the rays.
    const double aperture = c.design.shape == Shape::Trough ? c.design.width_mm
                                                            : kPi * c.design.width_mm * c.design.width_mm / 4.0;
    EXPECT_NEAR(r.power_per_ray_w * static_cast<double>(r.counts.launched),
                0.9 * 1000.0 * 1e-6 * aperture * std::cos(2e-3), 1e-9);
    double integral = 0.0;
    for (std::size_t i = 0; i < r.flux.flux_w_m2.size(); ++i) integral += r.flux.flux_w_m2[i] * r.flux.bin_area_mm2[i];
    const double caught_w = r.power_per_ray_w * static_cast<double>(r.counts.caught);
    EXPECT_NEAR(integral * 1e-6, caught_w, caught_w * 1e-12);
    EXPECT_NEAR(r.optical_efficiency, 0.9 * (1.0 - r.shading) * r.intercept, 1e-15);
  }
}

TEST(OpticsChecks, ACaptureSizeCatchesItsShare) {
  TraceOptions options;
  options.rays = 1'000'000;
  options.slope_error_mrad = 5.0;
  options.receiver = ReceiverChoice{ReceiverKind::Tube, 22.0};
  const Design design{Shape::Trough, 1200.0, 90.0};
  const TraceResults r = traced(design, options);
  for (std::size_t k = 0; k < kCaptureShares.size(); ++k) {
    ASSERT_TRUE(r.capture_size_mm[k]);
    options.receiver->size_mm = *r.capture_size_mm[k];
    const TraceResults at = traced(design, options);
    SCOPED_TRACE(kCaptureShares[k]);
    // The tube's own shadow differs a little from the first run's.
    EXPECT_NEAR(at.intercept, kCaptureShares[k], 2.0 * at.intercept_ci95 + 2e-3);
  }
}

}  // namespace
