// The parabola entry screen: notes, an example curve with its labels, then the
// width and focal-length fields. Typing 1 or 2 in a field opens the main menu or
// the closing screen; should that screen come back, the entry carries on with the
// next field and finally opens the plot with whatever was typed.
#include "geometry/parabola.h"
#include "geometry/real.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/graphics.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

void printLine(const char* text) { printString(text, PrintEnd::NewLine); }

void drawNotes() {
  locate(2, 1);
  setColor(14);
  printLine("************** NOTES ****************");
  setColor(15);
  printLine("Any unit of measurement you chose is OK");
  printLine("This program assumes the numbers you chose are the same unit. ");
  printLine("You may want to use smaller units (and get more plotting points.)");
  printLine("For example: use 96 (inches) or 16 (6 inch units) instead of 8 (feet)");
  printLine("The Program will try to fill the screen with the rendering");
  printLine("Really long focal points will not give very good representation of the parabola");
  printLine("but the plotting points will be acurate");
  printLine("This is only a scale representation of the shape for strucural visualization.");
  printLine("This Program Uses the simple eqation x^2=4py for Its plotting");
  printLine("and draws the parabola with the *curve* facing up, as shown below.              ");
  printLine("The x and Y plotting points given relate to the curve this way up too!");
  setColor(14);
  locate(25, 68);
  printLine("* Options *");
  locate(27, 69);
  printLine("1.) Return");
  locate(28, 69);
  printLine("2.) Quit");
}

// The example parabola, x^2 = 40y at 12 pixels a unit, and its focus rings.
void drawExample() {
  const SampleTrace trace = traceSamples(-19.0f, 19.0f, [](float x) {
    const float y = toSingle(static_cast<Real>(x) * x / 40);
    plotPoint(toSingle(-static_cast<Real>(x) * 12 + 259), toSingle(-static_cast<Real>(y) * 12 + 460), 10);
    return y;
  });
  // The focus comes from the first sample past the rim and the last depth drawn.
  const Real x = trace.stop;
  const float focus = toSingle(x * divide(x, static_cast<Real>(trace.lastDepth) * 4));
  const float focusY = toSingle(-static_cast<Real>(focus) * 12 + 460);
  for (float r = 1.0f; r <= 4.0f; r = toSingle(static_cast<Real>(r) + 1)) {
    drawCircle(259, focusY, r, 14);
  }
}

bool widthRejected(float width) { return width > 166 || (width < 6 && width > 2) || width < 1; }

float askWidth() {
  for (;;) {
    locate(14, 65);
    setColor(14);
    const float width = inputSingle("");
    if (widthRejected(width)) {
      locate(15, 29);
      setColor(11);
      printLine("166 Maximum, 6 minimum, try again");
      locate(14, 66);
      printLine("       ");
      continue;
    }
    if (width < 167 && width > 5) {
      locate(15, 29);
      printLine("                                   ");
    } else if (width == 1) {
      mainMenu();
    } else if (width == 2) {
      closingScreen();
    }
    return width;
  }
}

float askFocalLength() {
  setColor(11);
  locate(17, 25);
  printLine("Remember: use the same units! Minimum 3");
  for (;;) {
    setColor(14);
    locate(16, 65);
    const float focalLength = inputSingle("");
    if (focalLength < 1) {
      locate(17, 25);
      printLine("                               ");
      locate(17, 40);
      setColor(15);
      printLine("Invalid entry. try again");
      continue;
    }
    if (focalLength == 1) {
      mainMenu();
    } else if (focalLength == 2) {
      closingScreen();
    }
    return focalLength;
  }
}

}  // namespace

void parabolaEntry() {
  checkNestRoom();
  ConcentratorSpec spec;
  clearScreen();
  setScreenMode(12);
  drawNotes();
  // Ending the width label on the last row scrolls everything above it up one
  // row; all that follows is placed after the scroll.
  locate(30, 1);
  setColor(15);
  printLine("  |_________________________Width (x)________________________|");
  drawExample();

  locate(14, 1);
  setColor(14);
  printLine("Width of concentrator, rim to rim, Strait line (166 max,6 min)");
  locate(16, 1);
  printLine("                                         Desired focal length");
  locate(24, 16);
  setColor(15);
  printLine("Focal Lenght (p)-");
  setColor(14);
  setColor(15);
  for (float row = 23.0f; row <= 28.0f; row = toSingle(static_cast<Real>(row) + 1)) {
    locate(toInteger16(row), 33);
    printLine("|");
  }

  spec.width = askWidth();
  spec.focalLength = askFocalLength();
  parabolaPlot(spec);
}

}  // namespace velquarin
