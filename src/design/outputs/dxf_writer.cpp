/*
 * Builds a DXF file as one growing string of code and value lines. The calls must come in file
 * order (header, tables, beginEntities, the polylines, endEntities, finish), since each appends at
 * once and nothing checks or reorders them. Everything passes through group, and each coordinate
 * through coordinate, which alone turns millimetres into the writer's unit.
 */
#include "design/outputs/dxf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velquarin::design {
namespace {

// AutoCAD's drawing-units codes.
int insunitsCode(Unit unit) {
  switch (unit) {
    case Unit::Inch: return 1;
    case Unit::Foot: return 2;
    case Unit::Millimetre: return 4;
    case Unit::Centimetre: return 5;
    case Unit::Metre: return 6;
  }
  // In $INSUNITS, 0 means no unit.
  return 0;
}

}  // namespace

// Enough decimals for a last place of 1e-4 mm or finer: millimetres give log10(10000) = 4, inches
// log10(254000) = 5.4, rounded up to 6. The 1e-9 keeps a whole logarithm with a rounding error
// from gaining a place. mm_per_unit_ must stay declared before decimals_, which is worked out from
// it.
DxfWriter::DxfWriter(Unit unit)
    : unit_(unit),
      mm_per_unit_(mmPerUnit(unit)),
      decimals_(std::max(1, static_cast<int>(std::ceil(std::log10(mm_per_unit_ / 1e-4) - 1e-9)))) {}

void DxfWriter::header(const DxfExtent& extent) {
  beginSection("HEADER");
  group(9, "$ACADVER");
  group(1, "AC1009");
  group(9, "$INSBASE");
  point(10, {});
  group(9, "$EXTMIN");
  point(10, extent.low);
  group(9, "$EXTMAX");
  point(10, extent.high);
  // Not an R12 variable, but read by the programs that take R12 files and
  // know drawing units; the others pass over it.
  group(9, "$INSUNITS");
  group(70, insunitsCode(unit_));
  endSection();
}

void DxfWriter::tables(const std::vector<DxfLayer>& layers) {
  beginSection("TABLES");
  beginTable("LTYPE", 1);
  group(0, "LTYPE");
  group(2, "CONTINUOUS");
  group(70, 0);
  group(3, "Solid line");
  group(72, 65);
  group(73, 0);
  group(40, "0.0");
  endTable();
  // Layer 0 is counted in the table's entries, so one layer passed in makes two.
  std::vector<DxfLayer> all{{"0", 7}};
  all.insert(all.end(), layers.begin(), layers.end());
  beginTable("LAYER", static_cast<int>(all.size()));
  for (const DxfLayer& layer : all) {
    group(0, "LAYER");
    group(2, layer.name);
    group(70, 0);
    group(62, layer.colour);
    group(6, "CONTINUOUS");
  }
  endTable();
  endSection();
}

void DxfWriter::beginEntities() { beginSection("ENTITIES"); }

void DxfWriter::polyline(std::string_view layer, const std::vector<PointMm>& vertices, PathClosure closure) {
  group(0, "POLYLINE");
  group(8, layer);
  group(66, 1);  // vertices follow
  // A placeholder point that POLYLINE requires; the outline's own points are in the VERTEX
  // records.
  point(10, {});
  group(70, closure == PathClosure::Closed ? 1 : 0);
  for (const PointMm p : vertices) {
    group(0, "VERTEX");
    group(8, layer);
    point(10, p);
  }
  // Ends the run of vertices that code 66 announced.
  group(0, "SEQEND");
  group(8, layer);
}

void DxfWriter::endEntities() { endSection(); }

// Moves the text out instead of copying it, so the writer is spent afterwards.
std::string DxfWriter::finish() && {
  group(0, "EOF");
  return std::move(out_);
}

// The code right-aligned in three columns, as AutoCAD writes it.
void DxfWriter::group(int code, std::string_view value) {
  const std::string digits = std::to_string(code);
  // The test comes before the subtraction because an unsigned 3 - size would wrap round for a code
  // of four digits.
  out_.append(digits.size() < 3 ? 3 - digits.size() : 0, ' ');
  out_ += digits;
  out_ += '\n';
  out_ += value;
  out_ += '\n';
}

void DxfWriter::group(int code, int value) { group(code, std::to_string(value)); }

void DxfWriter::point(int code, PointMm p) {
  group(code, coordinate(p.x_mm));
  group(code + 10, coordinate(p.y_mm));
  group(code + 20, "0");
}

void DxfWriter::beginSection(std::string_view name) {
  group(0, "SECTION");
  group(2, name);
}

void DxfWriter::endSection() { group(0, "ENDSEC"); }

void DxfWriter::beginTable(std::string_view name, int entries) {
  group(0, "TABLE");
  group(2, name);
  group(70, entries);
}

void DxfWriter::endTable() { group(0, "ENDTAB"); }

// Trailing zeros dropped, and "-0" written as 0.
std::string DxfWriter::coordinate(double mm) const {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, mm / mm_per_unit_, std::chars_format::fixed, decimals_);
  if (error != std::errc{}) return "0";
  const char* last = end;
  if (std::find(static_cast<const char*>(buffer), last, '.') != last) {
    while (last[-1] == '0') --last;
    // Takes the point when no decimals are left: 2.5000 becomes 2.5 and 100.0000 becomes 100. The
    // search for a point above protects the zeros of a whole number.
    if (last[-1] == '.') --last;
  }
  const std::string_view digits(buffer, static_cast<std::size_t>(last - buffer));
  // A tiny negative such as -0.00001 mm rounds to -0.0000 and is trimmed to -0.
  return std::string(digits == "-0" ? "0" : digits);
}

}  // namespace velquarin::design
