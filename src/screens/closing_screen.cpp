// The closing screen: thanks, and Return or Quit.
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {
void printLine(std::string_view text) { printString(text, PrintEnd::NewLine); }
}  // namespace

void closingScreen() {
  checkNestRoom();
  setScreenMode(0);
  clearScreen();
  printLine("");
  setColor(14);
  printLine("");
  printLine("      ********** Thanks for using my little program *********");
  printLine("");
  setColor(15);
  printLine("");
  printLine("                  I hope you found it usefull");
  printLine("       I would like to hear how you think it could be improved ");
  printLine("                I tried to make is as easy as possible");
  printLine("       If it saved you some time, I would appreciate some dough");
  printLine("");
  printLine("       If it was a waste of your time, or IF IT DID NOT SAVE YOU TIME ");
  printLine("           visualizing or plotting then THERE IS NO CHARGE!");
  printLine("");
  printLine("");
  printLine("");
  printLine("");
  printLine("You can email me at: velquarin@example.org");
  printLine("");
  printLine("or snail to:");
  printLine("");
  printLine("Velquarin Solar Workshop");
  printLine("1 Example Way");
  printLine("Springfield, OR 97477");
  printLine("");

  setColor(14);
  locate(25, 55);
  setColor(14);
  const int16_t choice = inputInteger("1.) Return   2.) Quit");
  if (choice == 1) {
    mainMenu();
  } else if (choice == 2) {
    endProgram();
  }
}

}  // namespace velquarin
