// The plot screen: the user's parabola to scale with its vertex at (320, 460),
// the rim lines to the focus, the focus rings, the focal length, the width and
// the angle of convergence, then the four output choices.
#include <string_view>

#include "geometry/parabola.h"
#include "geometry/real.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/graphics.h"
#include "services/line_input.h"
#include "services/number_printing.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

void printLine(RunState& run, const char* text) { printString(run, text, PrintEnd::NewLine); }

// Rows 4 and 5: the radians and the degrees through their pictures, each
// followed by its unit.
void printAngleRows(RunState& run, std::string_view radiansPicture, std::string_view degreesPicture,
                    const ConvergenceAngle& angle) {
  locate(run, 4, 2);
  printUsing(run, radiansPicture, angle.radians);
  printLine(run, " Radians");
  locate(run, 5, 2);
  printUsing(run, degreesPicture, angle.degrees);
  printLine(run, " Degrees");
}

void printAngle(RunState& run, const ConvergenceAngle& angle) {
  setColor(run, 15);
  locate(run, 3, 1);
  printLine(run, "Max. angle of convergence ");
  switch (angle.angleCase) {
    case AngleCase::Zero:
      locate(run, 4, 2);
      printString(run, " 1.5708", PrintEnd::KeepLine);
      printLine(run, " Radians");
      locate(run, 5, 2);
      printString(run, "90.000", PrintEnd::KeepLine);
      printLine(run, " Degrees");
      break;
    case AngleCase::Below:
      printAngleRows(run, "#.####", "###.####", angle);
      break;
    case AngleCase::Above:
      printAngleRows(run, "##.####", "##.####", angle);
      break;
  }
}

}  // namespace

void parabolaPlot(RunState& run, const ConcentratorSpec& spec) {
  checkNestRoom(run);
  const float width = spec.width;
  const float p = spec.focalLength;
  const Real scale = fitScale(width, p);

  clearScreen(run);
  setScreenMode(run, 12);
  // On the last row: the line end scrolls the blank rows above, nothing visible moves.
  locate(run, 30, 7);
  printString(run, "               Rim to Rim, (strait line), is", PrintEnd::KeepLine);
  printSingle(run, width, PrintEnd::KeepLine);
  printLine(run, " units");
  locate(run, 1, 1);
  setColor(run, 14);
  printString(run, "Focal lenght is", PrintEnd::KeepLine);
  printSingle(run, p, PrintEnd::KeepLine);
  printLine(run, "units");
  locate(run, 30, 25);

  const int16_t curveColour = 15;
  const float half = toSingle(static_cast<Real>(width) / 2);
  const SampleTrace trace = traceSamples(toSingle(-static_cast<Real>(width) / 2), half, [&](float x) {
    const float y = curveDepth(x, p);
    plotPoint(run, toSingle(-static_cast<Real>(x) * scale + 320), toSingle(-static_cast<Real>(y) * scale + 460),
              curveColour);
    return y;
  });

  // The rim lines start at the first sample past the rim, at the last depth drawn.
  setColor(run, 14);
  const float focusY = toSingle(460 - static_cast<Real>(p) * scale);
  const float rimY = toSingle(-static_cast<Real>(trace.lastDepth) * scale + 460);
  drawLine(run, toSingle(-static_cast<Real>(trace.stop) * scale + 320), rimY, 320, focusY);
  drawLine(run, toSingle(static_cast<Real>(trace.stop) * scale + 320), rimY, 320, focusY);
  for (int16_t r = 1; r <= 3; ++r) {
    drawCircle(run, 320, focusY, r, curveColour);
  }

  printAngle(run, convergenceAngle(width, p, trace.lastDepth));

  setColor(run, 14);
  locate(run, 1, 56);
  printLine(run, "* Opitons *");
  locate(run, 3, 56);
  printLine(run, "1.) Plot Points-Printer");
  locate(run, 4, 56);
  printLine(run, "2.) Plot points-Screen");
  locate(run, 5, 56);
  printLine(run, "3.) Return");
  locate(run, 6, 56);
  printLine(run, "4.) Quit");

  for (;;) {
    setColor(run, 14);
    locate(run, 8, 58);
    switch (inputInteger(run, "1,2,3 or 4")) {
      case 1:
        printPointList(run, spec);
        return;
      case 2:
        pointListScreen(run, spec);
        return;
      case 3:
        parabolaEntry(run);
        return;
      case 4:
        closingScreen(run);
        return;
      default:
        locate(run, 10, 64);
        printLine(run, "   ");
        locate(run, 11, 60);
        setColor(run, 15);
        printLine(run, "Do again!(1,2,3 or 4)");
        break;
    }
  }
}

}  // namespace velquarin
