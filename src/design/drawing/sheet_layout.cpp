/*
 * Spreads a drawing over a grid of overlapping paper sheets and places the label, map and
 * calibration bar on each. Settings go through checkSheetSettings first, since the later
 * arithmetic divides by the printable length less the overlap. tileDrawing then fixes the grid,
 * the steps and the covered rectangle, and sheetWindow, registrationMarks and sheetsCrossed work
 * from that tiling. Two frames are in use: windows and marks are in the drawing's frame with y up,
 * while own areas and furniture are in the sheet's frame with y down from its top edge, so a
 * RectMm has top above bottom in number only in the first.
 */
#include "design/drawing/sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_set>
#include <utility>

namespace velquarin::design {

namespace {

constexpr double kRoomMm = 50.0;   // the least a sheet must have to draw on, besides margins and overlap
constexpr double kInsetMm = 2.0;   // between the furniture and the edge of the area it sits in
// The box the map must fit in; layOutFurniture scales its cells to stay within both limits, so the
// map usually fills just one of them.
constexpr double kMapWidthMm = 36.0;
constexpr double kMapHeightMm = 14.0;

// With %g the number has at most six significant digits and turns to an exponent when large, so
// the text fits the buffer for every double.
std::string millimetres(double value_mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%g mm", value_mm);
  return text;
}

// Sheets along one direction: n sheets of printable length p cover n·p − (n−1)·overlap.
int sheetsAlong(double length_mm, double printable_mm, double overlap_mm) {
  // Without the tolerance, a length that is a hair over a whole number of sheets through rounding
  // would cost an extra, almost empty one. It grows with the length, as rounding does.
  const double tolerance_mm = 1e-9 * std::max(1.0, length_mm);
  if (length_mm <= printable_mm + tolerance_mm) return 1;
  // Solves n·p − (n−1)·overlap ≥ length for n. With 190 mm printable and 10 mm overlap, 500 mm
  // gives 490 / 180 = 2.72, so 3 sheets, which cover 550 mm. The printable length must exceed the
  // overlap.
  const double sheets = std::ceil((length_mm - overlap_mm - tolerance_mm) / (printable_mm - overlap_mm));
  // The comparison is made in double, before the cast, because converting a value too large for
  // int is undefined. A result equal to the cap can therefore stand for a longer drawing than the
  // sheets cover.
  return sheets < kMostSheetsAlong ? static_cast<int>(sheets) : kMostSheetsAlong;
}

// Landscape swaps the paper's sides; the columns and rows are then counted independently, each
// from its own printable length.
SheetGrid gridFor(SheetOrientation orientation, double width_mm, double height_mm, const SheetSettings& settings) {
  SheetGrid grid;
  grid.orientation = orientation;
  const bool portrait = orientation == SheetOrientation::Portrait;
  grid.sheet_width_mm = portrait ? settings.paper.width_mm : settings.paper.height_mm;
  grid.sheet_height_mm = portrait ? settings.paper.height_mm : settings.paper.width_mm;
  const double margins_mm = 2.0 * settings.margin_mm;
  grid.columns = sheetsAlong(width_mm, grid.sheet_width_mm - margins_mm, settings.overlap_mm);
  grid.rows = sheetsAlong(height_mm, grid.sheet_height_mm - margins_mm, settings.overlap_mm);
  return grid;
}

RectMm printableArea(const SheetTiling& tiling) {
  const double margin_mm = tiling.settings.margin_mm;
  return {margin_mm, margin_mm, tiling.grid.sheet_width_mm - margin_mm, tiling.grid.sheet_height_mm - margin_mm};
}

}  // namespace

// The part of the sheet's printable area that no neighbour repeats, in the sheet's frame (y down).
// A strip is taken off only where there is a neighbour: 210 mm wide with 10 mm margins and
// overlap, a middle column keeps 20 to 190, the first of several 10 to 190.
RectMm ownArea(const SheetTiling& tiling, int row, int column) {
  const SheetSettings& settings = tiling.settings;
  const double overlap_mm = settings.overlap_mm;
  RectMm area;
  area.left_mm = settings.margin_mm + (column > 0 ? overlap_mm : 0.0);
  area.right_mm = tiling.grid.sheet_width_mm - settings.margin_mm - (column + 1 < tiling.grid.columns ? overlap_mm : 0.0);
  area.top_mm = settings.margin_mm + (row > 0 ? overlap_mm : 0.0);
  area.bottom_mm = tiling.grid.sheet_height_mm - settings.margin_mm - (row + 1 < tiling.grid.rows ? overlap_mm : 0.0);
  return area;
}

// Gives the sheet's own area if the bar fits there either across or upright, insets included, and
// the whole printable area if it fits neither way. placeFurniture and layOutFurniture must both
// take their area from here, or the direction chosen would not match the place.
RectMm furnitureArea(const SheetTiling& tiling, int row, int column, double bar_length_mm) {
  const RectMm area = ownArea(tiling, row, column);
  const double room_across_mm = area.widthMm() - 2.0 * kInsetMm;
  const double room_upright_mm = area.bottom_mm - area.top_mm - 2.0 * kInsetMm;
  // On small paper the bar may reach into the shared strips: it is printed on
  // both sheets there, which does no harm.
  if (room_across_mm < bar_length_mm && room_upright_mm < bar_length_mm) return printableArea(tiling);
  return area;
}

Status checkSheetSettings(const SheetSettings& settings, double bar_length_mm) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too;
  // infinity needs the second test.
  if (!(settings.margin_mm >= 0.0) || !std::isfinite(settings.margin_mm)) {
    return Failure{"--margin: " + millimetres(settings.margin_mm) + " is not a margin (it must be 0 or more)"};
  }
  if (!(settings.overlap_mm >= 0.0) || !std::isfinite(settings.overlap_mm)) {
    return Failure{"--overlap: " + millimetres(settings.overlap_mm) + " is not an overlap (it must be 0 or more)"};
  }
  const Paper& paper = settings.paper;
  // Keeps at least kRoomMm of step along the paper's width, so the divisor in sheetsAlong stays
  // well above zero there. With margins and overlap of 10 mm the least is 20 + 10 + 50 = 80 mm.
  const double least_mm = 2.0 * settings.margin_mm + settings.overlap_mm + kRoomMm;
  if (paper.width_mm < least_mm) {
    return Failure{"--paper: " + paper.name + " is too small for margins of " + millimetres(settings.margin_mm) +
                   " and an overlap of " + millimetres(settings.overlap_mm) + ": both sides must be at least " +
                   millimetres(least_mm)};
  }
  // The paper's height runs upright in portrait and across in landscape, so passing this test
  // means the bar fits the printable area one way or the other. That is what the fallback in
  // furnitureArea relies on.
  if (paper.height_mm - 2.0 * settings.margin_mm < bar_length_mm + 2.0 * kInsetMm) {
    return Failure{"--paper: " + paper.name + " has no room inside margins of " + millimetres(settings.margin_mm) +
                   " for the " + millimetres(bar_length_mm) + " calibration bar"};
  }
  return Done{};
}

// A lower bound on the sheets needed along the longer direction, found without building a grid: it
// takes the paper's longer side and leaves out the overlap, which could only raise the number. It
// is neither rounded nor capped, so 1000 mm on 210 × 297 paper with 10 mm margins gives 1000 / 277
// = 3.61.
double leastSheetsSpanned(double across_mm, double along_mm, const SheetSettings& settings) {
  const Paper& paper = settings.paper;
  const double longest_mm = std::max(paper.width_mm, paper.height_mm) - 2.0 * settings.margin_mm;
  return std::max(across_mm, along_mm) / longest_mm;
}

SheetGrid chooseSheetGrid(double drawing_width_mm, double drawing_height_mm, const SheetSettings& settings) {
  const SheetGrid portrait = gridFor(SheetOrientation::Portrait, drawing_width_mm, drawing_height_mm, settings);
  const SheetGrid landscape = gridFor(SheetOrientation::Landscape, drawing_width_mm, drawing_height_mm, settings);
  // The strict comparison keeps portrait when both need the same number of sheets.
  return landscape.count() < portrait.count() ? landscape : portrait;
}

SheetTiling tileDrawing(const RectMm& extent, const SheetSettings& settings) {
  SheetTiling tiling;
  tiling.settings = settings;
  const double width_mm = extent.widthMm();
  // The extent is in the drawing's frame, y up, so the height is top less bottom.
  const double height_mm = extent.top_mm - extent.bottom_mm;
  tiling.grid = chooseSheetGrid(width_mm, height_mm, settings);
  const double printable_width_mm = tiling.grid.sheet_width_mm - 2.0 * settings.margin_mm;
  const double printable_height_mm = tiling.grid.sheet_height_mm - 2.0 * settings.margin_mm;
  // From one sheet to the next the window moves by the printable length less the overlap, which
  // leaves a strip of that overlap on both.
  tiling.step_x_mm = printable_width_mm - settings.overlap_mm;
  tiling.step_y_mm = printable_height_mm - settings.overlap_mm;
  // Same as n·p − (n−1)·overlap, written with the step: 3 columns of 180 mm and an overlap of 10
  // mm cover 550 mm.
  const double covered_width_mm = tiling.grid.columns * tiling.step_x_mm + settings.overlap_mm;
  const double covered_height_mm = tiling.grid.rows * tiling.step_y_mm + settings.overlap_mm;
  // The spare is split evenly so that the drawing sits in the middle: 500 mm in 550 mm starts 25
  // mm in from the covered left edge.
  tiling.covered.left_mm = extent.left_mm - (covered_width_mm - width_mm) / 2.0;
  tiling.covered.right_mm = tiling.covered.left_mm + covered_width_mm;
  tiling.covered.top_mm = extent.top_mm + (covered_height_mm - height_mm) / 2.0;
  tiling.covered.bottom_mm = tiling.covered.top_mm - covered_height_mm;
  return tiling;
}

// The part of the drawing that one sheet shows, as wide and high as its printable area. Row 0 is
// the top row, so y falls as the row grows, and adjacent windows share a strip one overlap wide.
RectMm sheetWindow(const SheetTiling& tiling, int row, int column) {
  RectMm window;
  window.left_mm = tiling.covered.left_mm + column * tiling.step_x_mm;
  window.right_mm = window.left_mm + tiling.step_x_mm + tiling.settings.overlap_mm;
  window.top_mm = tiling.covered.top_mm - row * tiling.step_y_mm;
  window.bottom_mm = window.top_mm - tiling.step_y_mm - tiling.settings.overlap_mm;
  return window;
}

std::string sheetLabel(int row, int column) {
  std::string letters;
  // Letters count without a zero digit, hence the n − 1 in both the digit and the carry: rows 0,
  // 25 and 26 give A, Z and AA. Row 27, column 2 starts at n = 28, takes B, carries 1, takes A,
  // and ends as AB3.
  for (int n = row + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(column + 1);
}

// Marks in the drawing's frame, two for each seam the sheet has. Both sheets at a seam work out
// the same points, up to rounding, so the marks coincide when the sheets are laid over each other;
// a change to one side of a seam must be made to the other.
std::vector<PointMm> registrationMarks(const SheetTiling& tiling, int row, int column) {
  std::vector<PointMm> marks;
  const double overlap_mm = tiling.settings.overlap_mm;
  // Without an overlap there is no shared strip to put a mark in.
  if (overlap_mm <= 0.0) return marks;
  const RectMm window = sheetWindow(tiling, row, column);
  const bool left = column > 0;
  const bool right = column + 1 < tiling.grid.columns;
  const bool above = row > 0;
  const bool below = row + 1 < tiling.grid.rows;
  // Along a seam, the marks sit a quarter of the way in from each end of the
  // stretch that only the two sheets on either side of it share.
  const double low_y_mm = window.bottom_mm + (below ? overlap_mm : 0.0);
  const double high_y_mm = window.top_mm - (above ? overlap_mm : 0.0);
  const double low_x_mm = window.left_mm + (left ? overlap_mm : 0.0);
  const double high_x_mm = window.right_mm - (right ? overlap_mm : 0.0);
  const double quarter_y_mm = (high_y_mm - low_y_mm) / 4.0;
  const double quarter_x_mm = (high_x_mm - low_x_mm) / 4.0;
  auto seamUpright = [&](double x_mm) {
    marks.push_back({x_mm, low_y_mm + quarter_y_mm});
    marks.push_back({x_mm, high_y_mm - quarter_y_mm});
  };
  auto seamAcross = [&](double y_mm) {
    marks.push_back({low_x_mm + quarter_x_mm, y_mm});
    marks.push_back({high_x_mm - quarter_x_mm, y_mm});
  };
  if (left) seamUpright(window.left_mm + overlap_mm / 2.0);
  if (right) seamUpright(window.right_mm - overlap_mm / 2.0);
  if (above) seamAcross(window.top_mm - overlap_mm / 2.0);
  if (below) seamAcross(window.bottom_mm + overlap_mm / 2.0);
  return marks;
}

// The rectangle around all the furniture, in the sheet's frame, where a smaller y is higher up.
// The text is estimated from its baseline: the label and caption sizes are taken as the height
// above it, with 1 mm allowed below the caption.
RectMm furnitureBounds(const SheetFurniture& furniture, double caption_length_mm) {
  RectMm bounds{furniture.label_baseline.x_mm, furniture.label_baseline.y_mm - kLabelSizeMm, furniture.map.right_mm,
                furniture.bar_caption.y_mm + 1.0};
  const auto take = [&](const RectMm& r) {
    bounds.left_mm = std::min(bounds.left_mm, r.left_mm);
    bounds.top_mm = std::min(bounds.top_mm, r.top_mm);
    bounds.right_mm = std::max(bounds.right_mm, r.right_mm);
    bounds.bottom_mm = std::max(bounds.bottom_mm, r.bottom_mm);
  };
  take(furniture.map);
  take(furniture.bar);
  const PointMm& caption = furniture.bar_caption;
  if (furniture.bar_direction == BarDirection::Across) {
    take({caption.x_mm, caption.y_mm - kCaptionSizeMm, caption.x_mm + caption_length_mm, caption.y_mm + 1.0});
  } else {
    // Upright, the caption reads up the sheet: its baseline is the vertical line at x, the letters
    // stand to the left of it, and its length runs towards smaller y.
    take({caption.x_mm - kCaptionSizeMm, caption.y_mm - caption_length_mm, caption.x_mm + 1.0, caption.y_mm});
  }
  return bounds;
}

// Builds the block from the bottom-left corner of the area. Across, it stacks upwards as caption,
// bar, then label with map; upright, it goes rightwards as bar, caption, then label with map, all
// from the same bottom line.
SheetFurniture layOutFurniture(const SheetTiling& tiling, int row, int column, double bar_length_mm,
                               BarDirection direction) {
  SheetFurniture furniture;
  const RectMm area = furnitureArea(tiling, row, column, bar_length_mm);
  const double left_mm = area.left_mm + kInsetMm;
  const double bottom_mm = area.bottom_mm - kInsetMm;
  double name_left_mm = left_mm;
  double name_bottom_mm = bottom_mm;
  furniture.bar_direction = direction;
  if (direction == BarDirection::Across) {
    furniture.bar_caption = {left_mm, bottom_mm};
    const double bar_bottom_mm = bottom_mm - kCaptionSizeMm - 1.5;
    furniture.bar = {left_mm, bar_bottom_mm - kBarThicknessMm, left_mm + bar_length_mm, bar_bottom_mm};
    name_bottom_mm = furniture.bar.top_mm - 3.0;
  } else {
    furniture.bar = {left_mm, bottom_mm - bar_length_mm, left_mm + kBarThicknessMm, bottom_mm};
    furniture.bar_caption = {furniture.bar.right_mm + 1.5 + kCaptionSizeMm, bottom_mm};
    name_left_mm = furniture.bar_caption.x_mm + 3.0;
  }
  furniture.label_baseline = {name_left_mm, name_bottom_mm};
  const SheetGrid& grid = tiling.grid;
  const double aspect = grid.sheet_width_mm / grid.sheet_height_mm;
  // Takes the smaller of the height limit and the width limit turned into a height, so that the
  // cells keep the sheet's proportions. For 3 columns and 2 rows of 210 × 297, min(14 / 2, 36 / 3
  // / 0.707) = 7 mm high and 4.95 mm wide.
  const double cell_height_mm = std::min(kMapHeightMm / grid.rows, kMapWidthMm / grid.columns / aspect);
  const double cell_width_mm = cell_height_mm * aspect;
  // The map starts three label sizes to the right of where the label starts; a label wider than
  // that would run into it.
  const double map_left_mm = name_left_mm + 4.0 * kLabelSizeMm * 0.75;
  furniture.map = {map_left_mm, name_bottom_mm - grid.rows * cell_height_mm, map_left_mm + grid.columns * cell_width_mm,
                   name_bottom_mm};
  return furniture;
}

// Works on its own copy and shifts the rectangles and text points by the same amount, so the
// spacing inside the block is unchanged. A new positioned member in SheetFurniture has to be moved
// here as well.
SheetFurniture movedFurniture(SheetFurniture furniture, double dx_mm, double dy_mm) {
  const auto move = [&](RectMm& r) {
    r.left_mm += dx_mm;
    r.right_mm += dx_mm;
    r.top_mm += dy_mm;
    r.bottom_mm += dy_mm;
  };
  move(furniture.map);
  move(furniture.bar);
  for (PointMm* point : {&furniture.label_baseline, &furniture.bar_caption}) {
    point->x_mm += dx_mm;
    point->y_mm += dy_mm;
  }
  return furniture;
}

SheetFurniture placeFurniture(const SheetTiling& tiling, int row, int column, double bar_length_mm,
                              FurnitureCorner corner) {
  const RectMm area = furnitureArea(tiling, row, column, bar_length_mm);
  // Across is preferred. When furnitureArea has fallen back to the printable area, the test is
  // made on that wider area, so the bar may lie across after all.
  const BarDirection direction =
      area.widthMm() - 2.0 * kInsetMm >= bar_length_mm ? BarDirection::Across : BarDirection::Upright;
  const SheetFurniture furniture = layOutFurniture(tiling, row, column, bar_length_mm, direction);
  // Laid out in the bottom-left corner, then moved as a whole to the corner asked for.
  if (corner == FurnitureCorner::BottomLeft) return furniture;
  // The bar's length stands in for the caption's, so the bounds hold only while the caption is no
  // longer than the bar.
  const RectMm bounds = furnitureBounds(furniture, bar_length_mm);
  const bool right = corner == FurnitureCorner::BottomRight || corner == FurnitureCorner::TopRight;
  const bool top = corner == FurnitureCorner::TopRight || corner == FurnitureCorner::TopLeft;
  // The limits at zero let the block move only right and up. One too wide or too high for the area
  // stays against the left or bottom inset instead of being pushed out past it.
  const double dx_mm = right ? std::max(0.0, area.right_mm - kInsetMm - bounds.right_mm) : 0.0;
  const double dy_mm = top ? std::min(0.0, area.top_mm + kInsetMm - bounds.top_mm) : 0.0;
  return movedFurniture(furniture, dx_mm, dy_mm);
}

namespace {

// Liang–Barsky: the part of the segment's parameter range [0, 1] inside the
// rectangle (y up), if any.
std::optional<std::pair<double, double>> clipToRect(const PointMm& from, const PointMm& to, const RectMm& rect) {
  double low = 0.0;
  double high = 1.0;
  const auto clip = [&](double direction, double start, double slab_low, double slab_high) {
    // A segment with no extent in this direction cannot be divided by it: it is inside the slab
    // for its whole length or not at all. A single point thus yields the full range 0 to 1 when it
    // lies in the rectangle.
    if (direction == 0.0) return start >= slab_low && start <= slab_high;
    double enter = (slab_low - start) / direction;
    double leave = (slab_high - start) / direction;
    // A segment running towards smaller values meets the high side first, so the two crossings
    // come out reversed.
    if (enter > leave) std::swap(enter, leave);
    low = std::max(low, enter);
    high = std::min(high, leave);
    // Equality counts, so a segment that merely touches an edge or corner is inside. From x = 0 to
    // 10 against a slab from 2 to 5, the range becomes 0.2 to 0.5.
    return low <= high;
  };
  if (!clip(to.x_mm - from.x_mm, from.x_mm, rect.left_mm, rect.right_mm)) return std::nullopt;
  if (!clip(to.y_mm - from.y_mm, from.y_mm, rect.bottom_mm, rect.top_mm)) return std::nullopt;
  return std::pair{low, high};
}

}  // namespace

bool segmentMeetsRect(const PointMm& from, const PointMm& to, const RectMm& rect) {
  // Most segments asked about lie clear of the rectangle on one side: their
  // bounds tell it without the divisions. Only a clearance well past the
  // rounding of the divisions counts, so the answer is the clipping's own.
  const auto clear = [](double a, double b, double low, double high) {
    const double slack = 1e-12 * (std::abs(a) + std::abs(b) + std::abs(low) + std::abs(high));
    return std::max(a, b) < low - slack || std::min(a, b) > high + slack;
  };
  if (clear(from.x_mm, to.x_mm, rect.left_mm, rect.right_mm) || clear(from.y_mm, to.y_mm, rect.bottom_mm, rect.top_mm)) {
    return false;
  }
  return clipToRect(from, to, rect).has_value();
}

namespace {
constexpr double kSortedTallestMm = 4.0;  // at most this tall, a stretch is sorted
// Below this height the segment's own share of the slack in segmentMeetsRect is at most 1e-12 ·
// 2e9 = 0.002 mm, far inside the 1 mm of padding in anyMeets.
constexpr double kSortedFarthestMm = 1e9;
}  // namespace

// Splits the stretches in two: short ones within range are sorted by their lower end for a binary
// search, and the rest are kept aside to be tested on every query. Anything that goes into sorted_
// has a finite low_mm, which the ordering needs.
StretchesByHeight::StretchesByHeight(const std::vector<Stretch>& stretches) {
  for (const Stretch& stretch : stretches) {
    const double low_mm = std::min(stretch.from.y_mm, stretch.to.y_mm);
    const double high_mm = std::max(stretch.from.y_mm, stretch.to.y_mm);
    const bool near = std::abs(low_mm) < kSortedFarthestMm && std::abs(high_mm) < kSortedFarthestMm &&
                      std::isfinite(stretch.from.x_mm + stretch.to.x_mm);
    if (near && high_mm - low_mm <= kSortedTallestMm) {
      sorted_.push_back({stretch, low_mm});
    } else {
      others_.push_back(stretch);
    }
  }
  std::sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) { return a.low_mm < b.low_mm; });
}

// Tests the unsorted stretches first, then only those sorted ones whose lower end could bring them
// near the rectangle, which must be given with y up. For a rectangle from y = 100 to 120 those are
// the ones starting between about 95 and 121.
bool StretchesByHeight::anyMeets(const RectMm& rect) const {
  for (const Stretch& stretch : others_) {
    if (segmentMeetsRect(stretch.from, stretch.to, rect)) return true;
  }
  // A sorted stretch that starts above the top, or below the bottom by more
  // than the tallest sorted, lies clear by more than the padding, which is
  // past every rounding segmentMeetsRect allows for numbers under kSortedFarthestMm.
  const double padding_mm = 1.0 + 1e-11 * (std::abs(rect.top_mm) + std::abs(rect.bottom_mm));
  // Uses the same limit as the constructor: a stretch starting lower than this is too short to
  // reach the rectangle.
  const double lowest_mm = rect.bottom_mm - kSortedTallestMm - padding_mm;
  const double highest_mm = rect.top_mm + padding_mm;
  auto at = std::lower_bound(sorted_.begin(), sorted_.end(), lowest_mm,
                             [](const Sorted& sorted, double mm) { return sorted.low_mm < mm; });
  for (; at != sorted_.end() && at->low_mm <= highest_mm; ++at) {
    if (segmentMeetsRect(at->stretch.from, at->stretch.to, rect)) return true;
  }
  return false;
}

// Finds which sheets the polylines touch, as sorted indices counted row by row from the top left.
// Each segment is clipped to the covered area and cut into pieces, and each piece is tested
// against the few windows near it.
SheetsCrossed sheetsCrossed(const SheetTiling& tiling, const std::vector<std::vector<PointMm>>& polylines,
                            long long most) {
  const SheetGrid& grid = tiling.grid;
  const double overlap_mm = tiling.settings.overlap_mm;
  // The columns (rows) whose windows reach a span of x (y): window c runs
  // from left + c·step to left + (c+1)·step + overlap.
  const auto span = [](double low_mm, double high_mm, double origin_mm, double step_mm, double overlap,
                       int count) {
    // Solves left + (c+1)·step + overlap ≥ low for the first window. With a step of 180 and an
    // overlap of 10, the span 185 to 200 gives columns 0 and 1, as 185 lies in their shared strip.
    const double first = std::ceil((low_mm - origin_mm - step_mm - overlap) / step_mm);
    const double last = std::floor((high_mm - origin_mm) / step_mm);
    // Clamped while still double, so that the cast stays in range and the result is a sheet of the
    // grid.
    return std::pair{static_cast<long long>(std::clamp(first, 0.0, static_cast<double>(count - 1))),
                     static_cast<long long>(std::clamp(last, 0.0, static_cast<double>(count - 1)))};
  };
  std::unordered_set<long long> found;
  SheetsCrossed crossed;
  for (const std::vector<PointMm>& line : polylines) {
    // A polyline of one point is taken once, as a segment of no length; an empty one is passed
    // over.
    for (size_t i = 0; i + 1 < line.size() || (line.size() == 1 && i == 0); ++i) {
      const PointMm start = line[i];
      const PointMm stop = line.size() == 1 ? line[i] : line[i + 1];
      // Only the part over the sheets counts.
      const auto shown = clipToRect(start, stop, tiling.covered);
      if (!shown) continue;
      const auto at = [&](double t) {
        return PointMm{start.x_mm + (stop.x_mm - start.x_mm) * t, start.y_mm + (stop.y_mm - start.y_mm) * t};
      };
      const PointMm from = at(shown->first);
      const PointMm to = at(shown->second);
      // In pieces no longer than half a step either way, so each meets few sheets.
      const double pieces_x = std::abs(to.x_mm - from.x_mm) / (tiling.step_x_mm / 2.0);
      const double pieces_y = std::abs(to.y_mm - from.y_mm) / (tiling.step_y_mm / 2.0);
      const long long pieces = std::max(1LL, static_cast<long long>(std::ceil(std::max(pieces_x, pieces_y))));
      for (long long p = 0; p < pieces; ++p) {
        const double t0 = static_cast<double>(p) / static_cast<double>(pieces);
        // The same formula as the next piece's t0, so consecutive pieces meet exactly and no sheet
        // is lost between them.
        const double t1 = static_cast<double>(p + 1) / static_cast<double>(pieces);
        const PointMm a{from.x_mm + (to.x_mm - from.x_mm) * t0, from.y_mm + (to.y_mm - from.y_mm) * t0};
        const PointMm b{from.x_mm + (to.x_mm - from.x_mm) * t1, from.y_mm + (to.y_mm - from.y_mm) * t1};
        const auto [first_column, last_column] = span(std::min(a.x_mm, b.x_mm), std::max(a.x_mm, b.x_mm),
                                                      tiling.covered.left_mm, tiling.step_x_mm, overlap_mm, grid.columns);
        // Rows count down from the top.
        const auto [first_row, last_row] = span(tiling.covered.top_mm - std::max(a.y_mm, b.y_mm),
                                                tiling.covered.top_mm - std::min(a.y_mm, b.y_mm), 0.0,
                                                tiling.step_y_mm, overlap_mm, grid.rows);
        for (long long row = first_row; row <= last_row; ++row) {
          for (long long column = first_column; column <= last_column; ++column) {
            const long long index = row * grid.columns + column;
            if (found.count(index)) continue;
            // The column and row ranges come from the piece's bounding box, so a slanted piece can
            // still miss a window at its corner.
            if (!segmentMeetsRect(a, b, sheetWindow(tiling, static_cast<int>(row), static_cast<int>(column)))) continue;
            found.insert(index);
            // Stops at the first sheet past the limit, so an incomplete result holds most + 1
            // indices, and which ones depends on the order of the polylines.
            if (static_cast<long long>(found.size()) > most) {
              crossed.complete = false;
              crossed.indices.assign(found.begin(), found.end());
              std::sort(crossed.indices.begin(), crossed.indices.end());
              return crossed;
            }
          }
        }
      }
    }
  }
  crossed.indices.assign(found.begin(), found.end());
  // The set has no order of its own; sorting makes the result the same whatever order the sheets
  // were found in.
  std::sort(crossed.indices.begin(), crossed.indices.end());
  return crossed;
}

}  // namespace velquarin::design
