// The DXF writer's own promises: coordinates to a ten-thousandth of a
// millimetre in every unit, the layers it is given in its table, and each
// polyline's vertices as written. (The files as a whole are read back with
// ezdxf by tests/cut_files/read_back.py.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/outputs/dxf_writer.h"

using namespace velquarin::design;

namespace {

// The values under one group code, in order.
std::vector<std::string> valuesOf(const std::string& dxf, int code) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < dxf.size()) {
    const std::size_t end = dxf.find('\n', at);
    lines.push_back(dxf.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> values;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (std::stoi(lines[i]) == code) values.push_back(lines[i + 1]);
  }
  return values;
}

std::string onePolyline(Unit unit, std::vector<PointMm> vertices) {
  DxfWriter dxf(unit);
  dxf.header({{0, 0}, {1, 1}});
  dxf.tables({{"CUT", 7}});
  dxf.beginEntities();
  dxf.polyline("CUT", vertices, PathClosure::Open);
  dxf.endEntities();
  return std::move(dxf).finish();
}

TEST(DxfWriter, CoordinatesToATenThousandthOfAMillimetreInEveryUnit) {
  struct Case {
    Unit unit;
    double mm;
    const char* written;
  };
  const Case cases[] = {
      {Unit::Millimetre, -602.12132034, "-602.1213"},
      {Unit::Millimetre, 1.00006, "1.0001"},
      {Unit::Millimetre, 1.5, "1.5"},
      {Unit::Millimetre, 2000, "2000"},
      {Unit::Millimetre, -0.00004, "0"},
      {Unit::Centimetre, 12.34567, "1.23457"},
      {Unit::Metre, 1234.56789, "1.2345679"},
      {Unit::Inch, 25.4 * 1.23456789, "1.234568"},
      {Unit::Foot, 304.8 * 2.5, "2.5"},
      {Unit::Foot, 304.8 * 0.123456789, "0.1234568"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string dxf = onePolyline(c.unit, {{c.mm, 0}});
    // The polyline's own 10 comes first; the vertex's after it.
    const std::vector<std::string> xs = valuesOf(dxf.substr(dxf.find("VERTEX\n") + 7), 10);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_EQ(xs[0], c.written);
  }
}

TEST(DxfWriter, SectionsLayersAndVertices) {
  DxfWriter dxf(Unit::Millimetre);
  dxf.header({{-1, -2}, {3, 4}});
  dxf.tables({{"CUT", 7}, {"SHEET-1", 5}});
  dxf.beginEntities();
  dxf.polyline("CUT", {{0, 0}, {10, 0}, {10, 5}}, PathClosure::Closed);
  dxf.polyline("SHEET-1", {{0, 0}, {1, 1}}, PathClosure::Open);
  dxf.endEntities();
  const std::string bytes = std::move(dxf).finish();
  EXPECT_EQ(valuesOf(bytes, 0),
            (std::vector<std::string>{"SECTION", "ENDSEC", "SECTION", "TABLE", "LTYPE", "ENDTAB", "TABLE", "LAYER",
                                      "LAYER", "LAYER", "ENDTAB", "ENDSEC", "SECTION", "POLYLINE", "VERTEX", "VERTEX",
                                      "VERTEX", "SEQEND", "POLYLINE", "VERTEX", "VERTEX", "SEQEND", "ENDSEC", "EOF"}));
  EXPECT_EQ(valuesOf(bytes, 2),
            (std::vector<std::string>{"HEADER", "TABLES", "LTYPE", "CONTINUOUS", "LAYER", "0", "CUT", "SHEET-1",
                                      "ENTITIES"}));
  // Layer colours, and the entities' layers: the polyline, its vertices, its end.
  EXPECT_EQ(valuesOf(bytes, 62), (std::vector<std::string>{"7", "7", "5"}));
  EXPECT_EQ(valuesOf(bytes, 8), (std::vector<std::string>{"CUT", "CUT", "CUT", "CUT", "CUT", "SHEET-1", "SHEET-1",
                                                           "SHEET-1", "SHEET-1"}));
  // Counts and flags: the line types, the layers, closed, open; units mm.
  EXPECT_EQ(valuesOf(bytes, 70), (std::vector<std::string>{"4", "1", "0", "3", "0", "0", "0", "1", "0"}));
  EXPECT_EQ(valuesOf(bytes, 20), (std::vector<std::string>{"0", "-2", "4", "0", "0", "0", "5", "0", "0", "1"}));
}

}  // namespace
