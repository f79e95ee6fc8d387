// A small writer of ASCII DXF R12 (AC1009), the plainest version, which CAD
// and CAM programs generally open. A file is a run of sections; the writer
// keeps the group codes (a code and a value, one line each) and the number
// format to itself, and gives each part of a file one call:
//
//   DxfWriter dxf(Unit::Millimetre);
//   dxf.header(extent);                    // HEADER: version, extent, units
//   dxf.tables({{"CUT", 7}});              // TABLES: line type and layers
//   dxf.beginEntities();                   // ENTITIES:
//   dxf.polyline("CUT", vertices, closure);
//   dxf.endEntities();
//   std::string bytes = std::move(dxf).finish();
//
// Coordinates are given in millimetres and written in the writer's unit, in
// plain decimal to a ten-thousandth of a millimetre or finer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "design/model/path.h"
#include "design/model/units.h"

namespace velquarin::design {

struct DxfLayer {
  std::string name;  // letters, digits, '-' and '_'
  int colour = 7;    // AutoCAD's colour number: 7 black on white (white on black), 5 blue
};

// The drawing's extent, lowest and highest corner, in millimetres.
struct DxfExtent {
  PointMm low{};
  PointMm high{};
};

class DxfWriter {
 public:
  explicit DxfWriter(Unit unit);

  // The HEADER section: the version, the insertion base (the origin), the
  // extent and the drawing unit.
  void header(const DxfExtent& extent);
  // The TABLES section: the continuous line type, layer 0 (every drawing's
  // own; some readers look for it) and then `layers`, all continuous.
  void tables(const std::vector<DxfLayer>& layers);
  void beginEntities();
  // One POLYLINE on `layer` through `vertices`, closed back to the first or open.
  void polyline(std::string_view layer, const std::vector<PointMm>& vertices, PathClosure closure);
  void endEntities();
  // The whole file, ended.
  std::string finish() &&;

 private:
  void group(int code, std::string_view value);
  void group(int code, int value);
  // A point's x under `code`, y under code + 10 and z (0) under code + 20.
  void point(int code, PointMm p);
  void beginSection(std::string_view name);
  void endSection();
  void beginTable(std::string_view name, int entries);
  void endTable();
  std::string coordinate(double mm) const;

  Unit unit_ = Unit::Millimetre;
  double mm_per_unit_ = 1.0;
  int decimals_ = 4;
  std::string out_;
};

}  // namespace velquarin::design
