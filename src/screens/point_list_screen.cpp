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

void printLine(const char* text) { printString(text, PrintEnd::NewLine); }

}  // namespace

void pointListScreen(const ConcentratorSpec& spec) {
  checkNestRoom();
  const float width = spec.width;
  const float p = spec.focalLength;

  clearScreen();
  setScreenMode(12);
  locate(30, 1);
  setColor(15);
  printString(charFromCode(24), PrintEnd::KeepLine);
  printLine(" HALF of the parabola");

  setColor(14);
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
    locate(row, col);
    setColor(15);
    printString("x=", PrintEnd::KeepLine);
    printInteger(i, PrintEnd::NewLine);
    locate(row, col + 7);
    printString("  y=", PrintEnd::KeepLine);
    // A value too long for the room left in its column goes to the next row.
    locate(row, col + 11);
    printSingle(pointDepth(i, p), PrintEnd::NewLine);
  }

  if (width < 10) {
    locate(toInteger16(static_cast<Real>(width) + 3), 1);
    setColor(11);
    printLine("You have chosen a small number for width.");
    printLine("This program plots the integers between one and your number for the x value.");
    printLine("You may want to try dividing up your unit into smaller units.");
    printLine("For instance, changing feet to half feet or inches, meters to decimeter etc.");
  }

  locate(30, 25);
  setColor(14);
  const int16_t choice = inputInteger("1.)tips 2.)Plot another 3.)See parabola again 4.)Quit");
  switch (choice) {
    case 1:
      tipsScreen(spec);
      break;
    case 2:
      parabolaEntry();
      break;
    case 3:
      parabolaPlot(spec);
      break;
    case 4:
      closingScreen();
      break;
    default:
      // No second prompt: the screen leaves to its opener.
      locate(29, 55);
      printLine("Try again! 1-4");
      break;
  }
}

}  // namespace velquarin
