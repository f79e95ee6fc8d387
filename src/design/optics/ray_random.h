// Random numbers by ray: every number ray i draws depends on the seed, the
// stream (the main run, or a row of the slope-error table) and i alone, never
// on which thread traced it or in what order, so a run gives the same numbers
// with any thread count. Each ray's draws are SplitMix64 outputs from a
// starting point hashed from (seed, stream, i).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace velquarin::design::optics {

inline constexpr std::uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ULL;

inline std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The key of one stream of rays under one seed.
inline std::uint64_t streamKey(std::uint64_t seed, std::uint64_t stream) {
  return mix64(mix64(seed + kGoldenGamma) ^ (stream * 0xd1b54a32d192ed03ULL));
}

class RayRandom {
 public:
  RayRandom(std::uint64_t stream_key, std::uint64_t ray_index) : state_(mix64(stream_key ^ mix64(ray_index))) {}

  std::uint64_t next() {
    state_ += kGoldenGamma;
    return mix64(state_);
  }
  // Uniform in [0, 1), with 53 random bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  // Two independent standard normal deviates (Box–Muller).
  struct Pair {
    double first = 0.0;
    double second = 0.0;
  };
  Pair normalPair() {
    const double u = 1.0 - uniform();  // in (0, 1]: the logarithm stays finite
    const double radius = std::sqrt(-2.0 * std::log(u));
    const double angle = 2.0 * std::numbers::pi * uniform();
    return {radius * std::cos(angle), radius * std::sin(angle)};
  }

 private:
  std::uint64_t state_ = 0;
};

}  // namespace velquarin::design::optics
