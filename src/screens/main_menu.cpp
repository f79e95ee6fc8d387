// The main menu: the program's first screen, in text mode.
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {
void printLine(RunState& run, std::string_view text) { printString(run, text, PrintEnd::NewLine); }
}  // namespace

// Each choice runs as a nested call, so the menu's frame stays on the stack until that screen
// returns or the program ends by exception.
void mainMenu(RunState& run) {
  checkNestRoom(run);
  clearScreen(run);
  setScreenMode(run, 0);
  setColor(run, 14);
  printLine(run, "");
  printLine(run, "   ******** VELQUARIN ***********");
  setColor(run, 15);
  printLine(run, "");
  printLine(run, "    This program plots a pararobolic on your screen");
  printLine(run, "    and gives plotting points for layout of ribs, molds etc. ");
  printLine(run, "");
  printLine(run, "");
  setColor(run, 11);
  printLine(run, "*Menu Choices*");
  printLine(run, "-------------- ");
  setColor(run, 15);
  printLine(run, "");
  printLine(run, "1.)  Fill the screen with parobolics and focal points (Quick study)");
  printLine(run, "");
  printLine(run, "2.)  Plot a parabola of your dimension and desired focal point");
  printLine(run, "     and give a list of plot points to use for lofting out the frames");
  printLine(run, "");
  printLine(run, "3.)  Quit");
  printLine(run, "");
  printLine(run, "");

  for (;;) {
    // Placed again on each pass, because the rejection message below moves the cursor.
    locate(run, 18, 1);
    setColor(run, 14);
    const int16_t choice = inputInteger(run, "1, 2 or 3");
    switch (choice) {
      case 1:
        quickStudy(run);
        clearScreen(run);
        closingScreen(run);
        return;
      case 2:
        parabolaEntry(run);
        // Reached when the entry screen comes back, for example after an answer outside 1 to 4 on
        // the point list returns through the plot and the entry. The closing screen then follows.
        clearScreen(run);
        closingScreen(run);
        return;
      case 3:
        // Quit does not end the program here; the closing screen asks again, and if it returns, so
        // does this menu.
        closingScreen(run);
        return;
      default:
        locate(run, 19, 3);
        setColor(run, 15);
        printString(run, "Try again!  1,2 or 3 only ", PrintEnd::NewLine);
        // Blanks columns 12 to 14, just past the nine-character prompt, to clear a short rejected
        // answer before asking again.
        locate(run, 18, 12);
        printString(run, "   ", PrintEnd::NewLine);
        break;
    }
  }
}

}  // namespace velquarin
