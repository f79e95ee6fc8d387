// How a full-size drawing is tiled over sheets of paper, and where each
// sheet's own furniture goes. Pure arithmetic, in millimetres.
//
// Every sheet prints only inside its margins (its printable area). Neighbours
// share a strip `overlap` wide that both print, so the sheets can be lined up
// on the registration marks in it and taped. Sheets are named by row letter
// from the top and column number from the left: "A1" is the top-left one.
#pragma once

#include <string>
#include <vector>

#include "design/model/paper.h"
#include "design/model/path.h"
#include "result.h"

namespace velquarin::design {

enum class SheetOrientation { Portrait, Landscape };

inline constexpr int kMostSheetsAlong = 1'000'000'000;

struct SheetSettings {
  Paper paper{"A4", 210.0, 297.0};
  double margin_mm = 10.0;
  double overlap_mm = 10.0;
};

// A rectangle in the drawing's frame (y up) or on a sheet (y down); `top` is
// the larger y in the first and the smaller in the second.
struct RectMm {
  double left_mm = 0.0;
  double top_mm = 0.0;
  double right_mm = 0.0;
  double bottom_mm = 0.0;
  double widthMm() const { return right_mm - left_mm; }
};

struct SheetGrid {
  SheetOrientation orientation = SheetOrientation::Portrait;
  int rows = 1;
  int columns = 1;
  double sheet_width_mm = 0.0;  // the paper as it lies in this orientation
  double sheet_height_mm = 0.0;
  long long count() const { return static_cast<long long>(rows) * columns; }
};

// Paper smaller than twice the margin plus the overlap plus 50 mm has no room
// to draw on, and one whose printable area is shorter than the calibration bar
// either way cannot show it; a negative margin or overlap means nothing.
Status checkSheetSettings(const SheetSettings& settings, double bar_length_mm);

// The orientation and grid that cover a drawing this size with the fewest
// sheets (portrait when both need as many). Settings must have passed the
// check. Past kMostSheetsAlong either way the count stops growing: such a
// drawing is refused for its sheets long before.
SheetGrid chooseSheetGrid(double drawing_width_mm, double drawing_height_mm, const SheetSettings& settings);

// The fewest sheets a connected line can cross when it spans `across_mm` one
// way and `along_mm` the other, in either orientation: each sheet shows at
// most the longer side of its printable area of the line's extent either way.
// Settings must have passed the check.
double leastSheetsSpanned(double across_mm, double along_mm, const SheetSettings& settings);

struct SheetTiling {
  SheetSettings settings{};
  SheetGrid grid{};
  RectMm covered{};  // the part of the drawing's frame (y up) the sheets show, centred on the drawing
  double step_x_mm = 0.0;  // from one column to the next: the printable width less the overlap
  double step_y_mm = 0.0;
};

// `extent` is in the drawing's frame (y up).
SheetTiling tileDrawing(const RectMm& extent, const SheetSettings& settings);

// The part of the drawing's frame (y up) that the printable area of sheet (row, column) shows.
RectMm sheetWindow(const SheetTiling& tiling, int row, int column);

// "A1", "B3", … "Z9", "AA10": rows past Z go on as spreadsheet columns do.
std::string sheetLabel(int row, int column);

// The registration marks sheet (row, column) prints, in the drawing's frame:
// two in the middle of each strip it shares with a neighbour, at the same
// places on both sheets.
std::vector<PointMm> registrationMarks(const SheetTiling& tiling, int row, int column);

// Where a sheet's own marks go, on the sheet (origin top-left, y down): its
// name, the small map of the grid, and the calibration bar with its label,
// all inside the printable area and clear of the strips shared with neighbours.
enum class BarDirection { Across, Upright };

struct SheetFurniture {
  PointMm label_baseline{};
  RectMm map{};           // the whole grid, one cell per sheet
  RectMm bar{};           // the filled calibration bar
  BarDirection bar_direction = BarDirection::Across;
  PointMm bar_caption{};  // where its caption's baseline starts; upright captions read bottom to top
};

inline constexpr double kBarThicknessMm = 3.0;
inline constexpr double kLabelSizeMm = 7.0;   // the sheet's name
inline constexpr double kCaptionSizeMm = 2.5;

// The corner of the sheet's own area the furniture is gathered in.
enum class FurnitureCorner { BottomLeft, BottomRight, TopRight, TopLeft };

SheetFurniture placeFurniture(const SheetTiling& tiling, int row, int column, double bar_length_mm,
                              FurnitureCorner corner = FurnitureCorner::BottomLeft);

// The furniture laid out in the bottom-left corner of the sheet's own area
// with its bar as asked (placeFurniture picks across when it fits), and the
// same moved by an offset on the sheet.
SheetFurniture layOutFurniture(const SheetTiling& tiling, int row, int column, double bar_length_mm,
                               BarDirection direction);
SheetFurniture movedFurniture(SheetFurniture furniture, double dx_mm, double dy_mm);

// The part of sheet (row, column)'s printable area (sheet coordinates) that
// no neighbour shares, and the part that the furniture may take: the own
// area, or the whole printable area when the bar fits in the own area
// neither way.
RectMm ownArea(const SheetTiling& tiling, int row, int column);
RectMm furnitureArea(const SheetTiling& tiling, int row, int column, double bar_length_mm);

// Whether the straight line from `from` to `to` passes through the rectangle
// (in the drawing's frame, y up), edges included.
bool segmentMeetsRect(const PointMm& from, const PointMm& to, const RectMm& rect);

// Straight stretches of line asked about many rectangles: whether any of
// them meets one, the same answer as segmentMeetsRect for each, but the
// short stretches are sorted by their lowest point, so that a rectangle
// looks only at those that start within its height; the long ones (and any
// far out or not a number) it looks at every time.
class StretchesByHeight {
 public:
  struct Stretch {
    PointMm from{};
    PointMm to{};
  };
  explicit StretchesByHeight(const std::vector<Stretch>& stretches);
  bool anyMeets(const RectMm& rect) const;

 private:
  struct Sorted {
    Stretch stretch{};
    double low_mm = 0.0;
  };
  std::vector<Sorted> sorted_;  // by low_mm
  std::vector<Stretch> others_;
};

// The sheets, as row-major indices (row × columns + column) in order, whose
// printable area a run of straight lines passes through. Past `most` sheets
// the search stops: `complete` is false and the count is only a lower bound.
struct SheetsCrossed {
  std::vector<long long> indices;
  bool complete = true;
};
SheetsCrossed sheetsCrossed(const SheetTiling& tiling, const std::vector<std::vector<PointMm>>& polylines,
                            long long most);

// The rectangle (sheet coordinates) the name, map, bar and caption take together.
RectMm furnitureBounds(const SheetFurniture& furniture, double caption_length_mm);

}  // namespace velquarin::design
