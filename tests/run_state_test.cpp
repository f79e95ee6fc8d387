// A run begins anew: whatever the last run left behind (keys, a report, the
// ending, snapshots, the printer, a benchmark's observer, a changed display)
// is gone in the next; and two runs at once keep apart.
#include <gtest/gtest.h>

#include <memory>

#include "app/run.h"
#include "geometry/real.h"
#include "process_support.h"
#include "screens/frame.h"
#include "services/display.h"
#include "services/fatal_error.h"
#include "services/graphics.h"
#include "services/keyboard.h"
#include "services/printer.h"
#include "services/run.h"
#include "services/snapshot.h"
#include "services/standard_output.h"
#include "services/text_screen.h"
#include "test_support.h"

using namespace velquarin;

namespace {

void noteWait(KeyWaitPoint) {}

TEST(RunState, ANewRunKeepsNothingOfTheLast) {
  RunState run;
  beginRun(run);
  session::Scratch scratch;
  startKeyboard(run, KeySource::Script, {charKey('1')}, nullptr);
  queueBreakKey(run, charKey(kCtrlCCode));
  setKeyWaitObserver(run, noteWait);
  run.console = ConsoleFlags{false, false};
  startSnapshots(run, [](const std::vector<SnapshotFile>&) -> Status { return Done{}; });
  choosePrinter(run, PrinterTarget{PrinterKind::Path, (scratch.dir() / "points.txt").string()});
  printer::printString(run, "x", PrintEnd::KeepLine);
  printString(run, "left on the screen", PrintEnd::NewLine);
  EXPECT_THROW(fatalError(run, FatalCode::Overflow, FailureLocation{failure_unit::kArithmetic, 1}), ProgramEnd);
  ASSERT_TRUE(lastFatalCode(run));

  beginRun(run);
  EXPECT_FALSE(keyWaiting(run));
  EXPECT_EQ(run.keyboard.source, KeySource::None);
  EXPECT_EQ(run.keyboard.observer, nullptr);
  EXPECT_FALSE(lastFatalCode(run));
  EXPECT_FALSE(programEnding(run));
  EXPECT_TRUE(run.console.inputIsConsole && run.console.outputIsConsole);
  EXPECT_FALSE(run.snapshots.writer);
  EXPECT_FALSE(printerIsOpen(run));
  EXPECT_EQ(run.printer.target.kind, PrinterKind::Default);
  EXPECT_EQ(run.printer.column, 0);
  EXPECT_FALSE(run.display.screenUsed);
  EXPECT_EQ(run.display.cells[0].code, ' ');
}

// Two runs side by side share nothing: what one draws, types, prints and
// reports, and its ending, leave the other as it began.
TEST(RunState, TwoRunsSideBySideShareNothing) {
  loadTestFont();
  session::Scratch scratch;
  RunState first;
  RunState second;
  beginRun(first);
  beginRun(second);
  setEndingPause(first, EndingPause::None);
  setEndingPause(second, EndingPause::None);
  first.console = ConsoleFlags{false, false};
  startKeyboard(first, KeySource::Script, {charKey('7')}, nullptr);
  queueBreakKey(second, charKey('2'));
  setScreenMode(first, 12);
  locate(first, 5, 10);
  printString(first, "only on the first", PrintEnd::KeepLine);
  plotPoint(first, 3, 4, 14);
  choosePrinter(first, PrinterTarget{PrinterKind::Path, (scratch.dir() / "points.txt").string()});
  printer::printString(first, "x", PrintEnd::KeepLine);
  EXPECT_EQ(first.display.mode, 12);
  EXPECT_EQ(first.display.pixels[pixelIndex(3, 4)], 14);
  EXPECT_TRUE(printerIsOpen(first));
  EXPECT_THROW(fatalError(first, FatalCode::Overflow, FailureLocation{failure_unit::kArithmetic, 1}), ProgramEnd);
  EXPECT_EQ(lastFatalCode(first), FatalCode::Overflow);
  EXPECT_TRUE(programEnding(first));
  EXPECT_EQ(first.display.mode, 0) << "the first run's ending restored its own display";

  EXPECT_FALSE(lastFatalCode(second));
  EXPECT_FALSE(programEnding(second));
  EXPECT_FALSE(printerIsOpen(second));
  EXPECT_FALSE(second.display.screenUsed);
  EXPECT_EQ(second.display.mode, 0);
  EXPECT_EQ(second.display.cursorRow, 1);
  EXPECT_EQ(second.display.cursorCol, 1);
  EXPECT_EQ(second.display.pixels[pixelIndex(3, 4)], 0);
  EXPECT_EQ(second.keyboard.source, KeySource::None);
  EXPECT_EQ(waitKey(second).key, charKey('2')) << "the second run's own key, not the first's";
  EXPECT_FALSE(keyWaiting(second));
  // The second run draws and reports on its own display, as if the first had never run.
  printString(second, "second", PrintEnd::KeepLine);
  EXPECT_EQ(second.display.cells[cellIndex(0, 0)].code, 's');
  EXPECT_EQ(second.display.cursorCol, 7);
  EXPECT_THROW(breakProgram(second), ProgramEnd);
  EXPECT_FALSE(lastFatalCode(second)) << "a break writes no report";
  EXPECT_EQ(lastFatalCode(first), FatalCode::Overflow);
}

// The arithmetic's failures end the run last given them, and only while it
// lives: a run that ends takes them back if they are still its own, and a
// failure with no run left aborts as before any run began.
TEST(RunState, ArithmeticFailuresNeverReachAnEndedRun) {
  auto first = std::make_unique<RunState>();
  newRun(*first);
  ASSERT_EQ(arithmeticFailureRun(), first.get());
  {
    RunState second;
    newRun(second);
    ASSERT_EQ(arithmeticFailureRun(), &second);
    newRun(*first);
    ASSERT_EQ(arithmeticFailureRun(), first.get());
  }
  EXPECT_EQ(arithmeticFailureRun(), first.get()) << "an ended run that no longer had them leaves them where they are";
  first.reset();
  EXPECT_EQ(arithmeticFailureRun(), nullptr);
  EXPECT_DEATH(divide(1, 0), "");
}

}  // namespace
