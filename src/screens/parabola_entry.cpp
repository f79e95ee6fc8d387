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

void printLine(RunState& run, const char* text) { printString(run, text, PrintEnd::NewLine); }

void drawNotes(RunState& run) {
  locate(run, 2, 1);
  setColor(run, 14);
  printLine(run, "************** NOTES ****************");
  setColor(run, 15);
  printLine(run, "Any unit of measurement you chose is OK");
  printLine(run, "This program assumes the numbers you chose are the same unit. ");
  printLine(run, "You may want to use smaller units (and get more plotting points.)");
  printLine(run, "For example: use 96 (inches) or 16 (6 inch units) instead of 8 (feet)");
  printLine(run, "The Program will try to fill the screen with the rendering");
  printLine(run, "Really long focal points will not give very good representation of the parabola");
  printLine(run, "but the plotting points will be acurate");
  printLine(run, "This is only a scale representation of the shape for strucural visualization.");
  printLine(run, "This Program Uses the simple eqation x^2=4py for Its plotting");
  printLine(run, "and draws the parabola with the *curve* facing up, as shown below.              ");
  printLine(run, "The x and Y plotting points given relate to the curve this way up too!");
  setColor(run, 14);
  locate(run, 25, 68);
  printLine(run, "* Options *");
  locate(run, 27, 69);
  printLine(run, "1.) Return");
  locate(run, 28, 69);
  printLine(run, "2.) Quit");
}

// The example parabola, x^2 = 40y at 12 pixels a unit, and its focus rings.
void drawExample(RunState& run) {
  const SampleTrace trace = traceSamples(-19.0f, 19.0f, [&](float x) {
    const float y = toSingle(static_cast<Real>(x) * x / 40);
    plotPoint(run, toSingle(-static_cast<Real>(x) * 12 + 259), toSingle(-static_cast<Real>(y) * 12 + 460), 10);
    return y;
  });
  // The focus comes from the first sample past the rim and the last depth drawn.
  const Real x = trace.stop;
  const float focus = toSingle(x * divide(x, static_cast<Real>(trace.lastDepth) * 4));
  const float focusY = toSingle(-static_cast<Real>(focus) * 12 + 460);
  for (float r = 1.0f; r <= 4.0f; r = toSingle(static_cast<Real>(r) + 1)) {
    drawCircle(run, 259, focusY, r, 14);
  }
}

bool widthRejected(float width) { return width > 166 || (width < 6 && width > 2) || width < 1; }

float askWidth(RunState& run) {
  for (;;) {
    locate(run, 14, 65);
    setColor(run, 14);
    const float width = inputSingle(run, "");
    if (widthRejected(width)) {
      locate(run, 15, 29);
      setColor(run, 11);
      printLine(run, "166 Maximum, 6 minimum, try again");
      locate(run, 14, 66);
      printLine(run, "       ");
      continue;
    }
    if (width < 167 && width > 5) {
      locate(run, 15, 29);
      printLine(run, "                                   ");
    } else if (width == 1) {
      mainMenu(run);
    } else if (width == 2) {
      closingScreen(run);
    }
    return width;
  }
}

float askFocalLength(RunState& run) {
  setColor(run, 11);
  locate(run, 17, 25);
  printLine(run, "Remember: use the same units! Minimum 3");
  for (;;) {
    setColor(run, 14);
    locate(run, 16, 65);
    const float focalLength = inputSingle(run, "");
    if (focalLength < 1) {
      locate(run, 17, 25);
      printLine(run, "                               ");
      locate(run, 17, 40);
      setColor(run, 15);
      printLine(run, "Invalid entry. try again");
      continue;
    }
    if (focalLength == 1) {
      mainMenu(run);
    } else if (focalLength == 2) {
      closingScreen(run);
    }
    return focalLength;
  }
}

}  // namespace

void parabolaEntry(RunState& run) {
  checkNestRoom(run);
  ConcentratorSpec spec;
  clearScreen(run);
  setScreenMode(run, 12);
  drawNotes(run);
  // Ending the width label on the last row scrolls everything above it up one
  // row; all that follows is placed after the scroll.
  locate(run, 30, 1);
  setColor(run, 15);
  printLine(run, "  |_________________________Width (x)________________________|");
  drawExample(run);

  locate(run, 14, 1);
  setColor(run, 14);
  printLine(run, "Width of concentrator, rim to rim, Strait line (166 max,6 min)");
  locate(run, 16, 1);
  printLine(run, "                                         Desired focal length");
  locate(run, 24, 16);
  setColor(run, 15);
  printLine(run, "Focal Lenght (p)-");
  setColor(run, 14);
  setColor(run, 15);
  for (float row = 23.0f; row <= 28.0f; row = toSingle(static_cast<Real>(row) + 1)) {
    locate(run, toInteger16(row), 33);
    printLine(run, "|");
  }

  spec.width = askWidth(run);
  spec.focalLength = askFocalLength(run);
  parabolaPlot(run, spec);
}

}  // namespace velquarin
