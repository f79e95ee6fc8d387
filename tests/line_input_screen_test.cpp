// The line input on the display: the prompt, the field as it is edited in
// place, the answers to rejected entries, and the ways out of an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include "app/run.h"
#include "keyboard_fakes.h"
#include "platform/key_script.h"
#include "screens/frame.h"
#include "services/display.h"
#include "services/fatal_error.h"
#include "services/line_input.h"
#include "services/standard_output.h"
#include "services/text_screen.h"
#include "test_support.h"

using namespace velquarin;

namespace {

class LineInputScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    beginRun(run);
    loadTestFont();
    setEndingPause(run, EndingPause::None);
  }

  void script(std::string_view text) {
    auto parsed = parseKeyScript(text);
    ASSERT_TRUE(parsed) << parsed.error();
    startKeyboard(run, KeySource::Script, *parsed, &presenter);
  }
  // Every key already waiting, as when typed ahead in the window.
  void typedAhead(std::string_view text) {
    auto parsed = parseKeyScript(text);
    ASSERT_TRUE(parsed) << parsed.error();
    for (const Key& key : *parsed) presenter.events.push_back(keyEvent(key));
    startKeyboard(run, KeySource::Window, {}, &presenter);
  }

  std::string row(int r) {
    std::string text;
    for (int c = 0; c < kTextCols; ++c) text += static_cast<char>(run.display.cells[cellIndex(r - 1, c)].code);
    return text;
  }
  // The row with its trailing blanks cut off.
  std::string rowTrimmed(int r) {
    std::string text = row(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  FakePresenter presenter;
  RunState run;
};
ShownCursor cursorAt(int r, int c, CursorShape shape = CursorShape::Underline) {
  return ShownCursor{r, c, shape};
}

TEST_F(LineInputScreen, RedoFromStartPlacement) {
  script("x\n2\n");
  locate(run, 19, 1);
  printString(run, "row nineteen", PrintEnd::KeepLine);
  locate(run, 18, 1);
  setColor(run, 14);
  EXPECT_EQ(inputInteger(run, "1, 2 or 3"), 2);
  EXPECT_EQ(rowTrimmed(18), "1, 2 or 3? x");
  EXPECT_EQ(rowTrimmed(19), "row nineteen");  // skipped, left as it was
  EXPECT_EQ(rowTrimmed(20), "Redo from start");
  EXPECT_EQ(rowTrimmed(21), "1, 2 or 3? 2");
  EXPECT_EQ(run.display.cells[19 * kTextCols].foreground, 14);
  EXPECT_EQ(run.display.cursorRow, 22);
  EXPECT_EQ(run.display.cursorCol, 1);
  ASSERT_EQ(presenter.shown.size(), 4u);
  EXPECT_EQ(presenter.shown[0], cursorAt(18, 12));
  EXPECT_EQ(presenter.shown[2], cursorAt(21, 12));
  EXPECT_EQ(run.display.cursorShape, CursorShape::Hidden);
}

TEST_F(LineInputScreen, MessageBeforeRedoFromStart) {
  struct Case {
    const char* typed;
    const char* message;
  };
  for (const Case& c : {Case{"99999", "Overflow"}, Case{"12.5%", "Type mismatch"},
                        Case{"99999x", "Overflow"}}) {
    beginRun(run);
    script(std::string(c.typed) + "\n2\n");
    locate(run, 18, 1);
    EXPECT_EQ(inputInteger(run, "1, 2 or 3"), 2) << c.typed;
    EXPECT_EQ(rowTrimmed(18), std::string("1, 2 or 3? ") + c.typed);
    EXPECT_EQ(rowTrimmed(19), "");
    EXPECT_EQ(rowTrimmed(20), c.message);
    EXPECT_EQ(rowTrimmed(21), "Redo from start");
    EXPECT_EQ(rowTrimmed(22), "1, 2 or 3? 2");
  }
}

TEST_F(LineInputScreen, LongLineWrapsAndEnterTakesItFromAnyCell) {
  script(std::string(100, 'a') + "{Home}\n7\n");
  locate(run, 5, 1);
  EXPECT_EQ(inputInteger(run, ""), 7);
  EXPECT_EQ(row(5), "? " + std::string(78, 'a'));
  EXPECT_EQ(rowTrimmed(6), std::string(22, 'a'));  // the row below the cursor's row: skipped
  EXPECT_EQ(rowTrimmed(7), "Redo from start");
  EXPECT_EQ(rowTrimmed(8), "? 7");
  EXPECT_EQ(presenter.shown[100], cursorAt(6, 23));
  EXPECT_EQ(presenter.shown[101], cursorAt(5, 3));  // Home; Enter makes the new line from row 5
}

TEST_F(LineInputScreen, CursorNeverRestsBehindColumn80) {
  script(std::string(78, 'b') + "{Left}{Right}{Esc}3\n");
  locate(run, 5, 1);
  EXPECT_EQ(inputInteger(run, ""), 3);
  EXPECT_EQ(presenter.shown[78], cursorAt(6, 1));  // the 78th character filled column 80
  EXPECT_EQ(presenter.shown[79], cursorAt(5, 80));
  EXPECT_EQ(presenter.shown[80], cursorAt(6, 1));
  EXPECT_EQ(presenter.shown[81], cursorAt(5, 3));  // Esc: back to the start of the field
  EXPECT_EQ(rowTrimmed(5), "? 3");
  EXPECT_EQ(run.display.cursorRow, 6);
}

TEST_F(LineInputScreen, LineEndedOnTheScrollAreaBottomScrolls) {
  script(std::string(78, 'c') + "{Backspace}\n");
  locate(run, 1, 1);
  printString(run, "top", PrintEnd::KeepLine);
  locate(run, 24, 1);
  EXPECT_THROW(inputInteger(run, ""), ProgramEnd);  // the script runs out at the next prompt
  EXPECT_EQ(presenter.shown[78], cursorAt(24, 1));  // the 78th character scrolled the area
  EXPECT_EQ(presenter.shown[79], cursorAt(23, 80));  // and the field moved up with it
  // Enter from row 23 needs no scroll; the new line before "Redo from start" and
  // the one after it scroll twice more.
  EXPECT_EQ(row(21), "? " + std::string(77, 'c') + " ");
  EXPECT_EQ(rowTrimmed(22), "");
  EXPECT_EQ(rowTrimmed(23), "Redo from start");
  EXPECT_EQ(rowTrimmed(24), "?");
}

TEST_F(LineInputScreen, ShrinkingBlanksOnlyWhatWasLost) {
  script("12345{Home}{Del}{Del}{Ins}9{End}\n");
  locate(run, 5, 1);
  printString(run, std::string(20, 'z'), PrintEnd::KeepLine);
  locate(run, 5, 1);
  EXPECT_EQ(inputInteger(run, ""), 9345);
  EXPECT_EQ(rowTrimmed(5), "? 9345 " + std::string(13, 'z'));
  EXPECT_EQ(presenter.shown[8], cursorAt(5, 3));  // after the two Del
  EXPECT_EQ(presenter.shown[9], cursorAt(5, 3, CursorShape::LowerHalf));
  EXPECT_EQ(presenter.shown[10], cursorAt(5, 4, CursorShape::LowerHalf));
  EXPECT_EQ(presenter.shown[11], cursorAt(5, 7));  // End switches insert off
}

TEST_F(LineInputScreen, FieldBeginningInColumn80OfTheLastRow) {
  script("7\n");
  locate(run, 3, 1);
  printString(run, "marker", PrintEnd::KeepLine);
  locate(run, 25, 68);
  EXPECT_EQ(inputInteger(run, "1234567890"), 7);
  EXPECT_EQ(presenter.shown[0], cursorAt(25, 80));
  EXPECT_EQ(presenter.shown[1], cursorAt(24, 1));  // the area scrolled once for the cursor
  EXPECT_EQ(row(25).substr(67), "1234567890? 7");  // the last row never moves
  EXPECT_EQ(rowTrimmed(1), "marker");              // and Enter scrolled once more
  EXPECT_EQ(run.display.cursorRow, 24);
  EXPECT_EQ(run.display.cursorCol, 1);
}

TEST_F(LineInputScreen, Mode12CursorShapes) {
  script("1{Ins}2\n");
  setScreenMode(run, 12);
  locate(run, 10, 1);
  EXPECT_EQ(inputSingle(run, "Width"), 12.0f);
  ASSERT_EQ(presenter.shown.size(), 4u);
  EXPECT_EQ(presenter.shown[0], cursorAt(10, 8, CursorShape::WholeCell));
  EXPECT_EQ(presenter.shown[2].shape, CursorShape::LowerHalf);
  EXPECT_EQ(presenter.shown[3].shape, CursorShape::LowerHalf);
  EXPECT_EQ(run.display.cursorShape, CursorShape::Hidden);
}

TEST_F(LineInputScreen, LineOf255AndTheBeep) {
  script(std::string(256, 'x') + "{Home}y{Esc}5\n");
  locate(run, 5, 1);
  EXPECT_EQ(inputInteger(run, ""), 5);
  EXPECT_EQ(presenter.beeps, 1);  // the 256th; overwriting in a full line does not beep
}

TEST_F(LineInputScreen, WaitingCharactersFormGroupsOfSixteen) {
  // One at a time, 5 of the b's fit; typed ahead, the group of 10 a's and 6 b's
  // that would pass 255 is refused whole, and the next 4 b's fit.
  struct Case {
    bool ahead;
    int as;
    int bs;
    int beeps;
  };
  for (const Case& c : {Case{false, 250, 5, 5}, Case{true, 240, 4, 1}}) {
    beginRun(run);
    presenter.beeps = 0;
    const std::string keys = std::string(250, 'a') + std::string(10, 'b') + "\n7\n";
    if (c.ahead) {
      typedAhead(keys);
    } else {
      script(keys);
    }
    locate(run, 5, 1);
    EXPECT_EQ(inputInteger(run, ""), 7);
    std::string field = row(5).substr(2) + row(6) + row(7) + row(8);
    EXPECT_EQ(std::count(field.begin(), field.end(), 'a'), c.as) << c.ahead;
    EXPECT_EQ(std::count(field.begin(), field.end(), 'b'), c.bs) << c.ahead;
    EXPECT_EQ(presenter.beeps, c.beeps) << c.ahead;
  }
}

TEST_F(LineInputScreen, BreakWritesAtTheEndOfTheLine) {
  for (const char* keys : {"12{Ctrl-C}", "12{Home}{Ctrl-Break}"}) {
    beginRun(run);
    setEndingPause(run, EndingPause::None);
    script(keys);
    locate(run, 18, 1);
    EXPECT_THROW(inputInteger(run, "1, 2 or 3"), ProgramEnd) << keys;
    EXPECT_EQ(rowTrimmed(18), "1, 2 or 3? 12*Break*") << keys;
    EXPECT_EQ(rowTrimmed(19), "Hit any key to return to system") << keys;
    EXPECT_FALSE(lastFatalCode(run).has_value());
  }
}

TEST_F(LineInputScreen, EndOfTheScriptEndsTheProgram) {
  script("{Ctrl-A}{Code-200}");
  locate(run, 5, 1);
  EXPECT_THROW(inputSingle(run, ""), ProgramEnd);
  EXPECT_FALSE(lastFatalCode(run).has_value());
  // Control characters show as the display's symbols for their codes.
  EXPECT_EQ(run.display.cells[4 * kTextCols + 2].code, 1);
  EXPECT_EQ(run.display.cells[4 * kTextCols + 3].code, 200);
}

TEST_F(LineInputScreen, RedirectedInputThatEndsBeforeEnter) {
  RedirectedInput input("5\r\n\n12");
  run.console.inputIsConsole = false;
  startKeyboard(run, KeySource::Stdin, {}, nullptr);
  locate(run, 5, 1);
  EXPECT_EQ(inputInteger(run, ""), 5);
  EXPECT_EQ(inputInteger(run, ""), 0);  // the lone LF after CR LF is an Enter of its own
  EXPECT_THROW(inputInteger(run, ""), ProgramEnd);
  EXPECT_EQ(lastFatalCode(run), FatalCode::InputPastEndOfFile);
  EXPECT_EQ(rowTrimmed(7), "? 12");
  EXPECT_EQ(rowTrimmed(8), "Input past end of file in module FOCALIX8 at address 0303:0001");
}

}  // namespace
