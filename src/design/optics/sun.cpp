/*
 * Builds the sun that a SunModel describes. Two shapes need only their angle converted, while the
 * Buie shape becomes a table: its circumsolar ratio is turned into chi by bisection, then the
 * radiance is integrated outwards and inverted into angles at equal steps of power. Angles stay in
 * milliradians until they are stored in the sun.
 */
#include "design/optics/sun.h"

#include <algorithm>

namespace velquarin::design::optics {

namespace {

// Needs chi above zero for the logarithm, as buieGamma does; their callers handle zero before
// getting here.
double buieKappa(double chi) { return 0.9 * std::log(13.5 * chi) * std::pow(chi, -0.3); }
double buieGamma(double chi) { return 2.2 * std::log(0.52 * chi) * std::pow(chi, 0.43) - 0.1; }

// ∫ φ(θ) θ dθ over the disc, by Simpson's rule (the integrand is smooth there).
double discPower() {
  // Must be even, for Simpson's weights to run 1, 4, 2, ..., 4, 1.
  constexpr int kIntervals = 2000;
  const double h = kBuieDiscEdgeMrad / kIntervals;
  double sum = 0.0;
  for (int i = 0; i <= kIntervals; ++i) {
    const double theta = i * h;
    const double weight = (i == 0 || i == kIntervals) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += weight * buieRadiance(theta, 1.0) * theta;
  }
  return sum * h / 3.0;
}

// ∫ e^κ θ^(γ+1) dθ over the aureole, in closed form.
double aureolePower(double chi) {
  const double kappa = buieKappa(chi);
  const double gamma = buieGamma(chi);
  const double g2 = gamma + 2.0;
  // At γ = -2 the integrand is 1/θ, which integrates to a logarithm; the general form would divide
  // by zero.
  if (std::abs(g2) < 1e-12) return std::exp(kappa) * std::log(kBuieAureoleEdgeMrad / kBuieDiscEdgeMrad);
  return std::exp(kappa) * (std::pow(kBuieAureoleEdgeMrad, g2) - std::pow(kBuieDiscEdgeMrad, g2)) / g2;
}

BuieSun buieSun(double csr) {
  // The cumulative power on a fine grid of angles, then inverted at equal steps.
  const double chi = buieChiForCsr(csr);
  constexpr int kDisc = 4000;
  constexpr int kAureole = 8000;
  std::vector<double> theta;
  std::vector<double> radiance;
  for (int i = 0; i <= kDisc; ++i) {
    theta.push_back(kBuieDiscEdgeMrad * i / kDisc);
    radiance.push_back(buieRadiance(theta.back(), chi));
  }
  if (chi > 0.0) {
    for (int i = 0; i <= kAureole; ++i) {
      // The aureole falls steeply: steps that grow geometrically.
      theta.push_back(kBuieDiscEdgeMrad * std::pow(kBuieAureoleEdgeMrad / kBuieDiscEdgeMrad, double(i) / kAureole));
      // The first aureole point repeats the disc's edge angle, where buieRadiance would give the
      // disc's value instead. The step between the two points has no width, so the jump adds no
      // power.
      radiance.push_back(std::exp(buieKappa(chi)) * std::pow(theta.back(), buieGamma(chi)));
    }
  }
  std::vector<double> cumulative(theta.size(), 0.0);
  for (std::size_t i = 1; i < theta.size(); ++i) {
    const double step = theta[i] - theta[i - 1];
    // Weighted by θ because a ring's area grows with its radius.
    cumulative[i] = cumulative[i - 1] + 0.5 * step * (radiance[i] * theta[i] + radiance[i - 1] * theta[i - 1]);
  }
  BuieSun sun;
  sun.angle_rad.resize(BuieSun::kSteps + 1);
  const double total = cumulative.back();
  std::size_t i = 1;
  for (int k = 0; k <= BuieSun::kSteps; ++k) {
    const double wanted = total * k / BuieSun::kSteps;
    while (i + 1 < cumulative.size() && cumulative[i] < wanted) ++i;
    const double below = cumulative[i - 1];
    const double span = cumulative[i] - below;
    // At k = 0 the wanted power is 0, so the table starts at angle 0. A step without power gives
    // share 0 rather than a division by zero.
    const double share = span > 0.0 ? std::clamp((wanted - below) / span, 0.0, 1.0) : 0.0;
    sun.angle_rad[static_cast<std::size_t>(k)] = (theta[i - 1] + share * (theta[i] - theta[i - 1])) / 1000.0;
  }
  return sun;
}

}  // namespace

double buieRadiance(double theta_mrad, double chi) {
  if (theta_mrad <= kBuieDiscEdgeMrad) return std::cos(0.326 * theta_mrad) / std::cos(0.308 * theta_mrad);
  if (theta_mrad > kBuieAureoleEdgeMrad || chi <= 0.0) return 0.0;
  return std::exp(buieKappa(chi)) * std::pow(theta_mrad, buieGamma(chi));
}

// Both powers leave out the 2π of a full ring, which cancels in the ratio.
double buieCircumsolarRatio(double chi) {
  if (chi <= 0.0) return 0.0;
  const double aureole = aureolePower(chi);
  return aureole / (aureole + discPower());
}

// Relies on the ratio rising with chi. A csr above the ratio at chi = 0.9 ends at about 0.9.
double buieChiForCsr(double csr) {
  if (csr <= 0.0) return 0.0;
  double low = 1e-4;
  double high = 0.9;
  for (int i = 0; i < 100; ++i) {
    const double middle = 0.5 * (low + high);
    (buieCircumsolarRatio(middle) < csr ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

Sun makeSun(const SunModel& model) {
  switch (model.shape) {
    case SunShape::Pillbox: return PillboxSun{std::cos(model.half_angle_mrad / 1000.0)};
    case SunShape::Gaussian: return GaussianSun{model.sigma_mrad / 1000.0};
    case SunShape::Buie: return buieSun(model.csr);
  }
  return PillboxSun{};
}

}  // namespace velquarin::design::optics
