// The tips screen: workshop notes on using the half-parabola points, shown over
// whatever mode its opener set (always mode 12), and a four-way menu.
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

void printLine(const char* text) { printString(text, PrintEnd::NewLine); }

}  // namespace

void tipsScreen(const ConcentratorSpec& spec) {
  checkNestRoom();
  clearScreen();
  setColor(14);
  printLine("*** TIPS ***");
  printLine("");
  printLine("");
  setColor(15);
  printLine("The plotting points are only half of the parabola. This means:");
  printLine("Starting from a zero point on the x axis, you");
  printLine("would count of your units to the right, then starting at the zero again,");
  printLine("mark off the same units going left. 0 is omitted. The y value for 0 at");
  printLine("the x axis is always going to 0.");
  printLine("");
  printLine("When laying out your points, if you have a LOT of them, You can just divide");
  printLine("them up (for instance :use every other one) if you think you will get a");
  printLine("nice fair curve with whatever you are using for a batten (aluminum flat");
  printLine("stock or strait-grained wood). ");
  printLine("");
  printLine("DONT FORGET to include your OFFSET (width of your surface material)");
  printLine("For instance: if you are using 1/8 inch aluminum sheet metal, ");
  printLine("cut 1/8 inch more off your frames along the curve. This can sometimes");
  printLine("be done by using a batten the width of you surface material.");

  locate(30, 1);
  setColor(14);
  switch (inputInteger("1.) Veiw last list of points  2.) Print last list  3.) Plot again  4.) Quit")) {
    case 1:
      pointListScreen(spec);
      break;
    case 2:
      printPointList(spec);
      break;
    case 3:
      parabolaEntry();
      break;
    case 4:
      closingScreen();
      break;
    default:
      break;
  }
  // Printed in every case, also when nothing was opened.
  printString(" ", PrintEnd::NewLine);
}

}  // namespace velquarin
