// The point list screen: x = 1 .. half the width with its depth, in up to three
// columns of 28 rows, advice for small widths, and a one-shot four-way menu.
#include "geometry/parabola.h"
#include "geometry/real.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/number_printing.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

constexpr int16_t kListRows = 28;

void printLine(RunState& run, const char* text) { printString(run, text, PrintEnd::NewLine); }

}  // namespace

void pointListScreen(RunState& run, const ConcentratorSpec& spec) {
  checkNestRoom(run);
  const float width = spec.width;
  const float p = spec.focalLength;

  clearScreen(run);
  setScreenMode(run, 12);
  locate(run, 30, 1);
  setColor(run, 15);
  printString(run, charFromCode(run, 24), PrintEnd::KeepLine);
  printLine(run, " HALF of the parabola");

  setColor(run, 14);
  int16_t col = 1;
  const int16_t count = pointCount(width);
  for (int16_t i = 1; i <= count; ++i) {
    int16_t row = i;
    if (i > kListRows) col = toInteger16(wholePart(static_cast<Real>(i - 1) / kListRows) * 30);
    if (i > kListRows && i < 57) {
      row = i - kListRows;
    } else if (i > 56 && i < 85) {
      row = i - 56;
    }
    locate(run, row, col);
    setColor(run, 15);
    printString(run, "x=", PrintEnd::KeepLine);
    printInteger(run, i, PrintEnd::NewLine);
    locate(run, row, col + 7);
    printString(run, "  y=", PrintEnd::KeepLine);
    // A value too long for the room left in its column goes to the next row.
    locate(run, row, col + 11);
    printSingle(run, pointDepth(i, p), PrintEnd::NewLine);
  }

  if (width < 10) {
    locate(run, toInteger16(static_cast<Real>(width) + 3), 1);
    setColor(run, 11);
    printLine(run, "You have chosen a small number for width.");
    printLine(run, "This program plots the integers between one and your number for the x value.");
    printLine(run, "You may want to try dividing up your unit into smaller units.");
    printLine(run, "For instance, changing feet to half feet or inches, meters to decimeter etc.");
  }

  locate(run, 30, 25);
  setColor(run, 14);
  const int16_t choice = inputInteger(run, "1.)tips 2.)Plot another 3.)See parabola again 4.)Quit");
  switch (choice) {
    case 1:
      tipsScreen(run, spec);
      break;
    case 2:
      parabolaEntry(run);
      break;
    case 3:
      parabolaPlot(run, spec);
      break;
    case 4:
      closingScreen(run);
      break;
    default:
      // No second prompt: the screen leaves to its opener.
      locate(run, 29, 55);
      printLine(run, "Try again! 1-4");
      break;
  }
}

}  // namespace velquarin
