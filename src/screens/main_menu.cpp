// The main menu: the program's first screen, in text mode.
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {
void printLine(std::string_view text) { printString(text, PrintEnd::NewLine); }
}  // namespace

void mainMenu() {
  checkNestRoom();
  clearScreen();
  setScreenMode(0);
  setColor(14);
  printLine("");
  printLine("   ******** VELQUARIN ***********");
  setColor(15);
  printLine("");
  printLine("    This program plots a pararobolic on your screen");
  printLine("    and gives plotting points for layout of ribs, molds etc. ");
  printLine("");
  printLine("");
  setColor(11);
  printLine("*Menu Choices*");
  printLine("-------------- ");
  setColor(15);
  printLine("");
  printLine("1.)  Fill the screen with parobolics and focal points (Quick study)");
  printLine("");
  printLine("2.)  Plot a parabola of your dimension and desired focal point");
  printLine("     and give a list of plot points to use for lofting out the frames");
  printLine("");
  printLine("3.)  Quit");
  printLine("");
  printLine("");

  for (;;) {
    locate(18, 1);
    setColor(14);
    const int16_t choice = inputInteger("1, 2 or 3");
    switch (choice) {
      case 1:
        quickStudy();
        clearScreen();
        closingScreen();
        return;
      case 2:
        parabolaEntry();
        clearScreen();
        closingScreen();
        return;
      case 3:
        closingScreen();
        return;
      default:
        locate(19, 3);
        setColor(15);
        printString("Try again!  1,2 or 3 only ", PrintEnd::NewLine);
        locate(18, 12);
        printString("   ", PrintEnd::NewLine);
        break;
    }
  }
}

}  // namespace velquarin
