// The tips screen: workshop notes on using the half-parabola points, shown over
// whatever mode its opener set (always mode 12), and a four-way menu.
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

void printLine(RunState& run, const char* text) { printString(run, text, PrintEnd::NewLine); }

}  // namespace

// Reads nothing from spec itself; it only hands the reference on to the list and print screens, so
// the caller's spec must stay alive until they return.
void tipsScreen(RunState& run, const ConcentratorSpec& spec) {
  // Comes before the screen is touched, because a screen opened from here runs on top of this call
  // instead of replacing it.
  checkNestRoom(run);
  clearScreen(run);
  setColor(run, 14);
  printLine(run, "*** TIPS ***");
  printLine(run, "");
  printLine(run, "");
  setColor(run, 15);
  printLine(run, "The plotting points are only half of the parabola. This means:");
  printLine(run, "Starting from a zero point on the x axis, you");
  printLine(run, "would count of your units to the right, then starting at the zero again,");
  printLine(run, "mark off the same units going left. 0 is omitted. The y value for 0 at");
  printLine(run, "the x axis is always going to 0.");
  printLine(run, "");
  printLine(run, "When laying out your points, if you have a LOT of them, You can just divide");
  printLine(run, "them up (for instance :use every other one) if you think you will get a");
  printLine(run, "nice fair curve with whatever you are using for a batten (aluminum flat");
  printLine(run, "stock or strait-grained wood). ");
  printLine(run, "");
  printLine(run, "DONT FORGET to include your OFFSET (width of your surface material)");
  printLine(run, "For instance: if you are using 1/8 inch aluminum sheet metal, ");
  printLine(run, "cut 1/8 inch more off your frames along the curve. This can sometimes");
  printLine(run, "be done by using a batten the width of you surface material.");

  // Row 30 exists only in mode 12. The 18 lines above end well short of it, and the 75-character
  // prompt has to start at column 1 to fit the 80-column row.
  locate(run, 30, 1);
  setColor(run, 14);
  switch (inputInteger(run, "1.) Veiw last list of points  2.) Print last list  3.) Plot again  4.) Quit")) {
    case 1:
      pointListScreen(run, spec);
      break;
    case 2:
      // The points are worked out again from spec, not read from a stored list.
      printPointList(run, spec);
      break;
    case 3:
      // Takes no spec, so the current one is not carried into the new plot.
      parabolaEntry(run);
      break;
    case 4:
      closingScreen(run);
      break;
    // Other numbers are not asked again: the screen returns to its opener.
    default:
      break;
  }
  // Printed in every case, also when nothing was opened.
  printString(run, " ", PrintEnd::NewLine);
}

}  // namespace velquarin
