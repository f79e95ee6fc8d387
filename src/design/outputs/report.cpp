#include "design/outputs/report.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace velquarin::design {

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

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

class Lines {
 public:
  void heading(const std::string& text) { text_ += text + "\n"; }
  void row(const std::string& label, const std::string& value, const std::string& after = "") {
    std::string line = "  " + label;
    // Labels in a column of their own; values right-aligned in the next.
    while (line.size() < 30) line += ' ';
    std::string padded = value;
    while (padded.size() < 14) padded.insert(padded.begin(), ' ');
    line += padded;
    if (!after.empty()) line += " " + after;
    text_ += line + "\n";
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

std::string textReport(const DesignNumbers& n, Unit unit, const std::optional<PagesSummary>& pages) {
  const std::string unit_name(unitName(unit));
  const std::string area_name = unit_name + "²";
  const int decimals = lengthDecimals(unit);
  auto length = [&](double mm) { return fixed(toUnit(mm, unit), decimals); };
  auto area = [&](double mm2) { return fixed(toSquareUnit(mm2, unit), areaDecimals(unit)); };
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
    if (n.length_mm) {
      out.row("Length", length(*n.length_mm), unit_name);
      out.row("Aperture area", area(*n.aperture_area_mm2), area_name);
      out.row("Reflector area", area(*n.surface_area_mm2), area_name);
    } else {
      out.row("Length", "-", "(give --length for the areas)");
    }
  } else {
    out.row("Aperture area", area(*n.aperture_area_mm2), area_name);
    out.row("Reflector area", area(*n.surface_area_mm2), area_name);
  }

  const Receiver& r = n.receiver;
  out.heading("Receiver, acceptance half-angle " + fixed(n.acceptance_half_angle_mrad, 2) + " mrad");
  out.row(trough ? "Tube diameter" : "Sphere diameter", length(r.round_diameter_mm), unit_name);
  if (r.flat_width_mm) {
    out.row(trough ? "Flat strip width" : "Flat disc diameter", length(*r.flat_width_mm), unit_name);
  } else {
    out.row(trough ? "Flat strip width" : "Flat disc diameter", "-", "(rim angle and half-angle reach 90 degrees)");
  }
  out.row(trough ? "Concentration, tube" : "Concentration, sphere", fixed(r.concentration_round, 2));
  if (r.concentration_flat) out.row("Concentration, flat", fixed(*r.concentration_flat, 2));
  out.row("Concentration limit", fixed(r.concentration_limit, 2));

  if (n.petals) {
    out.heading("Petals");
    out.row("Count", std::to_string(n.petals->count));
    out.row("Length, vertex to rim", length(n.petals->length_mm), unit_name);
    out.row("Width at the rim", length(n.petals->max_width_mm), unit_name);
  }
  if (pages) {
    out.heading("Template");
    const auto grid = [](int rows, int columns) {
      return std::to_string(rows) + (rows == 1 ? " row x " : " rows x ") + std::to_string(columns) +
             (columns == 1 ? " column" : " columns");
    };
    out.row("Sheets", std::to_string(pages->count),
            "of " + pages->paper + ", " + grid(pages->rows, pages->columns) +
                (pages->petal_count > 0 ? "; " + std::to_string(pages->petal_count) + " of them the petal's, " +
                                              grid(pages->petal_rows, pages->petal_columns)
                                        : std::string()));
  }
  return out.take();
}

std::string jsonReport(const DesignNumbers& n, Unit unit, const std::optional<PagesSummary>& pages) {
  using Json = nlohmann::ordered_json;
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
  json["receiver"] = Json{
      {"round_diameter", length(r.round_diameter_mm)},
      {"flat_width", optionalLength(r.flat_width_mm)},
      {"concentration_round", r.concentration_round},
      {"concentration_flat", optionalNumber(r.concentration_flat)},
      {"concentration_limit", r.concentration_limit},
  };
  json["petals"] = n.petals ? Json{{"count", n.petals->count},
                                   {"length", length(n.petals->length_mm)},
                                   {"max_width", length(n.petals->max_width_mm)}}
                            : Json(nullptr);
  json["pages"] = pages ? Json{{"paper", pages->paper},
                               {"count", pages->count},
                               {"rows", pages->rows},
                               {"columns", pages->columns}}
                        : Json(nullptr);
  return json.dump(2) + "\n";
}

}  // namespace velquarin::design
