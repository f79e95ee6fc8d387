// The single operations the screens are made of, next to the floor: a plain
// memset or memmove of the same 640 x 480 surface.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "services/picture.h"
#include "services/font.h"
#include "services/display.h"
#include "services/graphics.h"
#include "services/number_printing.h"
#include "services/run.h"
#include "services/text_screen.h"

using namespace velquarin;

namespace {

constexpr std::size_t kSurfaceBytes = kWidthPx * kHeightPx;
// What a mode-12 scroll moves: pixel rows 16 to 463 up to 0 to 447, then row band 448 to 463 cleared.
constexpr std::size_t kScrollMovedBytes = (kHeightPx - 2 * kCellHeightPx) * kWidthPx;
constexpr std::size_t kScrollClearedBytes = kCellHeightPx * kWidthPx;

void enterMode12(RunState& run) {
  loadProgramFont();
  setScreenMode(run, 12);
}

void BM_FloorMemsetSurface(benchmark::State& state) {
  Display shown;
  uint8_t* pixels = shown.pixels.data();
  uint8_t colour = 0;
  for (auto _ : state) {
    std::memset(pixels, colour++ & 15, kSurfaceBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloorMemsetSurface);

void BM_FloorMemmoveScroll(benchmark::State& state) {
  Display shown;
  uint8_t* pixels = shown.pixels.data();
  for (auto _ : state) {
    std::memmove(pixels, pixels + kScrollClearedBytes, kScrollMovedBytes);
    std::memset(pixels + kScrollMovedBytes, 0, kScrollClearedBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloorMemmoveScroll);

// The floor the whole screens are judged by: clearing the surface and filling it once.
void BM_FloorClearAndFill(benchmark::State& state) {
  Display shown;
  uint8_t* pixels = shown.pixels.data();
  for (auto _ : state) {
    std::memset(pixels, 0, kSurfaceBytes);
    benchmark::ClobberMemory();
    std::memset(pixels, 15, kSurfaceBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloorClearAndFill);

void BM_NumberText(benchmark::State& state) {
  // Values the screens print: depths, widths, a whole number, an exponent form.
  const std::array<float, 6> values = {1.0f / 48, 1148.1666f, 12.0f, 0.0625f, 166.0f, 83.0f * 83.0f / 12};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(numberText(values[i++ % values.size()]));
  }
}
BENCHMARK(BM_NumberText);

void BM_PictureText(benchmark::State& state) {
  const std::array<float, 4> values = {1.566643f, 89.76203f, 3.0934f, 177.2392f};
  const std::array<const char*, 4> pictures = {"##.####", "##.####", "#.####", "###.####"};
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % values.size();
    benchmark::DoNotOptimize(pictureText(pictures[k], values[k]));
  }
}
BENCHMARK(BM_PictureText);

void BM_PlotPoint(benchmark::State& state) {
  RunState run;
  enterMode12(run);
  float x = 0;
  for (auto _ : state) {
    plotPoint(run, x, 240.4f, 15);
    x = x < 639 ? x + 1 : 0;
  }
  benchmark::ClobberMemory();
}
BENCHMARK(BM_PlotPoint);

// Corner to corner: 640 pixels, every one a step in both directions at times.
void BM_DrawLineDiagonal(benchmark::State& state) {
  RunState run;
  enterMode12(run);
  for (auto _ : state) {
    drawLine(run, 0, 0, 639, 479);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawLineDiagonal);

// A rim line of a small width: starts off the screen and is cut at its edge.
void BM_DrawLineClipped(benchmark::State& state) {
  RunState run;
  enterMode12(run);
  for (auto _ : state) {
    drawLine(run, -300, 470, 320, -20);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawLineClipped);

void BM_DrawCircle(benchmark::State& state) {
  RunState run;
  enterMode12(run);
  const float radius = static_cast<float>(state.range(0));
  for (auto _ : state) {
    drawCircle(run, 320, 240, radius, 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawCircle)->Arg(3)->Arg(200);

// A line ended on the bottom row of the scroll area: rows 1 to 29 move up one text row.
void BM_ScrollMode12(benchmark::State& state) {
  RunState run;
  enterMode12(run);
  for (auto _ : state) {
    locate(run, 29, 1);
    printString(run, "", PrintEnd::NewLine);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScrollMode12);

void BM_ClearScreenMode12(benchmark::State& state) {
  RunState run;
  enterMode12(run);
  for (auto _ : state) {
    clearScreen(run);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearScreenMode12);

// One full text row in mode 12: 80 cells repainted glyph by glyph.
void BM_PrintRowMode12(benchmark::State& state) {
  RunState run;
  enterMode12(run);
  const std::string row(80, 'W');
  for (auto _ : state) {
    locate(run, 10, 1);
    printString(run, row, PrintEnd::KeepLine);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrintRowMode12);

// What the window does with the display before SDL takes over when the whole
// picture changed (a new screen): every row painted in ARGB, text cursor
// included, into a band of 16 rows that the window hands on to SDL.
void BM_PaintPicture(benchmark::State& state) {
  RunState run;
  loadProgramFont();
  setScreenMode(run, static_cast<int16_t>(state.range(0)));
  for (int16_t row = 1; row < run.display.rows; ++row) {
    locate(run, row, 1);
    printString(run, std::string(79, static_cast<char>('A' + row % 26)), PrintEnd::KeepLine);
  }
  run.display.cursorShape = state.range(0) == 12 ? CursorShape::WholeCell : CursorShape::Underline;
  const auto argb = argbColours(defaultPalette);
  std::vector<uint32_t> band(static_cast<std::size_t>(kWidthPx) * kCellHeightPx);
  for (auto _ : state) {
    for (int y = 0; y < pictureHeight_px(run.display); ++y) {
      paintArgbRow(run.display, font(), argb, y, &band[static_cast<std::size_t>(y % kCellHeightPx) * kWidthPx]);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintPicture)->Arg(0)->Arg(12);

}  // namespace
