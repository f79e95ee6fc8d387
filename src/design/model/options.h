// The options of `velquarin design` as data: what is designed (shape, two of
// the five dimensions, length, optical error, petals), what is reported (text
// or JSON, the point table) and the full-size outputs (the PDF template, the
// cut files, printing). Lengths are held in millimetres. How options combine
// (which pair fixes the parabola, a thickness against the focal length, the
// sheet count...) is checked where they are used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/model/facets.h"
#include "design/model/solve.h"
#include "design/model/units.h"

namespace velquarin::design {

enum class Shape { Trough, Dish };
enum class ReportFormat { Text, Json };
// The whole curve rim to rim, or one half of it, vertex to rim.
enum class Extent { Full, Half };
// What the SVG and DXF cut files hold: the rib or curve outline, or one petal.
enum class CutPattern { Outline, Petals };

// An option as it was given.
struct GivenOption {
  std::string name;   // "--width"
  std::string value;  // "1.2"
};

// The sun as the tracer samples it: a uniform disc (pillbox) of a half-angle,
// a Gaussian of a standard deviation per axis, or Buie's disc and aureole of a
// circumsolar ratio.
enum class SunShape { Pillbox, Gaussian, Buie };
struct SunModel {
  SunShape shape = SunShape::Pillbox;
  double half_angle_mrad = 4.65;  // pillbox
  double sigma_mrad = 0.0;        // gaussian, per axis
  double csr = 0.0;               // buie: the share of the power beyond 4.65 mrad
  std::string text = "pillbox";   // as given
};

// tube and flat are for a trough, disc and sphere for a dish.
enum class ReceiverKind { Tube, Flat, Disc, Sphere };
struct ReceiverChoice {
  ReceiverKind kind = ReceiverKind::Tube;
  double size_mm = 0.0;  // a tube's, disc's or sphere's diameter, a strip's width
};

// `--trace` and its options: the errors of the mirror as built, the receiver
// and the run.
struct TraceOptions {
  SunModel sun;
  double tracking_error_mrad = 0.0;
  double slope_error_mrad = 0.0;     // Gaussian, per axis, on the surface normal
  double specular_error_mrad = 0.0;  // Gaussian, per axis, on the reflected ray
  double reflectance = 1.0;
  std::optional<ReceiverChoice> receiver;  // none: the report's own receiver
  double receiver_shift_mm = 0.0;          // along the axis, positive away from the vertex
  long long rays = 1'000'000;
  unsigned long long seed = 1;
  int threads = 0;  // 0: every core
  std::optional<int> flux_bins;
  double dni_w_m2 = 1000.0;
  std::optional<std::string> flux_png_file;
  std::optional<std::string> flux_csv_file;
};

struct DesignOptions {
  Shape shape = Shape::Trough;
  Unit unit = Unit::Millimetre;  // of bare numbers and of everything printed
  Dimensions dimensions;
  // The first of the parabola's lengths given (width, focal length, depth)
  // when every one of them was a bare number, read in `unit`.
  std::optional<GivenOption> bare_dimension;
  std::optional<double> length_mm;  // the trough's length
  double error_mrad = 0.0;          // optical error, added to the sun's half-angle
  std::optional<int> petals;        // dish only, at least 3
  ReportFormat format = ReportFormat::Text;

  // The point table; "-" is standard output.
  std::optional<std::string> csv_file;
  double step_mm = 10.0;  // 10 mm, or ½ in when the unit is in or ft

  // The full-size PDF template, tiled over sheets of paper.
  std::optional<std::string> pdf_file;
  std::string paper;  // as given: "a4", "letter", "610x914mm"...; empty for the system's default
  double margin_mm = 10.0;
  double overlap_mm = 10.0;
  Extent extent = Extent::Full;
  long long max_sheets = 500;
  // `--print`: absent, or the CUPS destination (empty for the default one).
  std::optional<std::string> print_destination;

  // The rib and the cut files.
  std::optional<double> thickness_mm;
  std::optional<double> rib_depth_mm;
  std::optional<std::string> svg_file;
  std::optional<std::string> dxf_file;
  double kerf_mm = 0.0;
  CutPattern pattern = CutPattern::Outline;
  std::optional<double> hole_diameter_mm;  // the round hole at a dish's centre

  // The build list: a trough's ribs, as a count or the widest spacing (each
  // with --length), and the stock sheets the parts are cut from.
  std::optional<int> ribs;
  std::optional<double> rib_spacing_mm;
  std::optional<SizeMm> stock_mm;

  std::optional<TraceOptions> trace;
  // `--facets`: the mirror as built; `--receiver` with it, for the advice,
  // with or without --trace.
  std::optional<FacetChoice> facets;
  std::optional<ReceiverChoice> facets_receiver;
};

}  // namespace velquarin::design
