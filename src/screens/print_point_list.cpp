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
void printLine(RunState& run, std::string_view text) { printer::printString(run, text, PrintEnd::NewLine); }
}  // namespace

void printPointList(RunState& run, const ConcentratorSpec& spec) {
  checkNestRoom(run);
  // The second and fifth lines are wider than the paper and come out broken.
  printLine(run, " These numbers are only HALF of the parabola ");
  printLine(run, "They are to be copied to the other side of 0 on the x line for a symetrica parabolic");
  printLine(run, "This program plots the integers between one and your number for the x value.");
  printLine(run, "You may want to try dividing up your unit into smaller units.");
  printLine(run, "For instance, changing feet to half feet or inches, meters to decimeter etc if the need is there.");
  printLine(run, "");
  printLine(run, "");

  const int16_t count = pointCount(spec.width);
  for (int point = 1; point <= count; ++point) {
    const auto i = static_cast<int16_t>(point);
    printer::printString(run, "      x=", PrintEnd::KeepLine);
    printer::printInteger(run, i, PrintEnd::KeepLine);
    printer::printString(run, "  y=", PrintEnd::KeepLine);
    printer::printSingle(run, pointDepth(i, spec.focalLength), PrintEnd::NewLine);
  }

  locate(run, 30, 52);
  const int16_t choice = inputInteger(run, "1.) Quit  2.) Plot another");
  if (choice == 1) return;
  if (choice == 2) {
    parabolaEntry(run);
  } else {
    closingScreen(run);
  }
}

}  // namespace velquarin
