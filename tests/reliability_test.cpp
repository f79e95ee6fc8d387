// Reliability: the real program run as a process against bad input and
// faults around it (standard input that ends, standard output that cannot be
// written, a printer that fails in the middle of the list, wrong options), the
// deep nest of open screens, and a few faults driven in-process.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/program.h"
#include "app/run.h"
#include "keyboard_fakes.h"
#include "platform/dump_folder.h"
#include "platform/window_failure.h"
#include "process_support.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/snapshot.h"
#include "services/standard_output.h"
#include "services/text_screen.h"
#include "session_support.h"
#include "test_support.h"

using namespace velquarin;

namespace fs = std::filesystem;
using namespace session;

namespace {

// What every ending the program takes itself leaves: exit status 0, and the
// display back in the 80 x 25 text mode with its bottom row blank.
void expectCleanEnding(const Outcome& o, const fs::path& dump) {
  EXPECT_TRUE(o.exited && o.status == 0) << describe(o);
  const std::vector<fs::path> shots = snapshotFiles(dump);
  ASSERT_FALSE(shots.empty());
  const std::vector<std::string> last = snapshotRows(shots.back());
  ASSERT_EQ(last.size(), 26u) << "the start mode, 25 rows";
  EXPECT_EQ(last[25], std::string(80, ' '));
}

bool anyRowHas(const fs::path& shot, const std::string& text) {
  for (const std::string& row : snapshotRows(shot)) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string reportOf(const std::string& message, const std::string& address) {
  return "\r\n" + message + " in module FOCALIX8 at address " + address + "\r\n";
}

// AddressSanitizer reserves terabytes of shadow memory: under a limit on the
// address space its programs cannot start at all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

void expectOneLine(const Outcome& o, const std::string& start) {
  EXPECT_EQ(o.err.rfind("velquarin: " + start, 0), 0u) << o.err;
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
}

// The names of the files in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Wrong options and key scripts: one line on standard error, nothing on
// standard output, exit status 2, before anything is shown.
TEST(CommandLine, WrongOptionsAndKeyScriptsAreUsageErrors) {
  Scratch scratch;
  struct Case {
    std::vector<std::string> args;
    std::string script;  // written to a key script passed with --keys when not empty
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, ""},
      {{"-x"}, ""},
      {{"--keys"}, ""},
      {{"--dump="}, ""},
      {{"--headless=yes"}, ""},
      {{"--nest-stack-mib", "0"}, ""},
      {{"--nest-stack-mib", "12x"}, ""},
      {{"--nest-stack-mib", "99999999999999999999"}, ""},
      {{"--headless", "--keys", (scratch / "missing.keys").string()}, ""},
      {{"--headless"}, "3\n{Nonsense}\n"},
      {{"--headless"}, "3\n{Esc"},
      {{"--headless"}, std::string("3\n\xC3\x28\n", 5)},  // not UTF-8
      {{"--headless"}, std::string("3\0\n", 3)},
      // Key scripts that cannot be read, or that are larger than anyone types.
      {{"--headless", "--keys", scratch.dir().string()}, ""},
      {{"--headless", "--keys", "/proc/self/mem"}, ""},
      {{"--headless", "--keys", (scratch / "huge.keys").string()}, ""},
      {{"--headless", "--keys", "/dev/zero"}, ""},
      // A dump folder that is neither new nor empty.
      {{"--headless", "--dump", (scratch / "earlier").string()}, ""},
      {{"--headless", "--dump", (scratch / "huge.keys").string()}, ""},
  };
  fs::create_directory(scratch / "earlier");
  writeFile(scratch / "earlier" / "0004.txt", "a snapshot of an earlier run");
  { std::ofstream(scratch / "huge.keys"); }
  fs::resize_file(scratch / "huge.keys", std::uintmax_t{3} << 30);  // sparse: takes no room
  for (const Case& c : cases) {
    ProcessRun run;
    run.args = c.args;
    // Under a limit, as a user's ulimit -v: a script is refused before it is read whole.
    if (kAddressSpaceCanBeLimited) run.addressSpaceLimit = rlim_t{4} << 30;
    if (!c.script.empty()) {
      writeFile(scratch / "bad.keys", c.script);
      run.args.push_back("--keys");
      run.args.push_back((scratch / "bad.keys").string());
    }
    const Outcome o = runProcess(run);
    std::string shown;
    for (const auto& a : run.args) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_TRUE(o.exited && o.status == 2) << describe(o);
    EXPECT_EQ(o.out, "");
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.rfind("velquarin: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  }
  EXPECT_EQ(namesIn(scratch / "earlier"), std::vector<std::string>{"0004.txt"});
  EXPECT_EQ(readFile(scratch / "earlier" / "0004.txt"), "a snapshot of an earlier run");
}

// Standard output that cannot take the usage: one line on standard error and
// status 1, as a GNU tool does, never a silent success.
TEST(CommandLine, UsageThatCannotBeWrittenIsAnError) {
  for (const char* option : {"--help", "--version"}) {
    for (Output output : {Output::DevFull, Output::ClosedPipe}) {
      SCOPED_TRACE(option);
      ProcessRun run;
      run.args = {option};
      run.output = output;
      const Outcome o = runProcess(run);
      EXPECT_TRUE(o.exited && o.status == 1) << describe(o);
      expectOneLine(o, std::string("cannot write the ") + (option == std::string("--help") ? "usage: " : "version: "));
    }
  }
}

// Memory and address space that run short: a failed allocation outside the
// screens' own "Out of memory" is one line and status 1, never an abort; the
// screens' stack is reserved to fit the limit in force, and when even the
// reservation asked for cannot be had, the line says how to ask for less.
TEST(AddressSpace, LimitsAreMetWithOneLineOrFitInto) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  Scratch scratch;
  writeFile(scratch / "long.keys", std::string(60u << 20, '1'));  // within the bound, too much for the memory left
  writeFile(scratch / "quit.keys", "3\n2\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    rlim_t limit;
    int status;
    const char* message;  // the line on standard error, nullptr for none
  };
  const std::vector<Case> cases = {
      // 160 MiB: room for the program and its libraries, not for the keys (200 MiB
      // fits them once the program maps no more than it needs).
      {"a script whose keys do not fit in memory", {"--keys", (scratch / "long.keys").string()}, rlim_t{160} << 20, 1,
       "out of memory"},
      {"2 GB: the default stack fits", {"--keys", (scratch / "quit.keys").string()}, rlim_t{2} << 30, 0, nullptr},
      {"a stack larger than the limit", {"--keys", (scratch / "quit.keys").string(), "--nest-stack-mib", "4096"},
       rlim_t{2} << 30, 1, "cannot reserve 4096 MiB of address space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessRun run;
    run.args = {"--headless"};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    run.addressSpaceLimit = c.limit;
    const Outcome o = runProcess(run);
    EXPECT_TRUE(o.exited && o.status == c.status) << describe(o);
    if (c.message == nullptr) {
      EXPECT_EQ(o.err, "");
    } else {
      expectOneLine(o, c.message);
    }
  }
  ProcessRun tooLarge;
  tooLarge.args = {"--headless", "--nest-stack-mib", "4096"};
  tooLarge.addressSpaceLimit = rlim_t{2} << 30;
  EXPECT_NE(runProcess(tooLarge).err.find("--nest-stack-mib"), std::string::npos);
}

// Snapshots that cannot be written: under a file-size limit or on a disk that
// fills up, a snapshot is written whole (both files) or not at all, the first
// failure is named once on standard error, no later snapshot is attempted, and
// the run's status says the dump is incomplete, while the program itself goes
// on as ever (the printed list is whole).
TEST(SnapshotFaults, AFailedSnapshotIsNamedOnceAndLeavesNothingHalfWritten) {
  Scratch scratch;
  SmallDisk disk(scratch / "disk", 16 << 10);
  const std::string list = readFile(fs::path(VELQUARIN_TEST_DATA) / ".." / "printer" / "list_48_12.txt");
  struct Case {
    const char* what;
    fs::path dump;
    std::optional<rlim_t> fileSizeLimit;
  };
  std::vector<Case> cases = {{"a file-size limit below the first picture", scratch / "limited", 1536}};
  if (disk.mounted()) cases.push_back({"a 16 KiB disk", scratch / "disk" / "dump", std::nullopt});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(scratch / "keys", "2\n48\n12\n1\n1\n2\n48\n12\n2\n\n\n\n\n\n\n1\n3\n2\n");
    ProcessRun run;
    run.args = {"--headless", "--keys", (scratch / "keys").string(), "--dump", c.dump.string(),
                "--printer", (scratch / "printed").string()};
    run.fileSizeLimit = c.fileSizeLimit;
    const Outcome o = runProcess(run);
    EXPECT_TRUE(o.exited && o.status == 1) << describe(o);
    expectOneLine(o, "cannot write the snapshot " + c.dump.string() + "/");
    EXPECT_EQ(readFile(scratch / "printed"), list) << "the program went on as ever";

    // Whole pairs numbered from 0001, each picture readable, nothing else.
    const std::vector<std::string> names = namesIn(c.dump);
    ASSERT_EQ(names.size() % 2, 0u);
    auto stem = [](std::size_t n) {
      const std::string digits = std::to_string(n);
      return std::string(4 - std::min<std::size_t>(4, digits.size()), '0') + digits;
    };
    for (std::size_t i = 0; i < names.size(); i += 2) {
      EXPECT_EQ(names[i], stem(i / 2 + 1) + ".png");
      EXPECT_EQ(names[i + 1], stem(i / 2 + 1) + ".txt");
      EXPECT_NO_THROW(readPng(c.dump / names[i]));
      const std::size_t rows = snapshotRows(c.dump / names[i + 1]).size() - 1;
      EXPECT_TRUE(rows == 25 || rows == 30) << names[i + 1] << ": " << rows << " rows";
    }
    if (c.fileSizeLimit) {
      EXPECT_TRUE(names.empty());
    } else {
      EXPECT_GE(names.size(), 2u) << "some fit on the disk";
      // Its picture or its text, whichever met the full disk.
      const std::string failed = c.dump.string() + "/" + stem(names.size() / 2 + 1);
      EXPECT_TRUE(o.err.find(failed + ".png: ") != std::string::npos || o.err.find(failed + ".txt: ") != std::string::npos)
          << "the one that failed is named: " << o.err;
    }
  }
  // A system that allows no mount namespace (a container without the right)
  // leaves the full-disk case untried: say so rather than pass in silence.
  if (!disk.mounted()) GTEST_SKIP() << "no small disk could be mounted: the full-disk case was not tried";
}

// The dump folder's files are created relative to the folder, never through a
// link: a link planted at a final name is replaced, one at a temporary name
// makes the write fail; the link's target is untouched either way.
TEST(SnapshotFaults, LinksInTheDumpFolderAreNeverFollowed) {
  Scratch scratch;
  writeFile(scratch / "target", "not the program's");
  auto opened = velquarin::DumpFolder::open(scratch / "dump");
  ASSERT_TRUE(opened) << opened.error();
  const velquarin::DumpFolder& folder = *opened;

  fs::create_symlink(scratch / "target", scratch / "dump" / "0001.txt");
  EXPECT_TRUE(folder.write({{"0001.png", "png"}, {"0001.txt", "text"}}));
  EXPECT_FALSE(fs::is_symlink(scratch / "dump" / "0001.txt"));
  EXPECT_EQ(readFile(scratch / "dump" / "0001.txt"), "text");

  fs::create_symlink(scratch / "target", scratch / "dump" / ".0002.txt.part");
  const velquarin::Status refused = folder.write({{"0002.png", "png"}, {"0002.txt", "text"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind((scratch / "dump" / "0002.txt").string() + ": ", 0), 0u) << refused.error();
  EXPECT_FALSE(fs::exists(scratch / "dump" / "0002.png")) << "a pair is written whole or not at all";
  EXPECT_FALSE(fs::exists(scratch / "dump" / ".0002.png.part"));
  EXPECT_EQ(readFile(scratch / "target"), "not the program's");
}

// A field that begins in column 80 of the last row: its first character stays
// there while the rest of the line goes on in the scroll area, which scrolls
// once for it. Deleting back to the start erases that character, and writing
// on past it again neither scrolls again nor leaves a second copy behind.
TEST(LineField, FieldThatBeginsInTheLastColumnOfTheLastRow) {
  RunState run;
  beginRun(run);
  loadTestFont();
  FakePresenter presenter;
  for (Key key : {charKey('1'), charKey('2'), charKey(8), charKey(8), charKey('7'), charKey('8'),
                  extKey(ExtKey::Home), charKey('9'), charKey(kEnterCode)}) {
    presenter.events.push_back(keyEvent(key));
  }
  startKeyboard(run, KeySource::Window, {}, &presenter);
  setScreenMode(run, 12);
  for (int16_t row = 26; row <= 29; ++row) {
    locate(run, row, 1);
    printString(run, std::string(80, static_cast<char>('A' + row - 26)), PrintEnd::KeepLine);
  }
  locate(run, 30, 78);  // "? " in columns 78 and 79: the field begins in column 80
  EXPECT_EQ(inputInteger(run, ""), 98);

  // Two scrolls: one when the line first passes column 80, one for Enter.
  std::vector<std::string> rows{""};
  std::istringstream text(displayText(run.display));
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  for (std::size_t row = 24; row <= 27; ++row) {
    EXPECT_EQ(rows[row], std::string(80, static_cast<char>('A' + row - 24))) << "row " << row;
  }
  EXPECT_EQ(rows[28], "8" + std::string(79, ' '));
  EXPECT_EQ(rows[29], std::string(80, ' '));
  EXPECT_EQ(rows[30], std::string(77, ' ') + "? 9");
}

// Standard input that ends before Enter, from a pipe or a file, at the main
// menu or in either field of the entry screen: the one-line report, no key
// wait, exit status 0, the display restored.
TEST(StandardInputFaults, InputThatEndsMidEntryIsReportedAndTheProgramEnds) {
  struct Case {
    const char* what;
    Input input;
    std::string bytes;
    std::string address;  // 0001: a whole-number question, 0002: a measurement
  };
  const std::vector<Case> cases = {
      {"nothing at all, from a pipe", Input::Pipe, "", "0303:0001"},
      {"a choice without Enter, from a pipe", Input::Pipe, "3", "0303:0001"},
      {"half a width, from a file", Input::File, "2\r4", "0303:0002"},
      {"no focal length, from a pipe with LF line ends", Input::Pipe, "2\n48\n", "0303:0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    ProcessRun run;
    run.args = {"--headless", "--dump", (scratch / "dump").string()};
    run.input = c.input;
    run.inputBytes = c.bytes;
    run.environment = {"NO87="};
    const Outcome o = runProcess(run);
    EXPECT_EQ(o.out, reportOf("Input past end of file", c.address));
    EXPECT_EQ(o.err, "");
    expectCleanEnding(o, scratch / "dump");
  }
}

// Standard output that cannot take the report: the report is attempted, the
// program still restores the display and exits 0; neither a closed pipe
// (SIGPIPE) nor a file at its size limit (SIGXFSZ) ends it, also when the
// NO87 text is written at start-up, before the program's own signal set-up.
TEST(StandardOutputFaults, ReportThatCannotBeWrittenStillEndsCleanly) {
  struct Case {
    const char* what;
    Output output;
    std::optional<rlim_t> fileSizeLimit;
    std::string expectedOut;
  };
  const std::string report = reportOf("Input past end of file", "0303:0002");
  const std::vector<Case> cases = {
      {"a file", Output::File, std::nullopt, "note\r\n" + report},
      {"a pipe nobody reads", Output::ClosedPipe, std::nullopt, ""},
      {"a file at its size limit", Output::File, 0, ""},
      {"a file that fills up during the report", Output::File, 20, ("note\r\n" + report).substr(0, 20)},
      // A character device other than a terminal counts as the console: the
      // report is shown on the display instead.
      {"/dev/full", Output::DevFull, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    ProcessRun run;
    run.args = {"--headless"};
    if (!c.fileSizeLimit) run.args.insert(run.args.end(), {"--dump", (scratch / "dump").string()});
    run.input = Input::File;
    run.inputBytes = "2\r48\r";  // ends at the focal length, in graphics mode
    run.output = c.output;
    run.fileSizeLimit = c.fileSizeLimit;
    run.environment = {"NO87=note"};
    const Outcome o = runProcess(run);
    EXPECT_TRUE(o.exited && o.status == 0) << describe(o);
    EXPECT_EQ(o.out, c.expectedOut);
    if (!c.fileSizeLimit) expectCleanEnding(o, scratch / "dump");
  }
}

// Lines of 255 characters and more, control characters, bytes 128 to 255 and
// a NUL, typed at the main menu from standard input or a key script: the line
// holds at most 255 characters, nothing that is not a number reaches the menu,
// and the session goes on to its normal end.
TEST(StrangeInput, LongLinesControlCharactersAndHighBytesAreAnsweredInPlace) {
  std::string highBytes;
  for (int code = 128; code <= 255; ++code) highBytes += static_cast<char>(code);
  enum class From { Stdin, Script };
  struct Case {
    const char* what;
    From from;
    std::string line;
    const char* answer;  // what the question shows after the entry
    int ninesShown;      // the digits 9 the field shows, -1 when not counted
  };
  const std::vector<Case> cases = {
      // A script presses one key at a time: the 256th and later are refused.
      {"300 digits, one at a time", From::Script, std::string(300, '9'), "Overflow", 255},
      {"300 digits, then Backspace and 3 more", From::Script, std::string(300, '9') + "{Backspace}999", "Overflow",
       255},
      // Typed-ahead keys go in as groups of up to 16 (15 groups of 16 and one of 15 here).
      {"255 digits typed ahead", From::Stdin, std::string(255, '9'), "Overflow", 255},
      {"bytes 128 to 255", From::Stdin, highBytes, "Redo from start", -1},
      {"character keys among the control codes", From::Stdin,
       std::string("\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f", 12), "Redo from start", -1},
      {"a NUL byte is no key", From::Stdin, std::string("1\0" "2x", 4), "Redo from start", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    ProcessRun run;
    run.args = {"--headless", "--dump", (scratch / "dump").string()};
    if (c.from == From::Script) {
      writeFile(scratch / "keys", c.line + "\n3\n2\n");
      run.args.insert(run.args.end(), {"--keys", (scratch / "keys").string()});
    } else {
      run.input = Input::Pipe;
      run.inputBytes = c.line + "\r3\r2\r";
    }
    const Outcome o = runProcess(run);
    EXPECT_EQ(o.out, "") << "a normal end writes nothing";
    expectCleanEnding(o, scratch / "dump");
    const std::vector<fs::path> shots = snapshotFiles(scratch / "dump");
    ASSERT_GE(shots.size(), 3u);
    EXPECT_TRUE(anyRowHas(shots[1], c.answer)) << readFile(shots[1]);
    EXPECT_TRUE(anyRowHas(shots[1], "Redo from start"));
    if (c.ninesShown >= 0) {
      const std::string text = readFile(shots[1]);
      EXPECT_EQ(std::count(text.begin(), text.end(), '9'), c.ninesShown) << text;
    }
  }
  // The high bytes are shown as their own characters, from column 12 of row 18.
  Scratch scratch;
  ProcessRun run;
  run.args = {"--headless", "--dump", (scratch / "dump").string()};
  run.input = Input::Pipe;
  run.inputBytes = "\x80\x81\x82\xe0\xfe\r3\r2\r";
  const Outcome o = runProcess(run);
  expectCleanEnding(o, scratch / "dump");
  const std::vector<fs::path> shots = snapshotFiles(scratch / "dump");
  ASSERT_GE(shots.size(), 2u);
  EXPECT_EQ(snapshotRows(shots[1])[18].substr(0, 11 + 5 * 2 + 2), "1, 2 or 3? \u00c7\u00fc\u00e9\u03b1\u25a0 ");
}

// A printer that fails in the middle of the list (a file that reaches its size
// limit after 500 bytes): the bytes sent stay sent, nothing after them is sent,
// the report names the fault, and the program ends with status 0, also when the
// abnormal ending waits for a key and the keys then run out.
TEST(PrinterFaults, FailureInTheMiddleOfTheListKeepsWhatWasSent) {
  const std::string full = readFile(fs::path(VELQUARIN_TEST_DATA) / ".." / "printer" / "list_48_12.txt");
  ASSERT_EQ(full.size(), 1021u);
  for (Output output : {Output::Pipe, Output::DevNull}) {
    SCOPED_TRACE(output == Output::Pipe ? "report to a pipe" : "report on the display, then the key wait");
    Scratch scratch;
    writeFile(scratch / "keys", "2\n48\n12\n1\n");
    ProcessRun run;
    run.args = {"--headless", "--keys", (scratch / "keys").string(), "--printer", (scratch / "printed").string()};
    run.output = output;
    run.fileSizeLimit = 500;
    const Outcome o = runProcess(run);
    EXPECT_TRUE(o.exited && o.status == 0) << describe(o);
    EXPECT_EQ(readFile(scratch / "printed"), full.substr(0, 500));
    if (output == Output::Pipe) {
      EXPECT_EQ(o.out, reportOf("Device I/O error", "0302:0001"));
    }
  }
}

// The keys run out (as when the window is closed) during an entry, at any
// question, or during the abnormal ending's key wait: the program ends through
// its ending steps, restores the display and exits 0.
TEST(KeysRunOut, DuringAnEntryOrTheKeyWaitTheProgramEndsCleanly) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> printer;
    const char* keyWaitRow10;  // the report at the key wait, if there is one
  };
  const std::vector<Case> cases = {
      {"before any key", "", {}, nullptr},
      {"in the middle of a width", "2\n4", {}, nullptr},
      {"at the focal length", "2\n48\n", {}, nullptr},
      {"at the point list's question", "2\n48\n12\n2\n", {}, nullptr},
      {"at the quick study", "1\n", {}, nullptr},
      {"at the key wait after a printer fault", "2\n48\n12\n1\n", {"--printer", "/dev/full"},
       "Out of paper in module FOCALIX8 at address 0302:0001"},
      {"at the key wait after a break", "2\n48\n{Ctrl-Break}", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    writeFile(scratch / "keys", c.keys);
    ProcessRun run;
    run.args = {"--headless", "--keys", (scratch / "keys").string(), "--dump", (scratch / "dump").string()};
    run.args.insert(run.args.end(), c.printer.begin(), c.printer.end());
    run.output = Output::DevNull;  // the console: an abnormal ending waits for a key
    const Outcome o = runProcess(run);
    expectCleanEnding(o, scratch / "dump");
    const std::vector<fs::path> shots = snapshotFiles(scratch / "dump");
    if (c.keyWaitRow10 != nullptr) {
      ASSERT_GE(shots.size(), 2u);
      const std::vector<std::string> waiting = snapshotRows(shots[shots.size() - 2]);
      EXPECT_EQ(waiting[10].substr(0, std::strlen(c.keyWaitRow10)), c.keyWaitRow10);
      EXPECT_EQ(waiting[12].substr(0, 31), "Hit any key to return to system");
    }
  }
}

namespace {

// Stands in for the window: the keys typed ahead are all there at the first
// look; later, while the program waits, it hands out `later` and then closes.
class TypeAheadWindow : public Presenter {
 public:
  std::deque<PresenterEvent> ahead;
  std::deque<PresenterEvent> later;
  std::string lastShown;  // the display text at the last key wait

  void present(const Display& shown) override { lastShown = displayText(shown); }
  std::optional<PresenterEvent> poll(int timeoutMs) override {
    std::deque<PresenterEvent>& from = timeoutMs == 0 ? ahead : later;
    if (from.empty()) {
      if (timeoutMs == 0) return std::nullopt;
      return closedEvent();
    }
    PresenterEvent event = from.front();
    from.pop_front();
    return event;
  }
  void beep() override {}
};

}  // namespace

// Ctrl-Break and Ctrl-C with keys waiting, in the real main menu: Ctrl-Break
// drops the keys typed before it, Ctrl-C does not; the keys after either are
// discarded, never acted on; the key wait ends on a key or when the window
// closes; the program ends with status 0.
TEST(Breaks, BreakWithKeysWaitingEndsTheProgramWithoutActingOnThem) {
  struct Case {
    const char* what;
    Key breakKey;
    std::optional<PresenterEvent> atTheKeyWait;  // nothing: the window closes
    const char* row18;
  };
  const std::vector<Case> cases = {
      {"Ctrl-Break, then a key", extKey(ExtKey::CtrlBreak), keyEvent(charKey(' ')), "1, 2 or 3? *Break* "},
      {"Ctrl-Break, then the window closes", extKey(ExtKey::CtrlBreak), std::nullopt, "1, 2 or 3? *Break* "},
      {"Ctrl-C, then a key", charKey(kCtrlCCode), keyEvent(charKey('q')), "1, 2 or 3? 12*Break* "},
      {"Ctrl-C, then Ctrl-Break at the key wait", charKey(kCtrlCCode), keyEvent(extKey(ExtKey::CtrlBreak)),
       "1, 2 or 3? 12*Break* "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunState run;
    beginRun(run);
    loadTestFont();
    setEndingPause(run, EndingPause::None);
    run.console = ConsoleFlags{true, true};
    TypeAheadWindow window;
    for (Key key : {charKey('1'), charKey('2'), c.breakKey, charKey('3'), charKey(kEnterCode), charKey('2'),
                    charKey(kEnterCode)}) {
      window.ahead.push_back(keyEvent(key));
    }
    if (c.atTheKeyWait) window.later.push_back(*c.atTheKeyWait);
    startKeyboard(run, KeySource::Window, {}, &window);
    EXPECT_EQ(runScreens(run), 0);
    std::vector<std::string> rows{""};
    std::istringstream text(window.lastShown);
    for (std::string line; std::getline(text, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 26u) << window.lastShown;
    EXPECT_EQ(rows[18].substr(0, std::strlen(c.row18)), c.row18);
    EXPECT_EQ(rows[19].substr(0, 31), "Hit any key to return to system");
    EXPECT_EQ(run.display.rows, 25) << "still the main menu's text mode: no closing screen was opened";
    EXPECT_EQ(run.display.cells[(25 - 1) * kTextCols].code, ' ');
  }
}

// Ctrl-C at the main menu and the end of standard input right after it: the
// break arrived first, so it wins every time, never "Input past end of file".
// (The break is taken by the thread that reads the keys, so it is seen before
// the end of input can be.)
TEST(Breaks, ABreakJustBeforeTheEndOfInputWinsEveryTime) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    Scratch scratch;
    ProcessRun run;
    run.args = {"--headless", "--dump", (scratch / "dump").string()};
    run.input = Input::OpenPipe;
    run.output = Output::File;
    run.environment = {"NO87="};
    RunningProcess program(run);
    for (int i = 0; i < 400 && !fs::exists(scratch / "dump" / "0001.txt"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(scratch / "dump" / "0001.txt"));
    program.sendSignal(SIGINT);
    program.closeInput();
    const Outcome o = program.finish();
    EXPECT_TRUE(o.exited && o.status == 0) << describe(o);
    ASSERT_EQ(o.out, "*Break*") << describe(o);
  }
}

// Why no window opened, in the user's terms: the display named in the
// environment that does not answer, not the name of SDL's driver.
TEST(WindowFaults, TheReasonNamesTheDisplayThatDoesNotAnswer) {
  using velquarin::DisplayEnvironment;
  struct Case {
    DisplayEnvironment names;
    const char* sdlError;
    const char* reason;
  };
  const Case cases[] = {
      {{":99", "", ""}, "x11 not available", "no X server answers at :99 (DISPLAY)"},
      {{"", "wayland-7", ""}, "wayland not available", "no Wayland compositor answers at wayland-7 (WAYLAND_DISPLAY)"},
      {{":1", "wayland-0", ""}, "",
       "no X server answers at :1 (DISPLAY), and no Wayland compositor answers at wayland-0 (WAYLAND_DISPLAY)"},
      {{"", "", ""}, "", "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {{":0", "", ""}, "Couldn't find matching GLX visual", "Couldn't find matching GLX visual"},
      {{":0", "", "kmsdrm"}, "kmsdrm not available", "SDL's video driver kmsdrm (SDL_VIDEODRIVER): kmsdrm not available"},
  };
  for (const Case& c : cases) EXPECT_EQ(velquarin::windowFailureReason(c.names, c.sdlError), c.reason) << c.sdlError;
}

// The renderer asked for comes first, the other after it; SDL's Wayland
// driver has no window framebuffer for the software renderer, so there the
// accelerated one comes first whichever is asked for.
TEST(WindowFaults, TheRendererFallsBackWhereThereIsNoFramebuffer) {
  using velquarin::WindowRenderer;
  constexpr WindowRenderer kSoftware = WindowRenderer::Software;
  constexpr WindowRenderer kAccelerated = WindowRenderer::Accelerated;
  struct Case {
    WindowRenderer asked;
    const char* driver;
    std::vector<WindowRenderer> tried;
  };
  const Case cases[] = {
      {kSoftware, "x11", {kSoftware, kAccelerated}},
      {kSoftware, "wayland", {kAccelerated, kSoftware}},
      {kSoftware, "kmsdrm", {kSoftware, kAccelerated}},
      {kSoftware, "", {kSoftware, kAccelerated}},
      {kAccelerated, "x11", {kAccelerated, kSoftware}},
      {kAccelerated, "wayland", {kAccelerated, kSoftware}},
  };
  for (const Case& c : cases) EXPECT_EQ(velquarin::renderersToTry(c.asked, c.driver), c.tried) << c.driver;
}

// The same from the real program: one line on standard error, the display's
// name in it, nothing of the libraries' own, and status 1.
TEST(WindowFaults, NoDisplayThereIsOneLineNamingIt) {
  int number = 150;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
         fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
    ++number;
  }
  const std::string display = ":" + std::to_string(number);
  struct Case {
    std::vector<std::string> set;
    std::vector<std::string> unset;
    std::string said;
  };
  const Case cases[] = {
      {{"DISPLAY=" + display}, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, "no X server answers at " + display},
      {{"WAYLAND_DISPLAY=velquarin-no-compositor"}, {"DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
       "no Wayland compositor answers at velquarin-no-compositor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ProcessRun run;
    run.environment = c.set;
    // Under the sanitizers: what SDL's system libraries (D-Bus) keep is not
    // the program's to judge, as for the window tests.
    run.environment.push_back("ASAN_OPTIONS=detect_leaks=0:halt_on_error=1");
    run.unsetEnvironment = c.unset;
    const Outcome o = runProcess(run);
    EXPECT_TRUE(o.exited && o.status == 1) << describe(o);
    expectOneLine(o, "cannot open a window: " + c.said);
  }
}

// A stack too small for the nest: the program ends with the "Out of memory"
// report instead of crashing, whether the stack is too small for even the first
// screen or runs out deep in a nest of entry screens and main menus.
TEST(NestRoom, TooSmallAStackEndsWithOutOfMemory) {
  struct Case {
    const char* what;
    const char* stackMib;
  };
  for (const Case& c : {Case{"no room for the first screen", "1"}, Case{"room for a nest", "6"}}) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    std::string keys;
    for (int i = 0; i < 100000; ++i) keys += "2\n1\n";  // main menu 2, then width 1: a new main menu
    writeFile(scratch / "keys", keys);
    ProcessRun run;
    run.args = {"--headless", "--keys", (scratch / "keys").string(), "--nest-stack-mib", c.stackMib};
    run.timeoutSeconds = 300;
    const Outcome o = runProcess(run);
    EXPECT_TRUE(o.exited && o.status == 0) << describe(o);
    EXPECT_EQ(o.out, reportOf("Out of memory", "0101:0001"));
  }
}

namespace {

struct NestFigures {
  long peakKib = 0;
  long baseKib = 0;
  double bytesPerScreen = 0;
};

// Opens `screens` screens in one nest by repeating `cycle` (which opens two),
// ends with `ending` (which opens the last two and ends the program), and
// measures the peak memory against a run that opens just those two.
NestFigures deepNest(const std::string& cycle, const std::string& ending, long screens) {
  Scratch scratch;
  std::string keys;
  keys.reserve(static_cast<std::size_t>(screens / 2) * cycle.size() + ending.size());
  for (long opened = 2; opened < screens; opened += 2) keys += cycle;
  keys += ending;
  writeFile(scratch / "deep", keys);
  writeFile(scratch / "shallow", ending);

  NestFigures figures;
  for (const char* which : {"shallow", "deep"}) {
    ProcessRun run;
    run.args = {"--headless", "--keys", (scratch / which).string()};
    run.timeoutSeconds = 600;
    const Outcome o = runProcess(run);
    EXPECT_TRUE(o.exited && o.status == 0) << which << ": " << describe(o);
    EXPECT_EQ(o.out, "") << which << ": a normal end writes nothing";
    (std::string(which) == "deep" ? figures.peakKib : figures.baseKib) = o.peakRssKib;
  }
  figures.bytesPerScreen = static_cast<double>(figures.peakKib - figures.baseKib) * 1024 / static_cast<double>(screens - 2);
  return figures;
}

void printFigures(const char* chain, long screens, const NestFigures& f) {
  std::printf("deep nest: %ld screens (%s): peak memory %.1f MiB, %.1f MiB for 2 screens, %.0f bytes per open screen\n",
              screens, chain, static_cast<double>(f.peakKib) / 1024.0, static_cast<double>(f.baseKib) / 1024.0, f.bytesPerScreen);
  std::fflush(stdout);
}

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr bool kOptimisedBuild = false;
#else
constexpr bool kOptimisedBuild = true;
#endif

}  // namespace

// A million screens in one nest: main menu 3 opens the closing screen, whose 1
// opens a new main menu, and so on; the innermost closing screen's Quit ends
// the program normally.
TEST(SlowDeepNest, MillionScreensInOneNestThenQuit) {
  constexpr long kScreens = 1000000;
  const NestFigures f = deepNest("3\n1\n", "3\n2\n", kScreens);
  printFigures("main menu 3, closing screen 1", kScreens, f);
}

// The nest through the entry screen (main menu 2, then width 1 opens a new main
// menu): both screens go on after the screen they opened comes back, so every
// one of them holds its frame on the stack.
TEST(SlowDeepNest, EntryScreensAndMainMenusHoldTheirFrames) {
  const long screens = kOptimisedBuild ? 200000 : 10000;
  const NestFigures f = deepNest("2\n1\n", "3\n2\n", screens);
  printFigures("main menu 2, entry screen width 1", screens, f);
  EXPECT_LT(f.bytesPerScreen, kOptimisedBuild ? 1024 : 16384);
}
