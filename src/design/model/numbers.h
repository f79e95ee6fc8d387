// Every number of the report, worked out in millimetres and radians from the
// parabola and the rest of the design. Printing converts them to the output
// unit; nothing here knows about units or text.
#pragma once

#include <optional>

#include "design/model/build_list.h"
#include "design/model/facets.h"
#include "design/model/options.h"
#include "design/model/parabola.h"
#include "result.h"

namespace velquarin::design {

// The sun's half-angle as seen from the earth, in milliradians.
inline constexpr double kSunHalfAngleMrad = 4.65;

// The receiver that catches every ray from the rim within the acceptance half-angle θ.
struct Receiver {
  double round_diameter_mm = 0.0;             // tube (trough) or sphere (dish): 2(F + H) sin θ
  std::optional<double> flat_width_mm;        // strip or disc in the focal plane; none when ψ + θ ≥ 90°
  double concentration_round = 0.0;           // trough W/(π d), dish W²/(4d²)
  std::optional<double> concentration_flat;   // trough W/w, dish (W/w)²
  double concentration_limit = 0.0;           // trough 1/sin θ, dish 1/sin² θ
};

// A trough's flat strips, and the tube that catches everything they reflect.
struct Strips {
  StripLayout layout;
  double sun_half_angle_mrad = 0.0;  // of the pillbox the catch-all tube is for
  double catch_all_mm = 0.0;
  // With a tube receiver: its diameter, and the widest strip whose catch-all tube is within it.
  std::optional<double> tube_mm;
  std::optional<double> widest_for_tube_mm;
};

// A dish's square tiles, and the disc in the focal plane that catches
// everything they reflect.
struct Tiles {
  TileLayout layout;
  double sun_half_angle_mrad = 0.0;      // of the pillbox the catch-all disc is for
  std::optional<double> catch_all_mm;    // none when some reflected ray never reaches the focal plane
  // With a disc receiver: its diameter, and the widest tile whose catch-all disc is within it.
  std::optional<double> disc_mm;
  std::optional<double> widest_for_disc_mm;
};

struct Petals {
  int count = 0;
  double length_mm = 0.0;     // along the (centre) curve, vertex (or the hole's edge) to rim
  double max_width_mm = 0.0;  // a gore's 2πa/N, at the rim; a stiff petal's W·sin(π/N)
  bool from_hole = false;     // whether the length starts at the edge of a hole
  PetalForm form = PetalForm::Gore;
  // Stiff petals: the height of their focal lines above the vertex, and the
  // receiver shift that puts the receiver there.
  std::optional<double> focal_line_height_mm;
  std::optional<double> focal_line_shift_mm;
};

// The dimensions given are reported as given; the others are worked out from
// the parabola they fix.
struct DesignNumbers {
  Shape shape = Shape::Trough;
  Parabola parabola;
  double width_mm = 0.0;
  double focal_mm = 0.0;
  double depth_mm = 0.0;
  double f_ratio = 0.0;
  double rim_angle_deg = 0.0;
  double focus_to_rim_mm = 0.0;  // F + H
  double arc_length_mm = 0.0;    // rim to rim along the curve
  std::optional<double> length_mm;          // trough only
  std::optional<double> aperture_area_mm2;  // trough W·L; dish πa²
  std::optional<double> surface_area_mm2;   // trough arc·L; dish the paraboloid's surface
  double acceptance_half_angle_mrad = 0.0;  // θ: the sun's half-angle and the optical error
  Receiver receiver;
  std::optional<Petals> petals;
  std::optional<Strips> strips;  // with --facets strip:W
  std::optional<Tiles> tiles;    // with --facets tile:S
  std::optional<RibLayout> ribs;  // a trough's, with --ribs or --rib-spacing
};

// The numbers of a design whose options were each checked on their own. The
// failure is one line: the parabola not fixed by the dimensions given, or a
// design too extreme for its numbers to be worked out in double precision.
Result<DesignNumbers> designNumbers(const DesignOptions& options);

}  // namespace velquarin::design
