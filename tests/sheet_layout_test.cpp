// The paper sizes and the tiling of a drawing over sheets: pure arithmetic,
// checked against layouts worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "design/drawing/sheet_layout.h"
#include "design/model/paper.h"

using namespace velquarin;

namespace {

using namespace velquarin::design;

const Paper kA4{"A4", 210.0, 297.0};

TEST(Paper, NamedSizesAndWidthByHeightWithUnits) {
  struct Case {
    const char* text;
    Unit bare_unit;
    double width_mm;
    double height_mm;
  };
  const Case cases[] = {
      {"a4", Unit::Millimetre, 210.0, 297.0},          {"A3", Unit::Millimetre, 297.0, 420.0},        {"Letter", Unit::Millimetre, 215.9, 279.4},
      {"legal", Unit::Millimetre, 215.9, 355.6},       {"TABLOID", Unit::Millimetre, 279.4, 431.8},   {"610x914mm", Unit::Millimetre, 610.0, 914.0},
      {"24x36in", Unit::Millimetre, 609.6, 914.4},     {"8.5inx11in", Unit::Millimetre, 215.9, 279.4}, {"30x20", Unit::Centimetre, 200.0, 300.0},
      {"914x610mm", Unit::Millimetre, 610.0, 914.0},   {"1mx50cm", Unit::Millimetre, 500.0, 1000.0},  {"8-1/2x11in", Unit::Millimetre, 215.9, 279.4},
      {"a5", Unit::Millimetre, 148.0, 210.0},  // a size only libpaper knows
      {"200x200in", Unit::Millimetre, 5080.0, 5080.0},  // as large as a PDF page can be
  };
  for (const Case& c : cases) {
    const auto paper = parsePaper(c.text, c.bare_unit);
    ASSERT_TRUE(paper.ok()) << c.text << ": " << paper.error();
    EXPECT_NEAR(paper->width_mm, c.width_mm, 1e-6) << c.text;
    EXPECT_NEAR(paper->height_mm, c.height_mm, 1e-6) << c.text;
  }
}

TEST(Paper, WhatIsNotASizeIsRefusedNamingTheOption) {
  for (const char* text : {"", "a9z", "x", "100x", "x100mm", "0x100mm", "-5x100mm", "100x200furlong", "100x200mmx3",
                           "nanx100mm", "infx100mm", "5081x100mm"}) {
    const auto paper = parsePaper(text, Unit::Millimetre);
    ASSERT_FALSE(paper.ok()) << text;
    EXPECT_EQ(paper.error().rfind("--paper: ", 0), 0u) << paper.error();
    EXPECT_NE(paper.error().find(text), std::string::npos) << paper.error();
  }
}

// The system's paper comes from libpaper, which reads PAPERSIZE first.
TEST(Paper, TheSystemDefaultComesFromLibpaperElseA4) {
  const char* before = std::getenv("PAPERSIZE");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("PAPERSIZE", "letter", 1);
  EXPECT_EQ(systemPaper().name, "Letter");
  EXPECT_DOUBLE_EQ(systemPaper().width_mm, 215.9);
  setenv("PAPERSIZE", "a3", 1);
  EXPECT_EQ(systemPaper().name, "A3");
  setenv("PAPERSIZE", "no-such-paper", 1);
  EXPECT_EQ(systemPaper().name, "A4");
  EXPECT_DOUBLE_EQ(systemPaper().height_mm, 297.0);
  if (saved) {
    setenv("PAPERSIZE", saved->c_str(), 1);
  } else {
    unsetenv("PAPERSIZE");
  }
}

TEST(SheetGrid, FewestSheetsPortraitOnATie) {
  struct Case {
    double width_mm;
    double height_mm;
    Paper paper;
    double margin_mm;
    double overlap_mm;
    SheetOrientation orientation;
    int rows;
    int columns;
  };
  const auto P = SheetOrientation::Portrait;
  const auto L = SheetOrientation::Landscape;
  // A4 with 10 mm margins prints 190 × 277; with a 10 mm overlap each further
  // sheet adds 180 across or 267 down (portrait).
  const Case cases[] = {
      {100, 100, kA4, 10, 10, P, 1, 1},
      {190, 277, kA4, 10, 10, P, 1, 1},        // exactly the printable area
      {190.01, 277, kA4, 10, 10, P, 1, 2},     // a hair wider: 2 either way
      {370, 277, kA4, 10, 10, P, 1, 2},        // 190 + 180
      {370.01, 277, kA4, 10, 10, P, 1, 3},     // landscape would take 2 × 2
      {277, 150, kA4, 10, 10, L, 1, 1},        // portrait would take 2 across
      {300, 300, kA4, 10, 10, P, 2, 2},        // 4 either way
      {624, 242, kA4, 10, 10, P, 1, 4},        // landscape: 3 across, 2 down
      {3024, 830, kA4, 10, 10, L, 5, 12},      // portrait: 17 × 4 = 68 against 12 × 5 = 60
      {1000, 1000, kA4, 0, 0, P, 4, 5},        // 210 × 297 without margin or overlap: 5 across, 4 down
      {1200, 1800, {"610x914mm", 610, 914}, 5, 0, P, 2, 2},
      {1500, 560, {"Letter", 215.9, 279.4}, 6.35, 12.7, L, 3, 6},
  };
  for (const Case& c : cases) {
    const SheetSettings settings{c.paper, c.margin_mm, c.overlap_mm};
    const SheetGrid grid = chooseSheetGrid(c.width_mm, c.height_mm, settings);
    EXPECT_EQ(grid.orientation, c.orientation) << c.width_mm << " x " << c.height_mm;
    EXPECT_EQ(grid.rows, c.rows) << c.width_mm << " x " << c.height_mm;
    EXPECT_EQ(grid.columns, c.columns) << c.width_mm << " x " << c.height_mm;
    const bool portrait = c.orientation == P;
    EXPECT_EQ(grid.sheet_width_mm, portrait ? c.paper.width_mm : c.paper.height_mm);
    EXPECT_EQ(grid.sheet_height_mm, portrait ? c.paper.height_mm : c.paper.width_mm);
  }
}

TEST(SheetSettingsCheck, PaperTooSmallAndNegativeMarginsAreRefused) {
  struct Case {
    SheetSettings settings;
    double bar_mm;
    const char* starts;  // empty for settings that are fine
  };
  const Case cases[] = {
      {{kA4, 10, 10}, 100, ""},
      {{{"80x200mm", 80, 200}, 10, 10}, 100, ""},   // 2 × 10 + 10 + 50 exactly
      {{{"79x200mm", 79, 200}, 10, 10}, 100, "--paper: 79x200mm is too small for margins of 10 mm and an overlap of 10 mm"},
      {{kA4, 80, 10}, 100, "--paper: A4 is too small"},
      {{kA4, 10, 151}, 100, "--paper: A4 is too small"},
      {{{"100x110mm", 100, 110}, 10, 10}, 100, "--paper: 100x110mm has no room inside margins of 10 mm for the 100 mm"},
      {{{"100x126mm", 100, 126}, 10, 10}, 101.6, ""},
      {{kA4, -1, 10}, 100, "--margin: -1 mm"},
      {{kA4, 10, -0.5}, 100, "--overlap: -0.5 mm"},
  };
  for (const Case& c : cases) {
    const auto checked = checkSheetSettings(c.settings, c.bar_mm);
    if (std::string(c.starts).empty()) {
      EXPECT_TRUE(checked.ok()) << c.settings.paper.name << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked.ok()) << c.starts;
      EXPECT_EQ(checked.error().rfind(c.starts, 0), 0u) << checked.error();
    }
  }
}

TEST(SheetLabel, RowLetterThenColumnNumber) {
  EXPECT_EQ(sheetLabel(0, 0), "A1");
  EXPECT_EQ(sheetLabel(1, 2), "B3");
  EXPECT_EQ(sheetLabel(25, 0), "Z1");
  EXPECT_EQ(sheetLabel(26, 9), "AA10");
  EXPECT_EQ(sheetLabel(51, 0), "AZ1");
  EXPECT_EQ(sheetLabel(52, 0), "BA1");
}

// The windows of neighbouring sheets share exactly the overlap, the sheets
// together cover the drawing with it centred, and each registration mark lies
// in a shared strip at the same place on both sheets that print it.
TEST(SheetTiling, NeighboursShareTheOverlapAndTheirMarks) {
  const RectMm extent{-700.0, 800.0, 800.0, -40.0};
  for (const double overlap_mm : {10.0, 4.0, 0.0}) {
    const SheetSettings settings{kA4, 10.0, overlap_mm};
    const SheetTiling tiling = tileDrawing(extent, settings);
    const SheetGrid& grid = tiling.grid;
    ASSERT_GT(grid.count(), 4);
    EXPECT_NEAR(tiling.covered.left_mm - extent.left_mm, extent.right_mm - tiling.covered.right_mm, 1e-9);
    EXPECT_NEAR(tiling.covered.top_mm - extent.top_mm, extent.bottom_mm - tiling.covered.bottom_mm, 1e-9);
    EXPECT_LE(tiling.covered.left_mm, extent.left_mm);
    EXPECT_LE(tiling.covered.bottom_mm, extent.bottom_mm);
    for (int row = 0; row < grid.rows; ++row) {
      for (int column = 0; column < grid.columns; ++column) {
        const RectMm window = sheetWindow(tiling, row, column);
        EXPECT_NEAR(window.widthMm(), grid.sheet_width_mm - 20.0, 1e-9);
        EXPECT_NEAR(window.top_mm - window.bottom_mm, grid.sheet_height_mm - 20.0, 1e-9);
        if (column + 1 < grid.columns) {
          EXPECT_NEAR(window.right_mm - sheetWindow(tiling, row, column + 1).left_mm, overlap_mm, 1e-9);
        }
        if (row + 1 < grid.rows) {
          EXPECT_NEAR(sheetWindow(tiling, row + 1, column).top_mm - window.bottom_mm, overlap_mm, 1e-9);
        }
        const auto marks = registrationMarks(tiling, row, column);
        const int neighbours = (row > 0) + (row + 1 < grid.rows) + (column > 0) + (column + 1 < grid.columns);
        EXPECT_EQ(marks.size(), overlap_mm > 0.0 ? 2u * static_cast<unsigned>(neighbours) : 0u);
        // A seam's two marks stand apart, a half of the stretch they share (a
        // quarter in from each end), and no two marks of a sheet meet.
        for (std::size_t i = 0; i < marks.size(); ++i) {
          for (std::size_t j = i + 1; j < marks.size(); ++j) {
            EXPECT_GT(std::hypot(marks[i].x_mm - marks[j].x_mm, marks[i].y_mm - marks[j].y_mm), 50.0)
                << sheetLabel(row, column) << ": marks " << i << " and " << j;
          }
        }
        for (const PointMm& mark : marks) {
          // On exactly one neighbour besides this sheet, and there too.
          int shared = 0;
          for (int r = 0; r < grid.rows; ++r) {
            for (int c = 0; c < grid.columns; ++c) {
              if (r == row && c == column) continue;
              const RectMm other = sheetWindow(tiling, r, c);
              const bool inside = mark.x_mm > other.left_mm && mark.x_mm < other.right_mm &&
                                  mark.y_mm > other.bottom_mm && mark.y_mm < other.top_mm;
              if (!inside) continue;
              ++shared;
              bool printed_there = false;
              for (const PointMm& theirs : registrationMarks(tiling, r, c)) {
                printed_there |= std::abs(theirs.x_mm - mark.x_mm) < 1e-9 && std::abs(theirs.y_mm - mark.y_mm) < 1e-9;
              }
              EXPECT_TRUE(printed_there) << sheetLabel(row, column) << " and " << sheetLabel(r, c);
            }
          }
          EXPECT_EQ(shared, 1) << sheetLabel(row, column) << " at " << mark.x_mm << ", " << mark.y_mm;
        }
      }
    }
  }
}

// The calibration bar is its exact length, inside the printable area, and
// clear of the strips a neighbour prints too whenever the paper leaves room.
TEST(SheetFurniture, TheBarFitsInsideTheSheetsOwnArea) {
  struct Case {
    Paper paper;
    double margin_mm;
    double bar_mm;
    BarDirection direction;
  };
  const Case cases[] = {
      {kA4, 10, 100, BarDirection::Across},
      {{"Letter", 215.9, 279.4}, 10, 101.6, BarDirection::Across},
      {{"130x400mm", 130, 400}, 10, 100, BarDirection::Upright},  // 130 − 20 − 2 × 10 of strips leaves 90 across
  };
  for (const Case& c : cases) {
    const SheetSettings settings{c.paper, c.margin_mm, 10.0};
    ASSERT_TRUE(checkSheetSettings(settings, c.bar_mm).ok());
    const SheetTiling tiling = tileDrawing({0, 2000, 2000, 0}, settings);
    ASSERT_GE(tiling.grid.rows, 3);
    ASSERT_GE(tiling.grid.columns, 3);
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{tiling.grid.rows - 1, 2}}) {
      const SheetFurniture furniture = placeFurniture(tiling, row, column, c.bar_mm);
      const RectMm& bar = furniture.bar;
      EXPECT_EQ(furniture.bar_direction, c.direction) << c.paper.name;
      const bool across = c.direction == BarDirection::Across;
      EXPECT_NEAR(across ? bar.widthMm() : bar.bottom_mm - bar.top_mm, c.bar_mm, 1e-9);
      EXPECT_NEAR(across ? bar.bottom_mm - bar.top_mm : bar.widthMm(), kBarThicknessMm, 1e-9);
      const double left_mm = c.margin_mm + (column > 0 ? 10.0 : 0.0);
      const double right_mm = tiling.grid.sheet_width_mm - c.margin_mm - (column + 1 < tiling.grid.columns ? 10.0 : 0.0);
      const double top_mm = c.margin_mm + (row > 0 ? 10.0 : 0.0);
      const double bottom_mm = tiling.grid.sheet_height_mm - c.margin_mm - (row + 1 < tiling.grid.rows ? 10.0 : 0.0);
      EXPECT_GE(bar.left_mm, left_mm);
      EXPECT_LE(bar.right_mm, right_mm);
      EXPECT_GE(bar.top_mm, top_mm);
      EXPECT_LE(bar.bottom_mm, bottom_mm);
      EXPECT_GE(furniture.map.top_mm, top_mm);
      // Gathered in any corner, all of it stays inside the sheet's own area,
      // the bar its length, in that corner.
      for (const FurnitureCorner corner : {FurnitureCorner::BottomLeft, FurnitureCorner::BottomRight,
                                           FurnitureCorner::TopRight, FurnitureCorner::TopLeft}) {
        const SheetFurniture moved = placeFurniture(tiling, row, column, c.bar_mm, corner);
        const RectMm bounds = furnitureBounds(moved, c.bar_mm);
        EXPECT_GE(bounds.left_mm, left_mm - 1e-9);
        EXPECT_LE(bounds.right_mm, right_mm + 1e-9);
        EXPECT_GE(bounds.top_mm, top_mm - 1e-9);
        EXPECT_LE(bounds.bottom_mm, bottom_mm + 1e-9);
        const bool right = corner == FurnitureCorner::BottomRight || corner == FurnitureCorner::TopRight;
        const bool top = corner == FurnitureCorner::TopRight || corner == FurnitureCorner::TopLeft;
        EXPECT_NEAR(right ? right_mm - bounds.right_mm : bounds.left_mm - left_mm, 2.0, 1e-9);
        EXPECT_NEAR(top ? bounds.top_mm - top_mm : bottom_mm - bounds.bottom_mm, 2.0, 1.0);
        EXPECT_NEAR(moved.bar.widthMm(), furniture.bar.widthMm(), 1e-9);
      }
    }
  }
}

}  // namespace

// Which sheets a line crosses, on a 3 × 3 grid of 120 mm squares with 10 mm
// margins and overlaps: printable 100 mm, a step of 90 mm, so that column c
// shows x from 90c to 90c + 100 and row r (from the top) y from 180 − 90r
// to 280 − 90r. A line in a shared strip crosses both sheets; one past the
// grid none; counting stops past the most asked for.
TEST(SheetsCrossed, TheSheetsALinePassesThrough) {
  const SheetSettings settings{{"120x120mm", 120.0, 120.0}, 10.0, 10.0};
  const SheetTiling tiling = tileDrawing({0.0, 280.0, 280.0, 0.0}, settings);
  ASSERT_EQ(tiling.grid.rows, 3);
  ASSERT_EQ(tiling.grid.columns, 3);
  ASSERT_NEAR(tiling.covered.left_mm, 0.0, 1e-9);
  ASSERT_NEAR(tiling.covered.top_mm, 280.0, 1e-9);
  struct Case {
    const char* what;
    std::vector<std::vector<PointMm>> lines;
    std::vector<long long> sheets;
  };
  const Case cases[] = {
      {"along the bottom row", {{{5, 50}, {50, 50}}}, {6}},
      {"in the strip two rows share", {{{5, 95}, {20, 95}}}, {3, 6}},
      {"corner to corner", {{{5, 5}, {275, 275}}}, {1, 2, 3, 4, 5, 6, 7}},
      {"a run of two", {{{5, 5}, {45, 5}, {45, 150}}}, {3, 6}},
      {"one point", {{{45, 45}}}, {6}},
      {"past the grid", {{{300, 300}, {400, 420}}}, {}},
      {"on the grid's edge", {{{280, 10}, {280, 20}}}, {8}},
  };
  for (const Case& c : cases) {
    const SheetsCrossed crossed = sheetsCrossed(tiling, c.lines, 100);
    EXPECT_TRUE(crossed.complete) << c.what;
    EXPECT_EQ(crossed.indices, c.sheets) << c.what;
  }
  const SheetsCrossed stopped = sheetsCrossed(tiling, {{{5, 5}, {275, 275}}}, 2);
  EXPECT_FALSE(stopped.complete);
  EXPECT_EQ(stopped.indices.size(), 3u);
}

// The sorted lookup gives segmentMeetsRect's answer for every stretch, on
// rectangles swept past each stretch's ends in quarter millimetres (and
// exactly onto them), for stretches at the sorting's limits and beyond.
TEST(StretchesByHeight, AnswersAsTestingEveryStretch) {
  using Stretch = StretchesByHeight::Stretch;
  const double nan = std::nan("");
  struct Case {
    const char* what;
    Stretch stretch;
  };
  const Case cases[] = {
      {"short, rising", {{0.0, 0.0}, {1.0, 1.0}}},
      {"short, falling", {{0.0, 1.0}, {1.0, 0.0}}},
      {"level", {{-3.0, 2.0}, {3.0, 2.0}}},
      {"a point", {{0.5, 0.5}, {0.5, 0.5}}},
      {"as tall as is sorted", {{0.0, -2.0}, {0.0, 2.0}}},
      {"a little taller", {{0.0, -2.0}, {0.0, 2.000001}}},
      {"long and steep", {{-1.0, -40.0}, {1.0, 40.0}}},
      {"far out", {{0.0, 2e9}, {1.0, 2e9 + 1.0}}},
      {"not a number", {{0.0, nan}, {1.0, 1.0}}},
  };
  for (const Case& c : cases) {
    const StretchesByHeight sorted({c.stretch});
    const double low = std::min(c.stretch.from.y_mm, c.stretch.to.y_mm);
    const double high = std::max(c.stretch.from.y_mm, c.stretch.to.y_mm);
    std::vector<double> edges;  // where a rectangle's top or bottom goes
    for (double d = -8.0; d <= 8.0; d += 0.25) edges.insert(edges.end(), {low + d, high + d});
    edges.insert(edges.end(), {low, high, std::nextafter(low, -1e300), std::nextafter(high, 1e300)});
    for (const double bottom : edges) {
      for (const double height : {0.0, 0.5, 3.0, 10.0}) {
        const RectMm rect{-1.5, bottom + height, 2.5, bottom};
        EXPECT_EQ(sorted.anyMeets(rect), segmentMeetsRect(c.stretch.from, c.stretch.to, rect))
            << c.what << ", rectangle from " << bottom << " up " << height;
      }
    }
  }
  // Many at once: any one of them meeting is enough.
  std::vector<Stretch> many;
  for (const Case& c : cases) many.push_back(c.stretch);
  const StretchesByHeight all(many);
  for (double bottom = -50.0; bottom <= 50.0; bottom += 0.25) {
    const RectMm rect{-0.25, bottom + 0.5, 0.25, bottom};
    const bool any = std::any_of(many.begin(), many.end(),
                                 [&](const Stretch& s) { return segmentMeetsRect(s.from, s.to, rect); });
    EXPECT_EQ(all.anyMeets(rect), any) << "rectangle from " << bottom;
  }
}
