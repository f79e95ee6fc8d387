// The sun's rays as the tracer samples them: a direction within the sun's
// shape around its centre, as a unit vector in the sun's own frame (z towards
// the centre of the sun's disc, x and y across it).
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "design/model/options.h"
#include "design/optics/ray_random.h"
#include "design/optics/vector3.h"

namespace velquarin::design::optics {

// A disc of uniform radiance: uniform over the cone's solid angle.
struct PillboxSun {
  double cos_half_angle = 1.0;
  [[gnu::always_inline]] Vector3 sample(RayRandom& random) const {
    const double cos_theta = 1.0 - random.uniform() * (1.0 - cos_half_angle);
    const double sin_theta = std::sqrt(std::max(0.0, 1.0 - cos_theta * cos_theta));
    const double phi = 2.0 * std::numbers::pi * random.uniform();
    return {sin_theta * std::cos(phi), sin_theta * std::sin(phi), cos_theta};
  }
};

// Gaussian angles of one standard deviation per axis.
struct GaussianSun {
  double sigma_rad = 0.0;
  [[gnu::always_inline]] Vector3 sample(RayRandom& random) const {
    const RayRandom::Pair g = random.normalPair();
    return normalized({sigma_rad * g.first, sigma_rad * g.second, 1.0});
  }
};

// Buie's radial profile, sampled through its inverse distribution tabulated
// at equal steps of probability.
struct BuieSun {
  static constexpr int kSteps = 4096;
  std::vector<double> angle_rad;  // kSteps + 1 angles: the inverse distribution at k / kSteps
  [[gnu::always_inline]] Vector3 sample(RayRandom& random) const {
    const double at = random.uniform() * kSteps;
    const int k = static_cast<int>(at);
    const double theta = angle_rad[static_cast<std::size_t>(k)] +
                         (at - k) * (angle_rad[static_cast<std::size_t>(k) + 1] - angle_rad[static_cast<std::size_t>(k)]);
    const double phi = 2.0 * std::numbers::pi * random.uniform();
    const double sin_theta = std::sin(theta);
    return {sin_theta * std::cos(phi), sin_theta * std::sin(phi), std::cos(theta)};
  }
};

using Sun = std::variant<PillboxSun, GaussianSun, BuieSun>;

Sun makeSun(const SunModel& model);

// Buie's profile: the relative radiance at θ (milliradians) for the circumsolar
// parameter χ: cos(0.326θ)/cos(0.308θ) on the disc (θ ≤ 4.65), e^κ·θ^γ in the
// aureole out to 43.6 mrad, zero beyond.
double buieRadiance(double theta_mrad, double chi);
// The share of the power beyond 4.65 mrad of the profile for χ (small-angle
// solid angle, 2πθ dθ), and the χ whose profile has the circumsolar ratio
// `csr` (found by bisection on that share; 0 for the disc alone).
double buieCircumsolarRatio(double chi);
double buieChiForCsr(double csr);

inline constexpr double kBuieDiscEdgeMrad = 4.65;
inline constexpr double kBuieAureoleEdgeMrad = 43.6;

}  // namespace velquarin::design::optics
