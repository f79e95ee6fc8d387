// Start-up and the ending steps shared by every way the program ends.
#include "screens/frame.h"

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#if defined(__SANITIZE_ADDRESS__)
#define VELQUARIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUARIN_ADDRESS_SANITIZER 1
#endif
#endif
#if VELQUARIN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

#include "services/console.h"
#include "services/display.h"
#include "services/fatal_error.h"
#include "services/keyboard.h"
#include "services/printer.h"
#include "services/run.h"
#include "services/snapshot.h"
#include "services/standard_output.h"
#include "services/text_screen.h"

extern char** environ;

namespace velquarin {

namespace {

// Room the fatal path itself needs below the deepest screen: the report, the
// ending steps and a snapshot all run on the same stack.
constexpr std::size_t kNestReserveBytes = 4u << 20;

void writeNo87(RunState& run) {
  constexpr std::string_view kName = "NO87=";
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    if (text.substr(0, kName.size()) != kName) continue;
    text.remove_prefix(kName.size());
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty()) writeStandardOutput(run, std::string(text) + "\r\n");
    return;
  }
}

// The current thread's stack: its lowest usable address and its top.
struct StackBounds {
  char* low = nullptr;
  char* high = nullptr;
};
StackBounds threadStack() {
  thread_local StackBounds bounds = [] {
    pthread_attr_t attr;
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &base, &size);
      pthread_attr_destroy(&attr);
    }
    return StackBounds{static_cast<char*>(base), static_cast<char*>(base) + size};
  }();
  return bounds;
}

// Leaves the nest of open screens for the entry. Under AddressSanitizer the
// frames left behind are unpoisoned first: its runtime does that for a throw
// only up to 64 MiB deep, and a deeper nest would otherwise leave poisoned
// redzones under the calls made while unwinding and after.
[[noreturn]] void leaveNest() {
#if VELQUARIN_ADDRESS_SANITIZER
  char here = 0;
  const StackBounds stack = threadStack();
  if (stack.high != nullptr && &here < stack.high) {
    __asan_unpoison_memory_region(&here, static_cast<std::size_t>(stack.high - &here));
  }
#endif
  throw ProgramEnd{0};
}

void clearBottomRow(RunState& run) {
  for (int16_t col = 1; col <= kTextCols; ++col) putCell(run, run.display.rows, col, ' ');
}

}  // namespace

void installFrameEnding(RunState& run) { run.ending.steps = closeDown; }

void startProgram(RunState& run) {
  // The two start-up checks of the original machine (the system version, and
  // memory for the data and a 2048-byte stack) cannot fail here: the screens
  // run on a stack reserved at start and taken only as it is used.
  installFrameEnding(run);
  writeNo87(run);
  const Display& shown = run.display;
  run.ending.start = StartDisplay{shown.mode, shown.rows, CursorShape::Underline};
  if (run.signals != nullptr) run.signals->takeOver();
}

void closeDown(RunState& run, Ending how) {
  Display& shown = run.display;
  EndingState& ending = run.ending;
  if (ending.begun) leaveNest();
  ending.begun = true;
  ending.how = how;
  closePrinter(run);

  const ConsoleFlags& flags = run.console;
  if (how == Ending::Abnormal && flags.inputIsConsole && endingTextShown(flags)) {
    writeEndingText(run, "\r\nHit any key to return to system");
    if (ending.pause == EndingPause::Short) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    discardKeys(run);
    snapshotDisplay(run);
    waitKey(run);  // any key, or the end of the keys, lets the ending go on
    writeEndingText(run, "\r\n");
  }

  const StartDisplay& start = ending.start;
  if (shown.screenUsed) {
    if (shown.mode != start.mode || shown.rows != start.rows) setScreenMode(run, start.mode);
    clearBottomRow(run);
    if (shown.mode == 0) shown.cursorShape = start.cursorShape;
  }
  if (run.signals != nullptr) run.signals->restore();
  snapshotDisplay(run);
  leaveNest();
}

void endProgram(RunState& run) { closeDown(run, Ending::Normal); }

void checkNestRoom(RunState& run) {
  char here = 0;
  char* limit = threadStack().low;
  if (limit != nullptr && static_cast<std::size_t>(&here - limit) < kNestReserveBytes) {
    fatalError(run, FatalCode::OutOfMemory, FailureLocation{failure_unit::kFrame, 1});
  }
}

void setEndingPause(RunState& run, EndingPause pause) { run.ending.pause = pause; }

}  // namespace velquarin
