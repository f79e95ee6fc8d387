// Points and directions of the tracer, in millimetres: z is the mirror's
// axis (up, from the vertex towards the focus), x across, y along a trough.
#pragma once

#include <cmath>

namespace velquarin::design::optics {

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(double s, Vector3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 normalized(Vector3 a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// The mirror image of direction d about the unit normal n.
inline Vector3 reflected(Vector3 d, Vector3 n) { return d - (2.0 * dot(d, n)) * n; }

// Two unit vectors that make a right-handed orthonormal frame with the unit
// vector n, without a branch on its direction (Duff et al., 2017).
struct Frame {
  Vector3 s;
  Vector3 t;
};
[[gnu::always_inline]] inline Frame frameAround(Vector3 n) {
  const double sign = std::copysign(1.0, n.z);
  const double a = -1.0 / (sign + n.z);
  const double b = n.x * n.y * a;
  return {{1.0 + sign * n.x * n.x * a, sign * b, -sign * n.x}, {b, sign + n.y * n.y * a, -n.y}};
}

// The unit vector n tilted by the small angles (u, v) about its frame's axes.
[[gnu::always_inline]] inline Vector3 tilted(Vector3 n, double u_rad, double v_rad) {
  const Frame frame = frameAround(n);
  return normalized(n + u_rad * frame.s + v_rad * frame.t);
}

}  // namespace velquarin::design::optics
