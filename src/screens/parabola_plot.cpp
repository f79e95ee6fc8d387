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

void printLine(const char* text) { printString(text, PrintEnd::NewLine); }

// Rows 4 and 5: the radians and the degrees through their pictures, each
// followed by its unit.
void printAngleRows(std::string_view radiansPicture, std::string_view degreesPicture,
                    const ConvergenceAngle& angle) {
  locate(4, 2);
  printUsing(radiansPicture, angle.radians);
  printLine(" Radians");
  locate(5, 2);
  printUsing(degreesPicture, angle.degrees);
  printLine(" Degrees");
}

void printAngle(const ConvergenceAngle& angle) {
  setColor(15);
  locate(3, 1);
  printLine("Max. angle of convergence ");
  switch (angle.angleCase) {
    case AngleCase::Zero:
      locate(4, 2);
      printString(" 1.5708", PrintEnd::KeepLine);
      printLine(" Radians");
      locate(5, 2);
      printString("90.000", PrintEnd::KeepLine);
      printLine(" Degrees");
      break;
    case AngleCase::Below:
      printAngleRows("#.####", "###.####", angle);
      break;
    case AngleCase::Above:
      printAngleRows("##.####", "##.####", angle);
      break;
  }
}

}  // namespace

void parabolaPlot(const ConcentratorSpec& spec) {
  checkNestRoom();
  const float width = spec.width;
  const float p = spec.focalLength;
  const Real scale = fitScale(width, p);

  clearScreen();
  setScreenMode(12);
  // On the last row: the line end scrolls the blank rows above, nothing visible moves.
  locate(30, 7);
  printString("               Rim to Rim, (strait line), is", PrintEnd::KeepLine);
  printSingle(width, PrintEnd::KeepLine);
  printLine(" units");
  locate(1, 1);
  setColor(14);
  printString("Focal lenght is", PrintEnd::KeepLine);
  printSingle(p, PrintEnd::KeepLine);
  printLine("units");
  locate(30, 25);

  const int16_t curveColour = 15;
  const float half = toSingle(static_cast<Real>(width) / 2);
  const SampleTrace trace = traceSamples(toSingle(-static_cast<Real>(width) / 2), half, [&](float x) {
    const float y = curveDepth(x, p);
    plotPoint(toSingle(-static_cast<Real>(x) * scale + 320), toSingle(-static_cast<Real>(y) * scale + 460),
              curveColour);
    return y;
  });

  // The rim lines start at the first sample past the rim, at the last depth drawn.
  setColor(14);
  const float focusY = toSingle(460 - static_cast<Real>(p) * scale);
  const float rimY = toSingle(-static_cast<Real>(trace.lastDepth) * scale + 460);
  drawLine(toSingle(-static_cast<Real>(trace.stop) * scale + 320), rimY, 320, focusY);
  drawLine(toSingle(static_cast<Real>(trace.stop) * scale + 320), rimY, 320, focusY);
  for (int16_t r = 1; r <= 3; ++r) {
    drawCircle(320, focusY, r, curveColour);
  }

  printAngle(convergenceAngle(width, p, trace.lastDepth));

  setColor(14);
  locate(1, 56);
  printLine("* Opitons *");
  locate(3, 56);
  printLine("1.) Plot Points-Printer");
  locate(4, 56);
  printLine("2.) Plot points-Screen");
  locate(5, 56);
  printLine("3.) Return");
  locate(6, 56);
  printLine("4.) Quit");

  for (;;) {
    setColor(14);
    locate(8, 58);
    switch (inputInteger("1,2,3 or 4")) {
      case 1:
        printPointList(spec);
        return;
      case 2:
        pointListScreen(spec);
        return;
      case 3:
        parabolaEntry();
        return;
      case 4:
        closingScreen();
        return;
      default:
        locate(10, 64);
        printLine("   ");
        locate(11, 60);
        setColor(15);
        printLine("Do again!(1,2,3 or 4)");
        break;
    }
  }
}

}  // namespace velquarin
