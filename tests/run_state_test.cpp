// A run begins anew: whatever the last run left behind (keys, a report, the
// ending, snapshots, the printer, a benchmark's observer, a changed display)
// is gone in the next.
#include <gtest/gtest.h>

#include "app/run.h"
#include "process_support.h"
#include "services/display.h"
#include "services/fatal_error.h"
#include "services/keyboard.h"
#include "services/printer.h"
#include "services/run.h"
#include "services/snapshot.h"
#include "services/standard_output.h"
#include "services/text_screen.h"

using namespace velquarin;

namespace {

void noteWait(KeyWaitPoint) {}

TEST(RunState, ANewRunKeepsNothingOfTheLast) {
  beginRun();
  session::Scratch scratch;
  startKeyboard(KeySource::Script, {charKey('1')}, nullptr);
  queueBreakKey(charKey(kCtrlCCode));
  setKeyWaitObserver(noteWait);
  consoleFlags() = ConsoleFlags{false, false};
  startSnapshots([](const std::vector<SnapshotFile>&) -> Status { return Done{}; });
  choosePrinter(PrinterTarget{PrinterKind::Path, (scratch.dir() / "points.txt").string()});
  printer::printString("x", PrintEnd::KeepLine);
  printString("left on the screen", PrintEnd::NewLine);
  EXPECT_THROW(fatalError(FatalCode::Overflow, FailureLocation{failure_unit::kArithmetic, 1}), ProgramEnd);
  ASSERT_TRUE(lastFatalCode());

  beginRun();
  const RunState& run = currentRun();
  EXPECT_FALSE(keyWaiting());
  EXPECT_EQ(run.keyboard.source, KeySource::None);
  EXPECT_EQ(run.keyboard.observer, nullptr);
  EXPECT_FALSE(lastFatalCode());
  EXPECT_FALSE(programEnding());
  EXPECT_TRUE(run.console.inputIsConsole && run.console.outputIsConsole);
  EXPECT_FALSE(run.snapshots.writer);
  EXPECT_FALSE(printerIsOpen());
  EXPECT_EQ(run.printer.target.kind, PrinterKind::Default);
  EXPECT_EQ(run.printer.column, 0);
  EXPECT_FALSE(display().screenUsed);
  EXPECT_EQ(display().cells[0].code, ' ');
}

}  // namespace
