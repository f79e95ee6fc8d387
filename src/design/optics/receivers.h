// The receivers the tracer knows, as a closed set like the mirrors. Each
// answers two questions: does the ray from the sun meet it before the mirror
// (its shadow), and, for a reflected ray, how large would it have to be to
// catch the ray where it stands, and in which bin of its flux map the ray
// lands if it is caught. A ray is caught exactly when that size is within the
// receiver's own, so the capture sizes and the intercept agree.
//
// Every receiver is centred on the axis at height `centre_z_mm` (the focus,
// moved along the axis by the shift). Flux bins count from 0.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <variant>
#include <vector>

#include "design/optics/vector3.h"

namespace velquarin::design::optics {

inline constexpr double kNever = std::numeric_limits<double>::infinity();

struct Catch {
  // The square of the diameter or width that would just catch the ray (a
  // square, so that most rays need no root).
  double needed_square_mm2 = kNever;
  bool caught = false;
  Vector3 where;  // where it lands when caught, as the receiver's binAt() reads it
  double neededSizeMm() const { return std::sqrt(needed_square_mm2); }
};

namespace detail {

inline int binOf(double share, int bins) { return std::clamp(static_cast<int>(share * bins), 0, bins - 1); }

}  // namespace detail

// Equal bins of angle from 0 round a full or a half turn, found for a
// direction (c, s) (its cosine and sine, in any common scale) without an arc
// tangent: a table guesses, and the bins' edges decide exactly. Within a half
// turn the sign of a cross product orders two angles, and which half each
// edge lies in is known exactly from its index.
enum class Turn { Full, Half };
class AngleBins {
 public:
  AngleBins(int count, Turn turn) : count_(count), first_lower_(turn == Turn::Full ? (count + 1) / 2 : count) {
    const int quarters = turn == Turn::Full ? 4 : 2;
    for (int m = 0; m < count; ++m) {
      // Edges on the axes exactly: an edge at π must order the whole lower half after it.
      if (quarters * m % count == 0) {
        static constexpr double kCos[] = {1.0, 0.0, -1.0, 0.0};
        static constexpr double kSin[] = {0.0, 1.0, 0.0, -1.0};
        const int quarter = quarters * m / count;
        edge_cos_.push_back(kCos[quarter]);
        edge_sin_.push_back(kSin[quarter]);
      } else {
        const double angle = std::numbers::pi / 2.0 * quarters * m / count;
        edge_cos_.push_back(std::cos(angle));
        edge_sin_.push_back(std::sin(angle));
      }
    }
    // Each cell of the pseudo-angle guesses the bin its lower end lies in,
    // and knows whether it lies within that bin, clear of its edges.
    const double turn_rad = turn == Turn::Full ? 2.0 * std::numbers::pi : std::numbers::pi;
    const double per_radian = count / turn_rad;
    const auto binOfAngle = [&](double angle) {
      // A half turn's lower half is its last bin; the end of the turn is an edge.
      if (angle > std::numbers::pi && turn == Turn::Half) return angle < 2.0 * std::numbers::pi ? count - 1 : count;
      return static_cast<int>(std::floor(angle * per_radian));
    };
    constexpr double kClearRad = 1e-9;  // far beyond the rounding of a direction's pseudo-angle
    guess_.resize(kCells);
    double high = angleOfPseudo(0.0);
    for (int k = 0; k < kCells; ++k) {
      const double low = high;
      high = angleOfPseudo(static_cast<double>(k + 1) / kCellsPerUnit);
      const int bin = std::clamp(binOfAngle(low), 0, count - 1);
      const bool clear = low - kClearRad > 0.0 && binOfAngle(low - kClearRad) == bin &&
                         binOfAngle(high + kClearRad) == bin &&
                         !(turn == Turn::Half && low - kClearRad <= std::numbers::pi && high + kClearRad >= std::numbers::pi);
      guess_[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(2 * bin + (clear ? 0 : 1));
    }
  }
  int count() const { return count_; }
  [[gnu::always_inline]] int of(double c, double s) const {
    // The pseudo-angle runs from 0 to 4 round the turn with the angle, from
    // c over |c| + |s| and the sign bit of s, without a branch on the data
    // (the smallest double keeps 0 over 0 a number).
    const double sum = std::abs(c) + std::abs(s);
    const double t = c / (sum + std::numeric_limits<double>::min());
    const double below = static_cast<double>(std::bit_cast<std::uint64_t>(s) >> 63);
    const double pseudo = 1.0 + 2.0 * below + (2.0 * below - 1.0) * t;
    const int cell = std::clamp(static_cast<int>(pseudo * kCellsPerUnit), 0, kCells - 1);
    const int guess = guess_[static_cast<std::size_t>(cell)];
    // A cell clear of the edges is the answer, for a direction whose
    // arithmetic neither underflows nor overflows (0 and not-a-number fail
    // the test); otherwise its bin, or one before, is where the exact
    // comparison with the edges starts.
    int bin = guess >> 1;
    if ((guess & 1) == 0 && sum >= 0x1.0p-900 && sum <= 0x1.0p900) return bin;
    const bool lower = (s < 0.0) | ((s == 0.0) & (c < 0.0));
    while (bin > 0 && !atOrBeyond(bin, lower, c, s)) --bin;
    while (bin + 1 < count_ && atOrBeyond(bin + 1, lower, c, s)) ++bin;
    return bin;
  }

 private:
  static constexpr int kCellsPerUnit = 1024;
  static constexpr int kCells = 4 * kCellsPerUnit;

  // The angle, from 0 to 2π, of the directions whose pseudo-angle is p.
  static double angleOfPseudo(double p) {
    if (p <= 2.0) return std::atan2(1.0 - std::abs(1.0 - p), 1.0 - p);
    return 2.0 * std::numbers::pi + std::atan2(std::abs(p - 3.0) - 1.0, p - 3.0);
  }

  // Whether the direction's angle is at or beyond edge m's. Angles in [π, 2π)
  // are the lower half, beyond every edge of the upper one.
  bool atOrBeyond(int m, bool lower, double c, double s) const {
    const bool edge_lower = m >= first_lower_;
    if (lower != edge_lower) return lower;
    const std::size_t i = static_cast<std::size_t>(m);
    return edge_cos_[i] * s - edge_sin_[i] * c >= 0.0;
  }

  int count_ = 0;
  int first_lower_ = 0;  // the first edge at π or beyond
  std::vector<double> edge_cos_;
  std::vector<double> edge_sin_;
  std::vector<std::int16_t> guess_;  // by cell of the pseudo-angle
};

// A tube of diameter D along the trough's focal line (y). Angle 0 faces the
// vertex and grows towards +x.
struct TubeReceiver {
  double diameter_mm = 0.0;
  double centre_z_mm = 0.0;
  AngleBins around{72, Turn::Full};

  double radius() const { return 0.5 * diameter_mm; }
  [[gnu::always_inline]] bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    // In the cross-section, with w the direction's part in it (not a unit
    // vector): the line misses by |cross|/|w|.
    const double w2 = d.x * d.x + d.z * d.z;
    const double cx = -o.x;
    const double cz = centre_z_mm - o.z;
    const double cross = cx * d.z - cz * d.x;
    const double reach2 = radius() * radius() * w2 - cross * cross;
    if (reach2 < 0.0) return false;
    return cx * d.x + cz * d.z - std::sqrt(reach2) < mirror_distance * w2;
  }
  [[gnu::always_inline]] Catch catchRay(Vector3 p, Vector3 d) const {
    const double w2 = d.x * d.x + d.z * d.z;
    const double cx = -p.x;
    const double cz = centre_z_mm - p.z;
    const double along = cx * d.x + cz * d.z;
    if (along <= 0.0) return {4.0 * (cx * cx + cz * cz), false, {}};
    const double cross = cx * d.z - cz * d.x;
    Catch caught{4.0 * cross * cross / w2, false, {}};
    if (caught.needed_square_mm2 <= diameter_mm * diameter_mm) {
      const double entry = (along - std::sqrt(std::max(0.0, radius() * radius() * w2 - cross * cross))) / w2;
      caught.caught = true;
      caught.where = {p.x + entry * d.x, 0.0, p.z + entry * d.z - centre_z_mm};
    }
    return caught;
  }
  [[gnu::always_inline]] int binAt(Vector3 where) const { return around.of(-where.z, where.x); }
  int binCount() const { return around.count(); }
  double binArea(int) const { return std::numbers::pi * diameter_mm / around.count(); }  // per millimetre of length
  double binSizeMm(int) const { return std::numbers::pi * diameter_mm / around.count(); }
  double facingArea() const { return std::numbers::pi * diameter_mm; }
};

// A flat strip of width W in the trough's focal plane, facing the mirror.
struct StripReceiver {
  double width_mm = 0.0;
  double centre_z_mm = 0.0;
  int bins = 50;

  [[gnu::always_inline]] bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    const double t = (centre_z_mm - o.z) / d.z;
    return t < mirror_distance && std::abs(o.x + t * d.x) <= 0.5 * width_mm;
  }
  [[gnu::always_inline]] Catch catchRay(Vector3 p, Vector3 d) const {
    if (!(d.z > 0.0) || p.z >= centre_z_mm) return {};
    const double x = p.x + (centre_z_mm - p.z) / d.z * d.x;
    return {4.0 * x * x, 4.0 * x * x <= width_mm * width_mm, {x, 0.0, 0.0}};
  }
  int binAt(Vector3 where) const { return detail::binOf(where.x / width_mm + 0.5, bins); }
  int binCount() const { return bins; }
  double binArea(int) const { return width_mm / bins; }  // per millimetre of length
  double binSizeMm(int) const { return width_mm / bins; }
  double facingArea() const { return width_mm; }
};

// A disc of diameter D in the dish's focal plane, facing the mirror; its map
// is bins × bins squares over the diameter, x across and y up the rows.
struct DiscReceiver {
  double diameter_mm = 0.0;
  double centre_z_mm = 0.0;
  int bins = 50;

  [[gnu::always_inline]] bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    const double t = (centre_z_mm - o.z) / d.z;
    const double x = o.x + t * d.x;
    const double y = o.y + t * d.y;
    return t < mirror_distance && 4.0 * (x * x + y * y) <= diameter_mm * diameter_mm;
  }
  [[gnu::always_inline]] Catch catchRay(Vector3 p, Vector3 d) const {
    if (!(d.z > 0.0) || p.z >= centre_z_mm) return {};
    const double t = (centre_z_mm - p.z) / d.z;
    const double x = p.x + t * d.x;
    const double y = p.y + t * d.y;
    const double square = 4.0 * (x * x + y * y);
    return {square, square <= diameter_mm * diameter_mm, {x, y, 0.0}};
  }
  int binAt(Vector3 where) const {
    return detail::binOf(where.y / diameter_mm + 0.5, bins) * bins + detail::binOf(where.x / diameter_mm + 0.5, bins);
  }
  int binCount() const { return bins * bins; }
  double binArea(int) const { return (diameter_mm / bins) * (diameter_mm / bins); }
  double binSizeMm(int) const { return diameter_mm / bins; }
  double facingArea() const { return 0.25 * std::numbers::pi * diameter_mm * diameter_mm; }
};

// A sphere of diameter D centred on the dish's focus; its map is rows of
// polar angle (0 facing the vertex) by columns of azimuth (from +x towards
// +y), twice as many.
struct SphereReceiver {
  double diameter_mm = 0.0;
  double centre_z_mm = 0.0;
  AngleBins polar{36, Turn::Half};
  AngleBins azimuth{72, Turn::Full};

  double radius() const { return 0.5 * diameter_mm; }
  [[gnu::always_inline]] bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    const Vector3 c = Vector3{0.0, 0.0, centre_z_mm} - o;
    const double along = dot(c, d);
    const double miss2 = dot(c, c) - along * along;
    const double r2 = radius() * radius();
    return miss2 <= r2 && along - std::sqrt(r2 - miss2) < mirror_distance;
  }
  [[gnu::always_inline]] Catch catchRay(Vector3 p, Vector3 d) const {
    const Vector3 c = Vector3{0.0, 0.0, centre_z_mm} - p;
    const double along = dot(c, d);
    if (along <= 0.0) return {4.0 * dot(c, c), false, {}};
    const double miss2 = std::max(0.0, dot(c, c) - along * along);
    Catch caught{4.0 * miss2, false, {}};
    if (caught.needed_square_mm2 <= diameter_mm * diameter_mm) {
      caught.caught = true;
      caught.where = p + (along - std::sqrt(std::max(0.0, radius() * radius() - miss2))) * d -
                     Vector3{0.0, 0.0, centre_z_mm};
    }
    return caught;
  }
  int binAt(Vector3 w) const {
    return polar.of(-w.z, std::sqrt(w.x * w.x + w.y * w.y)) * azimuth.count() + azimuth.of(w.x, w.y);
  }
  int binCount() const { return polar.count() * azimuth.count(); }
  double binArea(int bin) const {
    const int row = bin / azimuth.count();
    const double step = std::numbers::pi / polar.count();
    return radius() * radius() * (2.0 * std::numbers::pi / azimuth.count()) *
           (std::cos(row * step) - std::cos((row + 1) * step));
  }
  double binSizeMm(int) const { return radius() * std::numbers::pi / polar.count(); }
  double facingArea() const { return std::numbers::pi * diameter_mm * diameter_mm; }
};

using Receiver = std::variant<TubeReceiver, StripReceiver, DiscReceiver, SphereReceiver>;

}  // namespace velquarin::design::optics
