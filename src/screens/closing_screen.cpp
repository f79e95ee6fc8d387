// The closing screen: thanks, and Return or Quit.
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {
void printLine(RunState& run, std::string_view text) { printString(run, text, PrintEnd::NewLine); }
}  // namespace

// Return opens another main menu on top of this screen instead of unwinding to the earlier one, so
// each round trip deepens the stack. That is why the room is checked before anything is drawn.
void closingScreen(RunState& run) {
  checkNestRoom(run);
  setScreenMode(run, 0);
  clearScreen(run);
  printLine(run, "");
  setColor(run, 14);
  printLine(run, "");
  printLine(run, "      ********** Thanks for using my little program *********");
  printLine(run, "");
  setColor(run, 15);
  printLine(run, "");
  printLine(run, "                  I hope you found it usefull");
  printLine(run, "       I would like to hear how you think it could be improved ");
  printLine(run, "                I tried to make is as easy as possible");
  printLine(run, "       If it saved you some time, I would appreciate some dough");
  printLine(run, "");
  printLine(run, "       If it was a waste of your time, or IF IT DID NOT SAVE YOU TIME ");
  printLine(run, "           visualizing or plotting then THERE IS NO CHARGE!");
  printLine(run, "");
  printLine(run, "");
  printLine(run, "");
  printLine(run, "");
  printLine(run, "You can email me at: velquarin@example.org");
  printLine(run, "");
  printLine(run, "or snail to:");
  printLine(run, "");
  printLine(run, "Velquarin Solar Workshop");
  printLine(run, "1 Example Way");
  printLine(run, "Springfield, OR 97477");
  printLine(run, "");

  setColor(run, 14);
  // The text above has 24 line ends, so when it starts on the top row it leaves row 25 to the
  // prompt.
  locate(run, 25, 55);
  setColor(run, 14);
  const int16_t choice = inputInteger(run, "1.) Return   2.) Quit");
  // Asked once only: any number but 1 or 2 falls through and returns to the screen that called
  // this one.
  if (choice == 1) {
    mainMenu(run);
  } else if (choice == 2) {
    // Does not return: the ending steps finish by throwing ProgramEnd, which unwinds all the open
    // screens.
    endProgram(run);
  }
}

}  // namespace velquarin
