// Arguments out of range and drawing in text mode end the program with
// "Illegal function call".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/run.h"
#include "screens/frame.h"
#include "services/display.h"
#include "services/fatal_error.h"
#include "services/graphics.h"
#include "services/text_screen.h"
#include "test_support.h"

using namespace velquarin;

namespace {

// One call that must be refused, with the screen mode it is made in, since some limits depend on
// the mode.
struct IllegalCall {
  const char* name;
  int16_t mode;
  std::function<void(RunState& run)> call;
};

void PrintTo(const IllegalCall& c, std::ostream* os) { *os << c.name; }

class IllegalCallTest : public ::testing::TestWithParam<IllegalCall> {
 protected:
  void SetUp() override {
    beginRun(run);
    setEndingPause(run, EndingPause::None);
    loadTestFont();
  }

  RunState run;
};

TEST_P(IllegalCallTest, EndsTheProgram) {
  const IllegalCall& c = GetParam();
  // This stays outside EXPECT_THROW so that a failure to enter the starting mode is not mistaken
  // for the refusal under test.
  setScreenMode(run, c.mode);
  EXPECT_THROW(c.call(run), ProgramEnd);
  // ProgramEnd is also thrown when a program ends without an error, for example on a break, so the
  // exception alone does not prove the cause. The code is kept in the run and can still be read
  // after the throw.
  EXPECT_EQ(lastFatalCode(run), FatalCode::IllegalFunctionCall);
}

// The limits differ by mode: setColor is tried with 32 in mode 0 but with 16 in mode 12, and
// locate with row 26 against row 31. Columns and character codes are tried just outside both ends,
// 0 and 81, -1 and 256. Only setColor is listed for a colour that is too large, because plotPoint
// and drawCircle draw such colours as 15.
INSTANTIATE_TEST_SUITE_P(
    TextScreenAndGraphics, IllegalCallTest,
    ::testing::Values(
        IllegalCall{"ModeOne", 0, [](RunState& run) { setScreenMode(run, 1); }},
        IllegalCall{"ModeThirteen", 12, [](RunState& run) { setScreenMode(run, 13); }},
        IllegalCall{"ModeNegative", 0, [](RunState& run) { setScreenMode(run, -12); }},
        IllegalCall{"Mode0Colour32", 0, [](RunState& run) { setColor(run, 32); }},
        IllegalCall{"Mode12Colour16", 12, [](RunState& run) { setColor(run, 16); }},
        IllegalCall{"ColourNegative", 0, [](RunState& run) { setColor(run, -1); }},
        IllegalCall{"Mode0Row26", 0, [](RunState& run) { locate(run, 26, 1); }},
        IllegalCall{"Mode0Row30", 0, [](RunState& run) { locate(run, 30, 1); }},
        IllegalCall{"Mode12Row31", 12, [](RunState& run) { locate(run, 31, 1); }},
        IllegalCall{"RowZero", 0, [](RunState& run) { locate(run, 0, 1); }},
        IllegalCall{"RowNegative", 12, [](RunState& run) { locate(run, -1, 1); }},
        IllegalCall{"ColumnZero", 0, [](RunState& run) { locate(run, 1, 0); }},
        IllegalCall{"Column81", 12, [](RunState& run) { locate(run, 1, 81); }},
        IllegalCall{"Code256", 0, [](RunState& run) { charFromCode(run, 256); }},
        IllegalCall{"CodeNegative", 0, [](RunState& run) { charFromCode(run, -1); }},
        IllegalCall{"PlotInTextMode", 0, [](RunState& run) { plotPoint(run, 1, 1, 15); }},
        IllegalCall{"LineInTextMode", 0, [](RunState& run) { drawLine(run, 1, 1, 5, 5); }},
        IllegalCall{"CircleInTextMode", 0, [](RunState& run) { drawCircle(run, 10, 10, 2, 15); }},
        IllegalCall{"NegativeRadius", 12, [](RunState& run) { drawCircle(run, 10, 10, -1, 15); }}),
    [](const auto& test) { return std::string(test.param.name); });

// Takes the row counted from 1, as locate does, and shifts it for cellIndex, which counts from 0.
std::string rowText(const RunState& run, int row) {
  std::string text;
  for (int col = 1; col <= kTextCols; ++col) {
    text += static_cast<char>(run.display.cells[cellIndex(row - 1, col - 1)].code);
  }
  // On a blank row the search returns npos, and adding 1 wraps it to 0, so the result is the empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(IllegalCallReport, ShownBelowTheCursorWithTheScreenKept) {
  RunState run;
  beginRun(run);
  setEndingPause(run, EndingPause::None);
  locate(run, 5, 1);
  printString(run, "kept", PrintEnd::KeepLine);
  // The refused locate must leave the cursor on row 5, where the text was printed; the report then
  // appears on row 6 and not near row 30.
  EXPECT_THROW(locate(run, 30, 1), ProgramEnd);
  EXPECT_EQ(rowText(run, 5), "kept");
  EXPECT_EQ(rowText(run, 6), "Illegal function call in module FOCALIX8 at address 0301:0003");
}

TEST(IllegalCallReport, RoundedRadiusZeroIsNotNegative) {
  RunState run;
  beginRun(run);
  setScreenMode(run, 12);
  // The radius is rounded before its sign is tested: -0.4 becomes 0 and draws the centre alone,
  // while -1 in the table above is refused.
  drawCircle(run, 10, 10, -0.4f, 15);
  EXPECT_EQ(run.display.pixels[10 * kWidthPx + 10], 15);
  EXPECT_FALSE(lastFatalCode(run).has_value());
}

}  // namespace
