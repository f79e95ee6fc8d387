// The printed point list: the explanation and the plotting points of one half
// of the parabola go to the printer; the question that follows is asked on the
// bottom row of whatever the screen shows, which is not redrawn.
#include "geometry/parabola.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/printer.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {
void printLine(std::string_view text) { printer::printString(text, PrintEnd::NewLine); }
}  // namespace

void printPointList(const ConcentratorSpec& spec) {
  checkNestRoom();
  // The second and fifth lines are wider than the paper and come out broken.
  printLine(" These numbers are only HALF of the parabola ");
  printLine("They are to be copied to the other side of 0 on the x line for a symetrica parabolic");
  printLine("This program plots the integers between one and your number for the x value.");
  printLine("You may want to try dividing up your unit into smaller units.");
  printLine("For instance, changing feet to half feet or inches, meters to decimeter etc if the need is there.");
  printLine("");
  printLine("");

  const int16_t count = pointCount(spec.width);
  for (int point = 1; point <= count; ++point) {
    const auto i = static_cast<int16_t>(point);
    printer::printString("      x=", PrintEnd::KeepLine);
    printer::printInteger(i, PrintEnd::KeepLine);
    printer::printString("  y=", PrintEnd::KeepLine);
    printer::printSingle(pointDepth(i, spec.focalLength), PrintEnd::NewLine);
  }

  locate(30, 52);
  const int16_t choice = inputInteger("1.) Quit  2.) Plot another");
  if (choice == 1) return;
  if (choice == 2) {
    parabolaEntry();
  } else {
    closingScreen();
  }
}

}  // namespace velquarin
