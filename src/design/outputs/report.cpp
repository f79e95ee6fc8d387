/*
 * Turns the worked-out numbers of a design, the options that shaped it and, where given, a page
 * summary and ray-trace results into two reports: aligned plain text and JSON. Nothing is computed
 * here beyond unit conversion, rounding, the list of parts to cut and whether each fits the stock.
 * The text goes section by section through a small line collector that keeps the columns, and is
 * joined with newlines at the end. The JSON is built separately from the same inputs, with lengths
 * converted but not rounded. A value added to one report therefore has to be added to the other by
 * hand. Both share the small functions that give receiver and pattern names.
 */
#include "design/outputs/report.h"

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "design/optics/petal_advice.h"
#include "design/outputs/cut_parts.h"

namespace velquarin::design {

// The places keep about the same fineness in each unit: 0.01 mm, 0.001 cm and 0.00001 m are all a
// hundredth of a millimetre, while 0.0001 in and 0.00001 ft are about 0.003 mm. The return after
// the switch only serves a value outside the enumeration.
int lengthDecimals(Unit unit) {
  switch (unit) {
    case Unit::Millimetre: return 2;
    case Unit::Centimetre: return 3;
    case Unit::Metre: return 5;
    case Unit::Inch: return 4;
    case Unit::Foot: return 5;
  }
  return 2;
}

namespace {

// Square units need about twice the places: 0.01 cm² and 0.000001 m² are both 1 mm², the step of
// the millimetre case; 0.01 in² is about 6.5 mm² and 0.0001 ft² about 9.3 mm².
int areaDecimals(Unit unit) {
  switch (unit) {
    case Unit::Millimetre: return 0;
    case Unit::Centimetre: return 2;
    case Unit::Metre: return 6;
    case Unit::Inch: return 2;
    case Unit::Foot: return 4;
  }
  return 0;
}

// Rounds through printf, so the text has exactly `decimals` places, trailing zeros kept, which
// lines up the points of a right-aligned column. snprintf stops at 63 characters, so a huge value
// is cut short rather than written past the buffer.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The widest a wrapped line of the report grows.
constexpr std::size_t kReportWidth = 78;

// Collects the report's lines in order. Headings start at the left edge; rows are indented by two,
// with labels filled to column 30 and values ending at column 44. Widths are counted in bytes, so
// a character such as ² or ± counts for more than the one place it takes on screen.
class Lines {
 public:
  void heading(const std::string& text) { lines_.push_back(text); }
  // Takes a line already laid out by the caller, such as a table row, and adds no indent of its
  // own.
  void line(std::string text) { lines_.push_back(std::move(text)); }
  // A label and free text after it, where a row's aligned value would not
  // do, its words wrapped under one another so that the lines stay short
  // enough for the template's cover.
  void said(const std::string& label, const std::string& text) {
    std::string line = "  " + label;
    while (line.size() < 30) line += ' ';
    // Splitting on white space folds runs of spaces into one. Empty text yields no words and
    // leaves the label standing alone.
    std::istringstream words(text);
    bool first = true;
    for (std::string word; words >> word; first = false) {
      // The 1 is the space before the word: a line of 70 bytes still takes a word of 7 (78 in
      // all), but one of 8 starts a new line. The first word is never moved off the label's line,
      // and a word too long for the width is kept whole.
      if (!first && line.size() + 1 + word.size() > kReportWidth) {
        lines_.push_back(line);
        // The 30 spaces match the label column above, so the two numbers must change together.
        line = std::string(30, ' ') + word;
      } else {
        line += (first ? "" : " ") + word;
      }
    }
    // The loop stores a line only when the next word overflows it, so the last one, or the only
    // one, is still to be stored here.
    lines_.push_back(line);
  }
  void row(const std::string& label, const std::string& value, const std::string& after = "") {
    std::string line = "  " + label;
    // Labels in a column of their own; values right-aligned in the next.
    while (line.size() < 30) line += ' ';
    // "1200.00" gets seven spaces in front and ends at column 44. A value of 14 bytes or more is
    // kept whole and pushes what follows to the right.
    std::string padded = value;
    while (padded.size() < 14) padded.insert(padded.begin(), ' ');
    line += padded;
    if (!after.empty()) line += " " + after;
    lines_.push_back(line);
  }
  // Hands the lines over without copying them, which leaves the collector spent: call it once,
  // after the last line is added.
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

// The text report swaps the "too large" wording for a longer verdict that also weighs the part's
// halves; the two fitting cases are used as they stand.
std::string fitText(StockFit fit) {
  switch (fit) {
    case StockFit::Fits: return "fits";
    case StockFit::FitsTurned: return "fits turned by 90 degrees";
    case StockFit::TooLarge: return "too large";
  }
  return "";
}

// The word appears in the settings of both reports, so a change of wording here also changes a
// JSON value.
std::string patternName(CutPattern pattern) { return pattern == CutPattern::Petals ? "petals" : "outline"; }

// The CSV table does not count: it holds points, not a shape with kerf or pattern.
bool anyCutFile(const DesignOptions& options) { return options.svg_file || options.dxf_file; }

// Lets a part's name stand inside a sentence or as a JSON value. Only ASCII A to Z is changed,
// whatever the locale; empty text comes back empty.
std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

// With 7 sheets of A4, one of them the cover, and no petals, this reads "7 sheets of A4: a cover
// and 6 template sheets in 2 rows × 3 columns". The total is taken from the summary, not added up
// here.
std::string pagesSentence(const PagesSummary& pages) {
  const auto counted = [](int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  // The number of sheets is the summary's own figure and is not multiplied out of the rows and
  // columns.
  const auto set = [&](const SheetSetSummary& sheets, const char* one, const char* many) {
    return counted(sheets.sheets, one, many) + " in " + counted(sheets.rows, "row", "rows") + " × " +
           counted(sheets.columns, "column", "columns");
  };
  std::string text = counted(pages.count, "sheet", "sheets") + " of " + pages.paper + ": a cover" +
                     (pages.cover_pages > 1 ? " on " + std::to_string(pages.cover_pages) + " sheets" : "");
  // With petal sheets the sentence lists three things, so a comma takes the place of the first
  // "and".
  if (pages.petal_sheets) {
    text += ", " + set(pages.template_sheets, "template sheet", "template sheets") + " and " +
            set(*pages.petal_sheets, "petal sheet", "petal sheets");
  } else {
    text += " and " + set(pages.template_sheets, "template sheet", "template sheets");
  }
  return text;
}

// These words are used in the text and as the JSON value of the receiver's kind. The return after
// the switch is there for a value outside the enumeration.
const char* receiverKindName(ReceiverKind kind) {
  switch (kind) {
    case ReceiverKind::Tube: return "tube";
    case ReceiverKind::Flat: return "flat";
    case ReceiverKind::Disc: return "disc";
    case ReceiverKind::Sphere: return "sphere";
  }
  return "tube";
}

namespace {

// Only lengths follow the output unit; angles stay in mrad and power in watts. The trace's own
// copy of the options is read, so the section describes the scene that was traced.
void opticsSection(Lines& out, const optics::TraceResults& t, Unit unit) {
  const std::string unit_name(unitName(unit));
  const int decimals = lengthDecimals(unit);
  auto length = [&](double mm) { return fixed(toUnit(mm, unit), decimals); };
  const TraceOptions& o = t.scene.options;
  const ReceiverChoice& receiver = t.scene.receiver_choice;
  out.heading("Optics, " + std::to_string(o.rays) + " rays traced, seed " + std::to_string(o.seed));
  out.row("Sun", o.sun.text);
  // The best-plane case is tested first, so a plane that was searched for and found at 0 still
  // says so instead of "at the focus". The test against 0.0 is exact: a shift of 0.001 mm is
  // reported as a shift, although it prints as 0.00 in millimetres.
  out.row("Receiver", length(receiver.size_mm),
          unit_name + " " + receiverKindName(receiver.kind) +
              (o.best_receiver_shift ? ", shifted " + length(o.receiver_shift_mm) + " " + unit_name +
                                           " along the axis, the best plane found"
               : o.receiver_shift_mm == 0.0 ? ", at the focus"
                                          : ", shifted " + length(o.receiver_shift_mm) + " " + unit_name +
                                                " along the axis"));
  out.row("Slope error", fixed(o.slope_error_mrad, 2), "mrad");
  out.row("Specular error", fixed(o.specular_error_mrad, 2), "mrad");
  out.row("Tracking error", fixed(o.tracking_error_mrad, 2), "mrad");
  out.row("Reflectance", fixed(o.reflectance, 3));
  out.row("Intercept factor", fixed(t.intercept, 4), "± " + fixed(t.intercept_ci95, 4) + " (95 %)");
  out.row("Shading by the receiver", fixed(t.shading, 4));
  out.row("Optical efficiency", fixed(t.optical_efficiency, 4));
  out.row("Concentration, mean", fixed(t.concentration_mean, 1));
  out.row("Concentration, peak", fixed(t.concentration_peak, 1),
          "in a bin of " + length(t.peak_bin_mm) + " " + unit_name);
  // Shares and sizes are read by the same index, so both must keep one order. The label is worked
  // out from the share: 0.95 times 100, rounded to a whole number, reads "95 %".
  for (std::size_t k = 0; k < optics::kCaptureShares.size(); ++k) {
    const std::string label = "Size catching " + fixed(optics::kCaptureShares[k] * 100.0, 0) + " %";
    if (t.capture_size_mm[k]) {
      out.row(label, length(*t.capture_size_mm[k]), unit_name);
    } else {
      out.row(label, "-", "(none within reach)");
    }
  }
  // Power is absent when the trace had no length to work with, so the row says which option
  // supplies it instead of being dropped.
  if (t.power_w) {
    out.row("Power on the receiver", fixed(*t.power_w, 1), "W at " + fixed(o.dni_w_m2, 0) + " W/m²");
  } else {
    out.row("Power on the receiver", "-", "(give --length)");
  }
  // The ray count is read from the first row and stated for all of them, so the rows are expected
  // to share one count. The test for an empty table must come first, as front() needs an element.
  if (!t.slope_error_table.empty()) {
    out.row("Intercept by slope error", "", std::to_string(t.slope_error_table.front().rays) + " rays each");
    for (const optics::SlopeErrorRow& row : t.slope_error_table) {
      // The two extra spaces set these rows under the line above. The slope error is rounded to
      // whole milliradians, so 2.4 would read as 2.
      out.row("  " + fixed(row.slope_error_mrad, 0) + " mrad", fixed(row.intercept, 4), "± " + fixed(row.ci95, 4));
    }
  }
  out.row("Rays per second", fixed(t.rays_per_second, 0));
}

}  // namespace

// Builds the report from top to bottom; the order of the blocks is the order on the page. Without
// `pages` the template section and the margin and overlap rows are left out. Without `traced` the
// optics section and the advice on stiff petals are.
std::vector<std::string> reportLines(const DesignNumbers& n, const DesignOptions& options,
                                     const std::optional<PagesSummary>& pages, const optics::TraceResults* traced) {
  const Unit unit = options.unit;
  const std::string unit_name(unitName(unit));
  const std::string area_name = unit_name + "²";
  const int decimals = lengthDecimals(unit);
  auto length = [&](double mm) { return fixed(toUnit(mm, unit), decimals); };
  auto area = [&](double mm2) { return fixed(toSquareUnit(mm2, unit), areaDecimals(unit)); };
  // Chooses the wording throughout: whatever is not a trough is described as a dish.
  const bool trough = n.shape == Shape::Trough;

  Lines out;
  out.heading(trough ? "Parabolic trough" : "Parabolic dish");
  out.row("Aperture width", length(n.width_mm), unit_name);
  out.row("Focal length", length(n.focal_mm), unit_name);
  out.row("Depth", length(n.depth_mm), unit_name);
  out.row("f-ratio (F/W)", fixed(n.f_ratio, 4));
  out.row("Rim angle", fixed(n.rim_angle_deg, 3), "degrees");
  out.row("Focus to rim", length(n.focus_to_rim_mm), unit_name);
  out.row("Arc length, rim to rim", length(n.arc_length_mm), trough ? unit_name + " (width of reflector sheet)" : unit_name);
  if (trough) {
    // A trough's areas exist only once its length is known. Both are dereferenced on the strength
    // of `length_mm` alone, so whoever fills the numbers must set all three together.
    if (n.length_mm) {
      out.row("Length", length(*n.length_mm), unit_name);
      out.row("Aperture area", area(*n.aperture_area_mm2), area_name);
      out.row("Reflector area", area(*n.surface_area_mm2), area_name);
    } else {
      out.row("Length", "-", "(give --length for the areas)");
    }
  } else {
    // A dish's areas do not depend on a length, and they are read here without a test: they must
    // be set for every dish.
    out.row("Aperture area", area(*n.aperture_area_mm2), area_name);
    out.row("Reflector area", area(*n.surface_area_mm2), area_name);
  }

  const Receiver& r = n.receiver;
  out.heading("Receiver, acceptance half-angle " + fixed(n.acceptance_half_angle_mrad, 2) + " mrad");
  out.row(trough ? "Tube diameter" : "Sphere diameter", length(r.round_diameter_mm), unit_name);
  // The flat receiver has no width when rim angle and half-angle together reach 90 degrees. The
  // row then gives that reason, while the flat concentration further down is simply left out.
  if (r.flat_width_mm) {
    out.row(trough ? "Flat strip width" : "Flat disc diameter", length(*r.flat_width_mm), unit_name);
  } else {
    out.row(trough ? "Flat strip width" : "Flat disc diameter", "-", "(rim angle and half-angle reach 90 degrees)");
  }
  out.row(trough ? "Concentration, tube" : "Concentration, sphere", fixed(r.concentration_round, 2));
  if (r.concentration_flat) out.row("Concentration, flat", fixed(*r.concentration_flat, 2));
  out.row("Concentration limit", fixed(r.concentration_limit, 2));

  // Gore and stiff petals have a block each because their rows differ; a design has one form, so
  // at most one of the two is printed.
  if (n.petals && n.petals->form == PetalForm::Gore) {
    out.heading("Petals");
    out.row("Count", std::to_string(n.petals->count));
    out.row(n.petals->from_hole ? "Length, hole to rim" : "Length, vertex to rim", length(n.petals->length_mm), unit_name);
    out.row("Width at the rim", length(n.petals->max_width_mm), unit_name);
  }
  if (n.petals && n.petals->form == PetalForm::Stiff) {
    const Petals& petals = *n.petals;
    out.heading("Petals, stiff across");
    out.row("Count", std::to_string(petals.count));
    out.row(petals.from_hole ? "Length, hole to rim" : "Length, vertex to rim", length(petals.length_mm),
            unit_name + " (along the centre line)");
    out.row("Widest", length(petals.max_width_mm), unit_name);
    // The height and shift of the focal lines are dereferenced without a test, so they must be set
    // whenever the form is stiff.
    out.row("Focal lines' height", length(*petals.focal_line_height_mm), unit_name + " (above the vertex)");
    out.row("Receiver shift", length(*petals.focal_line_shift_mm), unit_name + " (puts the receiver there)");
    // The advice comes from the ray trace, not from the design's numbers, so it appears only when
    // a trace was made and looked for it.
    if (traced && traced->petal_advice) {
      const ReceiverChoice& receiver = traced->scene.receiver_choice;
      const std::string on = std::string(" 90 % on a ") + length(receiver.size_mm) + " " + unit_name + " " +
                             receiverKindName(receiver.kind) + " at its best plane";
      // An empty petal count means that no number up to the limit was enough. `on` begins with its
      // own space, so both "keep" and "keeps" join to it directly.
      out.said("Advice", traced->petal_advice->petals
                             ? std::to_string(*traced->petal_advice->petals) + " petals or more keep" + on
                             : "no number of petals up to " + std::to_string(optics::kMostPetalsTried) + " keeps" + on);
    }
  }
  // The largest flat pieces that keep every ray on the receiver, or that none do.
  auto facetAdvice = [&](const char* pieces, const std::optional<double>& widest_mm, double receiver_mm,
                         const char* receiver) {
    const std::string on = length(receiver_mm) + " " + unit_name + " " + receiver;
    // `pieces` is the plural noun of the sentence, "strips" or "tiles". An empty widest size turns
    // the sentence into "no strips keep every ray on a ...".
    out.said("Advice", widest_mm ? std::string(pieces) + " up to " + length(*widest_mm) + " " + unit_name +
                                       " keep every ray on a " + on
                                 : "no " + std::string(pieces) + " keep every ray on a " + on);
  };
  if (n.strips) {
    const Strips& strips = *n.strips;
    out.heading("Flat strips, " + length(strips.layout.width_mm) + " " + unit_name + " wide");
    out.row("Strips", std::to_string(strips.layout.count), "(the centre one and both sides)");
    if (n.length_mm) {
      out.row("Strip length", length(*n.length_mm), unit_name);
    } else {
      out.row("Strip length", "-", "(the trough's; give --length)");
    }
    out.row("Outermost strip width", length(strips.layout.outermost_width_mm), unit_name);
    out.row("Catch-all tube", length(strips.catch_all_mm), unit_name + " (every ray, pillbox " +
                                                              fixed(strips.sun_half_angle_mrad, 2) + " mrad)");
    // Advice needs a tube size to judge against, so none is given without one. The widest strip
    // may still be empty then, which facetAdvice puts into words.
    if (strips.tube_mm) facetAdvice("strips", strips.widest_for_tube_mm, *strips.tube_mm, "tube");
    // The edges as a table of two columns: x, and the distance along the curve.
    auto cells = [](const std::string& x, const std::string& arc) {
      // Spaces go in after the two of the indent, which aligns x to the right at column 16:
      // "12.50" gets nine. The second column then ends at column 36.
      std::string line = "  " + x;
      while (line.size() < 16) line.insert(2, 1, ' ');
      std::string right = arc;
      while (right.size() < 20) right.insert(right.begin(), ' ');
      return line + right;
    };
    out.line("  Strip edges, from the vertex (" + unit_name + "):");
    out.line(cells("x", "along the curve"));
    for (const StripEdge& edge : strips.layout.edges) out.line(cells(length(edge.x_mm), length(edge.arc_mm)));
  }
  if (n.tiles) {
    const Tiles& tiles = *n.tiles;
    const TileLayout& layout = tiles.layout;
    out.heading("Square tiles, " + length(layout.side_mm) + " " + unit_name + " a side, " + length(layout.gap_mm) +
                " " + unit_name + " apart");
    out.row("Tiles", std::to_string(layout.count), "(in " + std::to_string(layout.rings.size()) + " rings)");
    out.row("Fill factor", fixed(layout.fill_factor, 4), "(of the aperture, seen along the axis)");
    const std::string sun = "pillbox " + fixed(tiles.sun_half_angle_mrad, 2) + " mrad";
    // Empty when some rays miss the focal plane altogether, so that no disc of whatever size could
    // catch them.
    if (tiles.catch_all_mm) {
      out.row("Catch-all disc", length(*tiles.catch_all_mm), unit_name + " (every ray, " + sun + ")");
    } else {
      out.row("Catch-all disc", "-", "(some rays never reach the focal plane)");
    }
    if (tiles.disc_mm) facetAdvice("tiles", tiles.widest_for_disc_mm, *tiles.disc_mm, "disc");
    // The rings as a table of three columns.
    auto cells = [](const std::string& ring, const std::string& radius, const std::string& count) {
      // The same padding as in the strip table, with right edges at columns 8, 26 and 34. The
      // column titles go through this function too, so they stay over their numbers.
      std::string line = "  " + ring;
      while (line.size() < 8) line.insert(2, 1, ' ');
      std::string middle = radius;
      while (middle.size() < 18) middle.insert(middle.begin(), ' ');
      std::string right = count;
      while (right.size() < 8) right.insert(right.begin(), ' ');
      return line + middle + right;
    };
    out.line("  Rings, from the vertex (radius of the centres seen along the axis, " + unit_name + "):");
    out.line(cells("ring", "radius", "tiles"));
    // Rings are numbered from 0 at the vertex outwards, as in the JSON table.
    for (std::size_t k = 0; k < layout.rings.size(); ++k) {
      out.line(cells(std::to_string(k), length(layout.rings[k].centre_mm), std::to_string(layout.rings[k].tiles)));
    }
  }
  const std::string unit_after = " " + unit_name;
  auto size = [&](SizeMm mm) { return length(mm.width_mm) + " x " + length(mm.height_mm); };

  // What shaped the outputs, where it applies.
  Lines settings;
  const bool cut_files = anyCutFile(options);
  // Each setting is printed only when an output uses it or the user gave it; the step, for one,
  // matters to the CSV table alone.
  if (options.csv_file) settings.row("Point table step", length(options.step_mm), unit_name);
  if (pages) {
    settings.row("Margin", length(options.margin_mm), unit_name);
    settings.row("Overlap", length(options.overlap_mm), unit_name);
  }
  if (options.extent == Extent::Half && (pages || cut_files)) settings.row("Drawn", "one half", "(vertex to rim)");
  if (options.thickness_mm) settings.row("Reflector thickness", length(*options.thickness_mm), unit_name);
  if (options.rib_depth_mm) settings.row("Rib depth", length(*options.rib_depth_mm), unit_name);
  // With a cut file the kerf is stated even when it is 0, so that the reader knows the outlines
  // carry no allowance.
  if (options.kerf_mm > 0.0 || cut_files) settings.row("Kerf", length(options.kerf_mm), unit_name);
  if (options.hole_diameter_mm) settings.row("Hole diameter", length(*options.hole_diameter_mm), unit_name);
  if (cut_files) settings.row("Cut files hold", patternName(options.pattern));
  // The rows were gathered in a collector of their own, so that the heading is printed only when
  // at least one row came out of the tests above.
  std::vector<std::string> settings_lines = settings.take();
  if (!settings_lines.empty()) {
    out.heading("Settings");
    for (std::string& line : settings_lines) out.line(std::move(line));
  }

  const std::vector<CutPart> parts = cutParts(options, n);
  // Every alternative here leads to at least one row below, so the heading never stands alone. A
  // new kind of row needs its condition added here as well.
  if (n.ribs || (trough && n.length_mm) || !parts.empty() || options.stock_mm) {
    out.heading("Build list");
    if (n.ribs) {
      out.row("Ribs", std::to_string(n.ribs->count));
      out.row("Rib spacing", length(n.ribs->spacing_mm), unit_name);
      std::string positions;
      for (std::size_t i = 0; i < n.ribs->positions_mm.size(); ++i) {
        // Joins positions as in prose: one has no separator, two read "a and b", three "a, b and
        // c". The unit follows once, after the last.
        if (i > 0) positions += i + 1 == n.ribs->positions_mm.size() ? " and " : ", ";
        positions += length(n.ribs->positions_mm[i]);
      }
      out.said("Rib positions from one end", positions + unit_after);
    }
    if (trough && n.length_mm) {
      out.row("Reflector sheet", size({n.arc_length_mm, *n.length_mm}), unit_name + " (arc length x length)");
    }
    for (const CutPart& part : parts) {
      out.row(partName(part.kind) + ", overall", size(part.size), unit_name + ", cut " + std::to_string(part.count));
      // Each part is cut as two halves, so the count doubles: 3 ribs become 6 halves. The overall
      // row above still gives the whole part.
      if (part.half && options.extent == Extent::Half) {
        out.row("Half " + lowerFirst(partName(part.kind)) + ", overall", size(*part.half),
                unit_name + " (axis to rim), cut " + std::to_string(2 * part.count));
      }
    }
    if (options.stock_mm) {
      out.row("Stock", size(*options.stock_mm), unit_name);
      for (const CutPart& part : parts) {
        const StockFit fit = fitOnStock(part.size, *options.stock_mm);
        std::string verdict = fitText(fit);
        if (fit == StockFit::TooLarge) {
          verdict = "larger than the stock either way";
          // Halves are tried only when the whole part fits neither way. If the cut files already
          // hold halves, the verdict just confirms the fit; otherwise it suggests the option.
          if (part.half && fitOnStock(*part.half, *options.stock_mm) != StockFit::TooLarge) {
            verdict += options.extent == Extent::Half ? "; the half the cut files hold fits"
                                                      : ": use --half to cut it in two halves, which fit";
          } else if (part.half) {
            // Reached when the part can be halved but its half is too large as well. A part
            // without halves keeps the plain verdict.
            verdict += ", even in halves";
          }
        }
        out.said(partName(part.kind) + " on the stock", verdict);
      }
    }
  }

  if (pages) {
    out.heading("Template");
    out.line("  " + pagesSentence(*pages));
  }
  if (traced) opticsSection(out, *traced, options.unit);
  return out.take();
}

// Every line ends in a newline, the last one included.
std::string textReport(const DesignNumbers& numbers, const DesignOptions& options,
                       const std::optional<PagesSummary>& pages, const optics::TraceResults* traced) {
  std::string text;
  for (const std::string& line : reportLines(numbers, options, pages, traced)) text += line + "\n";
  return text;
}

// The top-level keys are written on every run, with null where something does not apply, so a
// reader can rely on them being there. The ordered JSON type keeps them in the order of
// assignment. Numbers are full doubles in the output unit; none of the text report's rounding is
// used.
std::string jsonReport(const DesignNumbers& n, const DesignOptions& options, const std::optional<PagesSummary>& pages,
                       const optics::TraceResults* traced) {
  using Json = nlohmann::ordered_json;
  const Unit unit = options.unit;
  auto length = [&](double mm) { return Json(toUnit(mm, unit)); };
  auto optionalLength = [&](const std::optional<double>& mm) { return mm ? length(*mm) : Json(nullptr); };
  auto optionalArea = [&](const std::optional<double>& mm2) {
    return mm2 ? Json(toSquareUnit(*mm2, unit)) : Json(nullptr);
  };
  auto optionalNumber = [](const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); };

  Json json;
  json["shape"] = n.shape == Shape::Trough ? "trough" : "dish";
  json["unit"] = std::string(unitName(unit));
  json["width"] = length(n.width_mm);
  json["focal_length"] = length(n.focal_mm);
  json["depth"] = length(n.depth_mm);
  json["f_ratio"] = n.f_ratio;
  json["rim_angle_deg"] = n.rim_angle_deg;
  json["focus_to_rim"] = length(n.focus_to_rim_mm);
  json["arc_length"] = length(n.arc_length_mm);
  json["length"] = optionalLength(n.length_mm);
  json["aperture_area"] = optionalArea(n.aperture_area_mm2);
  json["surface_area"] = optionalArea(n.surface_area_mm2);
  json["acceptance_half_angle_mrad"] = n.acceptance_half_angle_mrad;
  const Receiver& r = n.receiver;
  // A braced list of pairs that each start with a string becomes a JSON object. A lone value must
  // go in parentheses instead: Json{nullptr} would be an array holding null.
  json["receiver"] = Json{
      {"round_diameter", length(r.round_diameter_mm)},
      {"flat_width", optionalLength(r.flat_width_mm)},
      {"concentration_round", r.concentration_round},
      {"concentration_flat", optionalNumber(r.concentration_flat)},
      {"concentration_limit", r.concentration_limit},
  };
  // Covers both petal forms without naming the form; stiff petals are described again under
  // "facets".
  json["petals"] = n.petals ? Json{{"count", n.petals->count},
                                   {"length", length(n.petals->length_mm)},
                                   {"max_width", length(n.petals->max_width_mm)}}
                            : Json(nullptr);
  const auto sheetSet = [](const SheetSetSummary& set) {
    return Json{{"rows", set.rows}, {"columns", set.columns}, {"sheets", set.sheets}};
  };
  auto size = [&](SizeMm mm) { return Json{{"width", length(mm.width_mm)}, {"height", length(mm.height_mm)}}; };
  // Unlike the text report, this gives the settings whether or not an output made use of them.
  json["settings"] = Json{
      {"step", length(options.step_mm)},
      {"margin", length(options.margin_mm)},
      {"overlap", length(options.overlap_mm)},
      {"half", options.extent == Extent::Half},
      {"thickness", optionalLength(options.thickness_mm)},
      {"rib_depth", optionalLength(options.rib_depth_mm)},
      {"kerf", length(options.kerf_mm)},
      {"hole_diameter", optionalLength(options.hole_diameter_mm)},
      {"pattern", patternName(options.pattern)},
      {"stock", options.stock_mm ? size(*options.stock_mm) : Json(nullptr)},
  };
  if (n.ribs) {
    // Started as an array so that an empty list comes out as [] rather than null; the parts and
    // the tables below do the same.
    Json positions = Json::array();
    for (const double position_mm : n.ribs->positions_mm) positions.push_back(length(position_mm));
    json["ribs"] = Json{{"count", n.ribs->count}, {"spacing", length(n.ribs->spacing_mm)}, {"positions", positions}};
  } else {
    json["ribs"] = nullptr;
  }
  json["reflector_sheet"] = n.shape == Shape::Trough && n.length_mm
                                ? Json{{"width", length(n.arc_length_mm)}, {"length", length(*n.length_mm)}}
                                : Json(nullptr);
  Json parts = Json::array();
  for (const CutPart& part : cutParts(options, n)) {
    // The return type is deduced, so each return has to build a Json. Without a stock size the
    // answer is null, which is not the same as "too_large". The words are identifiers, kept apart
    // from the text report's phrases.
    auto fit = [&](SizeMm mm) {
      if (!options.stock_mm) return Json(nullptr);
      switch (fitOnStock(mm, *options.stock_mm)) {
        case StockFit::Fits: return Json("fits");
        case StockFit::FitsTurned: return Json("fits_turned");
        case StockFit::TooLarge: break;
      }
      return Json("too_large");
    };
    Json entry{{"part", lowerFirst(partName(part.kind))}, {"count", part.count}, {"width", length(part.size.width_mm)},
               {"height", length(part.size.height_mm)}, {"on_stock", fit(part.size)}};
    // Given whenever the part can be halved, even if the drawing is whole. The count above is that
    // of whole parts and is not doubled here.
    entry["half"] = part.half ? Json{{"width", length(part.half->width_mm)},
                                     {"height", length(part.half->height_mm)},
                                     {"on_stock", fit(*part.half)}}
                              : Json(nullptr);
    parts.push_back(entry);
  }
  json["cut_parts"] = parts;
  // "rows" and "columns" repeat the template's own figures, which also stand under "template"; the
  // petal sheets have theirs under "petals".
  json["pages"] = pages ? Json{{"paper", pages->paper},
                               {"count", pages->count},
                               {"rows", pages->template_sheets.rows},
                               {"columns", pages->template_sheets.columns},
                               {"template", sheetSet(pages->template_sheets)},
                               {"petals", pages->petal_sheets ? sheetSet(*pages->petal_sheets) : Json(nullptr)}}
                        : Json(nullptr);
  // Setting null first fixes the key's place in the output. Strips, tiles and stiff petals each
  // replace the whole value, using the same eight keys, so a key added to one belongs in all
  // three.
  json["facets"] = nullptr;
  if (n.strips) {
    Json table = Json::array();
    for (const StripEdge& edge : n.strips->layout.edges) {
      table.push_back(Json{{"x", length(edge.x_mm)}, {"arc_length", length(edge.arc_mm)}});
    }
    // Strips have no gap between them, so "gap" is null and the fill factor is written as 1
    // instead of being read from the layout.
    json["facets"] = Json{
        {"kind", "strip"},
        {"size", length(n.strips->layout.width_mm)},
        {"gap", nullptr},
        {"count", n.strips->layout.count},
        {"fill_factor", 1.0},
        {"catch_all_size", length(n.strips->catch_all_mm)},
        {"focal_line_height", nullptr},
        {"table", table},
    };
  }
  if (n.tiles) {
    const TileLayout& layout = n.tiles->layout;
    Json table = Json::array();
    for (std::size_t k = 0; k < layout.rings.size(); ++k) {
      table.push_back(Json{{"ring", k}, {"radius", length(layout.rings[k].centre_mm)}, {"tiles", layout.rings[k].tiles}});
    }
    json["facets"] = Json{
        {"kind", "tile"},
        {"size", length(layout.side_mm)},
        {"gap", length(layout.gap_mm)},
        {"count", layout.count},
        {"fill_factor", layout.fill_factor},
        {"catch_all_size", optionalLength(n.tiles->catch_all_mm)},
        {"focal_line_height", nullptr},
        {"table", table},
    };
  }
  // Gore petals are left out, as they are not flat-facet pieces with focal lines; "facets" stays
  // null for them. The focal line height must be set for the stiff form.
  if (n.petals && n.petals->form == PetalForm::Stiff) {
    json["facets"] = Json{
        {"kind", "petals"},
        {"size", nullptr},
        {"gap", nullptr},
        {"count", n.petals->count},
        {"fill_factor", 1.0},
        {"catch_all_size", nullptr},
        {"focal_line_height", length(*n.petals->focal_line_height_mm)},
        {"table", nullptr},
    };
  }
  json["optics"] = nullptr;
  if (traced) {
    const optics::TraceResults& t = *traced;
    const TraceOptions& o = t.scene.options;
    Json table = Json::array();
    for (const optics::SlopeErrorRow& row : t.slope_error_table) {
      table.push_back(Json{{"slope_error_mrad", row.slope_error_mrad},
                           {"intercept_factor", row.intercept},
                           {"intercept_ci95", row.ci95}});
    }
    // The capture sizes are read by position under the fixed keys 90, 95 and 99, while the text
    // report derives its labels from the shares. If the shares or their order change, these keys
    // must be changed by hand.
    json["optics"] = Json{
        {"rays", o.rays},
        {"seed", o.seed},
        {"sun", o.sun.text},
        {"receiver",
         Json{{"kind", receiverKindName(t.scene.receiver_choice.kind)},
              {"size", length(t.scene.receiver_choice.size_mm)},
              {"shift", length(o.receiver_shift_mm)}}},
        {"slope_error_mrad", o.slope_error_mrad},
        {"specular_error_mrad", o.specular_error_mrad},
        {"tracking_error_mrad", o.tracking_error_mrad},
        {"reflectance", o.reflectance},
        {"intercept_factor", t.intercept},
        {"intercept_ci95", t.intercept_ci95},
        {"shading", t.shading},
        {"optical_efficiency", t.optical_efficiency},
        {"concentration_mean", t.concentration_mean},
        {"concentration_peak", t.concentration_peak},
        {"peak_bin", length(t.peak_bin_mm)},
        {"capture_size",
         Json{{"90", optionalLength(t.capture_size_mm[0])},
              {"95", optionalLength(t.capture_size_mm[1])},
              {"99", optionalLength(t.capture_size_mm[2])}}},
        {"power_w", optionalNumber(t.power_w)},
        {"slope_error_table", table},
        {"rays_per_second", t.rays_per_second},
    };
  }
  // Indents by two spaces. dump() throws on a string that is not valid UTF-8, so names passed
  // through, such as the paper's and the sun's, must be valid UTF-8.
  return json.dump(2) + "\n";
}

}  // namespace velquarin::design
