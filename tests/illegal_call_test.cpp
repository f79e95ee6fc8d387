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

struct IllegalCall {
  const char* name;
  int16_t mode;
  std::function<void()> call;
};

void PrintTo(const IllegalCall& c, std::ostream* os) { *os << c.name; }

class IllegalCallTest : public ::testing::TestWithParam<IllegalCall> {
 protected:
  void SetUp() override {
    beginRun();
    setEndingPause(EndingPause::None);
    loadTestFont();
  }
};

TEST_P(IllegalCallTest, EndsTheProgram) {
  const IllegalCall& c = GetParam();
  setScreenMode(c.mode);
  EXPECT_THROW(c.call(), ProgramEnd);
  EXPECT_EQ(lastFatalCode(), FatalCode::IllegalFunctionCall);
}

INSTANTIATE_TEST_SUITE_P(
    TextScreenAndGraphics, IllegalCallTest,
    ::testing::Values(
        IllegalCall{"ModeOne", 0, [] { setScreenMode(1); }},
        IllegalCall{"ModeThirteen", 12, [] { setScreenMode(13); }},
        IllegalCall{"ModeNegative", 0, [] { setScreenMode(-12); }},
        IllegalCall{"Mode0Colour32", 0, [] { setColor(32); }},
        IllegalCall{"Mode12Colour16", 12, [] { setColor(16); }},
        IllegalCall{"ColourNegative", 0, [] { setColor(-1); }},
        IllegalCall{"Mode0Row26", 0, [] { locate(26, 1); }},
        IllegalCall{"Mode0Row30", 0, [] { locate(30, 1); }},
        IllegalCall{"Mode12Row31", 12, [] { locate(31, 1); }},
        IllegalCall{"RowZero", 0, [] { locate(0, 1); }},
        IllegalCall{"RowNegative", 12, [] { locate(-1, 1); }},
        IllegalCall{"ColumnZero", 0, [] { locate(1, 0); }},
        IllegalCall{"Column81", 12, [] { locate(1, 81); }},
        IllegalCall{"Code256", 0, [] { charFromCode(256); }},
        IllegalCall{"CodeNegative", 0, [] { charFromCode(-1); }},
        IllegalCall{"PlotInTextMode", 0, [] { plotPoint(1, 1, 15); }},
        IllegalCall{"LineInTextMode", 0, [] { drawLine(1, 1, 5, 5); }},
        IllegalCall{"CircleInTextMode", 0, [] { drawCircle(10, 10, 2, 15); }},
        IllegalCall{"NegativeRadius", 12, [] { drawCircle(10, 10, -1, 15); }}),
    [](const auto& test) { return std::string(test.param.name); });

std::string rowText(int row) {
  std::string text;
  for (int col = 1; col <= kTextCols; ++col) text += static_cast<char>(display().cells[cellIndex(row - 1, col - 1)].code);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(IllegalCallReport, ShownBelowTheCursorWithTheScreenKept) {
  beginRun();
  setEndingPause(EndingPause::None);
  locate(5, 1);
  printString("kept", PrintEnd::KeepLine);
  EXPECT_THROW(locate(30, 1), ProgramEnd);
  EXPECT_EQ(rowText(5), "kept");
  EXPECT_EQ(rowText(6), "Illegal function call in module FOCALIX8 at address 0301:0003");
}

TEST(IllegalCallReport, RoundedRadiusZeroIsNotNegative) {
  beginRun();
  setScreenMode(12);
  drawCircle(10, 10, -0.4f, 15);
  EXPECT_EQ(display().pixels[10 * kWidthPx + 10], 15);
  EXPECT_FALSE(lastFatalCode().has_value());
}

}  // namespace
