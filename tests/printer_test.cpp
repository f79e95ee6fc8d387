// The printer: the placement and line-break rules, the bytes a device or file
// receives, each failure message from a real system report, and CUPS jobs on a
// private scheduler that the tests start themselves.
#include "services/printer.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "platform/printer_device.h"
#include "process_support.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/display.h"
#include "services/fatal_error.h"
#include "services/keyboard.h"
#include "services/snapshot.h"
#include "services/standard_output.h"
#include "services/text_screen.h"
#include "test_support.h"

using namespace velquarin;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace session;

namespace {

const std::string kCrLf = "\r\n";

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// Runs a print that must end the program and returns the code it reported.
template <typename Print>
std::optional<FatalCode> failureOf(const RunState& run, Print print) {
  try {
    print();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
    return lastFatalCode(run);
  }
  ADD_FAILURE() << "the print went through";
  return std::nullopt;
}

// Each test starts as a fresh run whose report goes to standard output
// without a key wait.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beginRun(run);
    run.console = ConsoleFlags{false, false};
    setEndingPause(run, EndingPause::None);
  }
  void printTo(const fs::path& path) { choosePrinter(run, PrinterTarget{PrinterKind::Path, path.string()}); }

  Scratch scratch_;
  const fs::path dir_ = scratch_.dir();

  RunState run;
};

}  // namespace

TEST(PrinterLine, PlacementAndTheBreakAfterThe80thCharacter) {
  struct Case {
    const char* what;
    int column;
    std::string text;
    PrintEnd end;
    std::string bytes;
    int columnAfter;
  };
  const std::string ten = " 1148.167 ";
  const Case cases[] = {
      {"empty line", 0, "", PrintEnd::NewLine, kCrLf, 0},
      {"empty item always fits", 79, "", PrintEnd::KeepLine, "", 79},
      {"79 characters", 0, letters(79), PrintEnd::NewLine, letters(79) + kCrLf, 0},
      {"80 characters: an empty line follows", 0, letters(80), PrintEnd::NewLine, letters(80) + kCrLf + kCrLf, 0},
      {"80 characters kept", 0, letters(80), PrintEnd::KeepLine, letters(80) + kCrLf, 0},
      {"84 characters", 0, letters(84), PrintEnd::NewLine, letters(80) + kCrLf + letters(84).substr(80) + kCrLf, 0},
      {"97 characters", 0, letters(97), PrintEnd::NewLine, letters(80) + kCrLf + letters(97).substr(80) + kCrLf, 0},
      {"number at 70 fits and ends the line", 70, ten, PrintEnd::KeepLine, ten + kCrLf, 0},
      {"number at 71 moves", 71, ten, PrintEnd::KeepLine, kCrLf + ten, 10},
      {"number at 75 moves", 75, ten, PrintEnd::NewLine, kCrLf + ten + kCrLf, 0},
      {"never moved from column 0", 0, letters(170), PrintEnd::KeepLine,
       letters(80) + kCrLf + letters(160).substr(80) + kCrLf + letters(170).substr(160), 10},
      {"carriage return restarts the count", 60, "ab\rcd", PrintEnd::KeepLine, "ab\rcd", 2},
      {"backspace takes one back, not below 0", 1, "\b\bx", PrintEnd::KeepLine, "\b\bx", 1},
      {"other control codes do not count", 79, "\a", PrintEnd::KeepLine, "\a", 79},
  };
  for (const Case& c : cases) {
    const PrinterItem item = layoutPrinterItem(c.column, c.text, c.end);
    EXPECT_EQ(item.bytes, c.bytes) << c.what;
    EXPECT_EQ(item.printerColumn, c.columnAfter) << c.what;
  }
}

TEST(PrinterErrorTable, SystemReportsAndLineStatus) {
  const std::pair<int, FatalCode> errors[] = {
      {ENOSPC, FatalCode::OutOfPaper},        {ENOENT, FatalCode::DeviceUnavailable},
      {ENODEV, FatalCode::DeviceUnavailable}, {ENXIO, FatalCode::DeviceUnavailable},
      {EACCES, FatalCode::PermissionDenied},  {EPERM, FatalCode::PermissionDenied},
      {EROFS, FatalCode::PermissionDenied},   {EBUSY, FatalCode::PermissionDenied},
      {EISDIR, FatalCode::PermissionDenied},  {EPIPE, FatalCode::DeviceIoError},
      {EIO, FatalCode::DeviceIoError},        {EFBIG, FatalCode::DeviceIoError},
  };
  for (auto [error, code] : errors) EXPECT_EQ(codeForSystemError(error), code) << error;

  // The status byte of an I/O error: 0x10 selected, 0x08 no error (active low).
  EXPECT_EQ(codeForLinePrinterStatus(0x08), FatalCode::DeviceTimeout);  // off line
  EXPECT_EQ(codeForLinePrinterStatus(0x00), FatalCode::DeviceTimeout);
  EXPECT_EQ(codeForLinePrinterStatus(0x10), FatalCode::DeviceFault);
  EXPECT_EQ(codeForLinePrinterStatus(0x18), FatalCode::DeviceIoError);
  EXPECT_EQ(codeForLinePrinterStatus(0x98), FatalCode::DeviceIoError);

  EXPECT_TRUE(stateReasonsSayMediaEmpty("media-empty-error"));
  EXPECT_TRUE(stateReasonsSayMediaEmpty("toner-low-warning,media-empty"));
  EXPECT_TRUE(stateReasonsSayMediaEmpty("media-empty-warning"));
  EXPECT_FALSE(stateReasonsSayMediaEmpty("none"));
  EXPECT_FALSE(stateReasonsSayMediaEmpty("media-empty-report"));
  EXPECT_FALSE(stateReasonsSayMediaEmpty("media-needed,media-low"));
}

TEST_F(PrinterTest, OpenedAtTheFirstByteEachLineWholeAtItsEndClosedWithNothingMore) {
  const fs::path out = dir_ / "points.txt";
  { std::ofstream(out) << "an older list, longer than what is printed now"; }
  printTo(out);
  printer::printString(run, "", PrintEnd::KeepLine);
  EXPECT_FALSE(printerIsOpen(run)) << "an empty item sends no byte";
  EXPECT_EQ(readFile(out), "an older list, longer than what is printed now");

  printer::printString(run, "abc", PrintEnd::KeepLine);
  EXPECT_TRUE(printerIsOpen(run));
  EXPECT_EQ(readFile(out), "") << "emptied at the opening; the line goes out at its end";
  printer::printString(run, "de", PrintEnd::NewLine);
  EXPECT_EQ(readFile(out), "abcde" + kCrLf) << "the column carries over between items";
  printer::printString(run, "f", PrintEnd::KeepLine);
  closePrinter(run);
  EXPECT_FALSE(printerIsOpen(run));
  EXPECT_EQ(readFile(out), "abcde" + kCrLf + "f") << "a line without its end goes out at the close";
}

// Read through a pipe: a line's bytes arrive together when the line is made,
// and none of it before.
TEST_F(PrinterTest, ALineArrivesInOneWrite) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  printTo(fifo);
  auto readNow = [reader] {
    char got[512];
    const ssize_t n = ::read(reader, got, sizeof got);
    return n > 0 ? std::string(got, static_cast<std::size_t>(n)) : std::string();
  };
  printer::printString(run, "      x=", PrintEnd::KeepLine);
  printer::printInteger(run, 7, PrintEnd::KeepLine);
  printer::printString(run, "  y=", PrintEnd::KeepLine);
  EXPECT_EQ(readNow(), "");
  printer::printSingle(run, 1.0625f, PrintEnd::NewLine);
  EXPECT_EQ(readNow(), "      x= 7   y= 1.0625 " + kCrLf);
  printer::printString(run, letters(84), PrintEnd::NewLine);
  EXPECT_EQ(readNow(), letters(80) + kCrLf + letters(84).substr(80) + kCrLf);
  closePrinter(run);
  ::close(reader);
}

TEST_F(PrinterTest, LongLinesAndNumbersAtTheRightMargin) {
  const fs::path out = dir_ / "margins.txt";
  printTo(out);
  const std::string ten = " 1148.167 ";
  printer::printString(run, letters(80), PrintEnd::NewLine);
  printer::printString(run, letters(84), PrintEnd::NewLine);
  printer::printString(run, letters(97), PrintEnd::NewLine);
  printer::printString(run, letters(70), PrintEnd::KeepLine);
  printer::printSingle(run, 6889.0f / 6.0f, PrintEnd::KeepLine);
  printer::printString(run, letters(75), PrintEnd::KeepLine);
  printer::printSingle(run, 6889.0f / 6.0f, PrintEnd::NewLine);
  printer::printString(run, "      x=", PrintEnd::KeepLine);
  printer::printInteger(run, -32768, PrintEnd::NewLine);
  printer::printString(run, "", PrintEnd::NewLine);
  printer::printString(run, "", PrintEnd::NewLine);
  closePrinter(run);
  EXPECT_EQ(readFile(out), letters(80) + kCrLf + kCrLf +                               // 80
                               letters(80) + kCrLf + letters(84).substr(80) + kCrLf +  // 84
                               letters(80) + kCrLf + letters(97).substr(80) + kCrLf +  // 97
                               letters(70) + ten + kCrLf +                             // number ends at 80
                               letters(75) + kCrLf + ten + kCrLf +                     // number moves
                               "      x=-32768 " + kCrLf + kCrLf + kCrLf);
}

TEST_F(PrinterTest, EachFailureFromWhatTheSystemReports) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    fs::path path;
    FatalCode code;
  };
  const Case cases[] = {
      {"a path in a missing folder", dir_ / "missing" / "points.txt", FatalCode::DeviceUnavailable},
      {"a printer device that is not there", "/dev/velquarin-no-printer", FatalCode::DeviceUnavailable},
      {"a FIFO nobody reads", fifo, FatalCode::DeviceUnavailable},
      {"a directory", dir_, FatalCode::PermissionDenied},
      {"a file the system protects", "/proc/sys/kernel/ostype", FatalCode::PermissionDenied},
      {"a device that is full", "/dev/full", FatalCode::OutOfPaper},
  };
  for (const Case& c : cases) {
    beginRun(run);
    run.console = ConsoleFlags{false, false};
    printTo(c.path);
    EXPECT_EQ(failureOf(run, [&] { printer::printString(run, "x", PrintEnd::NewLine); }), c.code) << c.what;
  }
  EXPECT_FALSE(fs::exists("/dev/velquarin-no-printer")) << "nothing is created below /dev";
}

// Whether a path is below /dev is decided on the folder it resolves to, not
// on the path as typed: no way of spelling it creates a file in /dev, and a
// path that only passes through /dev on its way elsewhere is a file like any other.
TEST_F(PrinterTest, NothingIsCreatedBelowDevHoweverThePathIsSpelt) {
  const std::string name = "velquarin-test-" + std::to_string(::getpid());
  const fs::path inDev = fs::path("/dev") / name;
  fs::create_symlink(inDev, dir_ / "link-to-dev");
  fs::create_symlink("/dev", dir_ / "dev-folder");
  struct Case {
    const char* what;
    std::string path;
    bool fromDev;  // run with /dev as the working folder
  };
  const Case cases[] = {
      {"a link to a new file in /dev", (dir_ / "link-to-dev").string(), false},
      {"a name relative to /dev", name, true},
      {"a dot-relative name in /dev", "./" + name, true},
      {"a doubled slash", "//dev/" + name, false},
      {"a dot folder", "/dev/./" + name, false},
      {"a folder that is a link to /dev", (dir_ / "dev-folder" / name).string(), false},
  };
  const fs::path before = fs::current_path();
  for (const Case& c : cases) {
    beginRun(run);
    run.console = ConsoleFlags{false, false};
    if (c.fromDev) fs::current_path("/dev");
    printTo(c.path);
    EXPECT_EQ(failureOf(run, [&] { printer::printString(run, "x", PrintEnd::NewLine); }), FatalCode::DeviceUnavailable)
        << c.what;
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(inDev))) << c.what;
    std::error_code ignored;
    fs::remove(inDev, ignored);
  }

  // Through /dev and out again: an ordinary file, made and written.
  beginRun(run);
  run.console = ConsoleFlags{false, false};
  const fs::path roundabout = fs::path("/dev/..") / dir_.relative_path() / "points.txt";
  printTo(roundabout);
  printer::printString(run, "abc", PrintEnd::KeepLine);
  closePrinter(run);
  EXPECT_EQ(readFile(dir_ / "points.txt"), "abc");
}

TEST_F(PrinterTest, AReaderThatGoesAwayIsAnIoErrorNotTheEndOfTheProgram) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  printTo(fifo);
  printer::printString(run, "abc", PrintEnd::NewLine);
  char got[8] = {};
  ASSERT_EQ(::read(reader, got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "abc" + kCrLf);
  ::close(reader);
  EXPECT_EQ(failureOf(run, [&] { printer::printString(run, "d", PrintEnd::NewLine); }), FatalCode::DeviceIoError);
}

TEST_F(PrinterTest, ADeviceThatTakesNothingMoreTimesOut) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never read: the pipe fills up
  ASSERT_GE(reader, 0);
  beginRun(run, 200ms);
  run.console = ConsoleFlags{false, false};
  setEndingPause(run, EndingPause::None);
  printTo(fifo);
  const std::string line = letters(79);
  EXPECT_EQ(failureOf(run, [&] {
              for (int i = 0; i < 2000; ++i) printer::printString(run, line, PrintEnd::NewLine);
            }),
            FatalCode::DeviceTimeout);
  ::close(reader);
}

// The printed point list over a stand-in for the plot screen: the printer gets
// the list, the screen only the question.
class PrintedListTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    loadTestFont();
  }

  // Prints the list for the concentrator and answers the question; returns the bytes sent.
  std::string printList(ConcentratorSpec concentrator, const std::string& answer, bool& cameBack) {
    std::deque<Key> keys;
    for (char c : answer) keys.push_back(charKey(static_cast<uint8_t>(c)));
    keys.push_back(charKey(kEnterCode));
    startKeyboard(run, KeySource::Script, std::move(keys), nullptr);
    setScreenMode(run, 12);
    setColor(run, 14);
    locate(run, 5, 2);
    printString(run, "89.7620 Degrees", PrintEnd::NewLine);
    const fs::path out = dir_ / "list.txt";
    printTo(out);
    cameBack = false;
    try {
      printPointList(run, concentrator);
      cameBack = true;
    } catch (const ProgramEnd&) {
    }
    closePrinter(run);
    return readFile(out);
  }

  static std::string goldenList() { return readFile(fs::path(__FILE__).parent_path() / "printer" / "list_48_12.txt"); }
};

TEST_F(PrintedListTest, Width48Focus12SendsTheHeaderAnd24PointLines) {
  bool cameBack = false;
  const std::string bytes = printList(ConcentratorSpec{48.0f, 12.0f}, "1", cameBack);
  EXPECT_TRUE(cameBack) << "answer 1 leaves without opening anything";
  EXPECT_EQ(bytes, goldenList());

  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = bytes.find(kCrLf, start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 9u + 24u);
  EXPECT_EQ(lines[2], "olic");
  EXPECT_EQ(lines[6], "he need is there.");
  EXPECT_EQ(lines[9], "      x= 1   y= 2.083333E-02 ");
  EXPECT_TRUE(lines[12].ends_with(" .3333333 ")) << lines[12];
  EXPECT_TRUE(lines[17].ends_with(" 1.6875 ")) << lines[17];
  EXPECT_EQ(lines[32], "      x= 24   y= 12 ");

  // The question on the bottom row, over the screen as it was: the answer in
  // column 80 and its Enter scrolled rows 1 to 29 twice.
  std::vector<std::string> rows{""};
  std::istringstream screen(displayText(run.display));
  for (std::string row; std::getline(screen, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows[3], " 89.7620 Degrees" + std::string(64, ' ')) << "the screen is not redrawn";
  EXPECT_EQ(rows[30], std::string(51, ' ') + "1.) Quit  2.) Plot another? 1");
  for (std::size_t row = 1; row <= 29; ++row) {
    if (row == 3) continue;
    EXPECT_EQ(rows[row], std::string(80, ' ')) << "nothing printed shows on row " << row;
  }
}

TEST_F(PrintedListTest, Width1SendsTheHeaderOnlyAndOtherAnswersOpenTheClosingScreen) {
  bool cameBack = true;
  const std::string bytes = printList(ConcentratorSpec{1.0f, 12.0f}, "3", cameBack);
  EXPECT_EQ(bytes, goldenList().substr(0, goldenList().find("      x=")));
  EXPECT_FALSE(cameBack) << "the closing screen waits for its own answer";
  EXPECT_NE(displayText(run.display).find("Thanks for using my little program"), std::string::npos);
}

namespace {

// Whole sessions of the real program: main menu 2, width and focal length,
// plot screen choice 1 prints the list.
const std::string kPrintAt48And12 = "2\n48\n12\n1\n";

class PrinterSession : public PrinterTest {
 protected:
  // Runs the program headless with the keys as a script; standard output is
  // /dev/null, which counts as the console, unless it is a file.
  Outcome run(const std::string& keys, const std::string& printer, Output out = Output::DevNull,
              std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    fs::remove_all(dump());
    writeFile(dir_ / "keys", keys);
    ProcessRun run;
    run.args = {"--headless", "--keys", (dir_ / "keys").string()};
    if (out != Output::File) run.args.insert(run.args.end(), {"--dump", dump().string()});
    if (!printer.empty()) run.args.insert(run.args.end(), {"--printer", printer});
    run.output = out;
    run.fileSizeLimit = fileSizeLimit;
    return runProcess(run);
  }

  fs::path dump() const { return dir_ / "dump"; }
  // The rows of a snapshot counted from the end (0: the last), 1-based.
  std::vector<std::string> rowsFromEnd(std::size_t back) const {
    const std::vector<fs::path> all = snapshotFiles(dump());
    if (all.size() <= back) return {""};
    return snapshotRows(all[all.size() - 1 - back]);
  }

  static std::string golden() { return readFile(fs::path(__FILE__).parent_path() / "printer" / "list_48_12.txt"); }
};

}  // namespace

TEST_F(PrinterSession, TheListForWidth48And1ByteForByte) {
  const fs::path out = dir_ / "points.txt";
  const Outcome full = run(kPrintAt48And12 + "1\n2\n", out.string());
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(readFile(out), golden());

  // Width 1 is taken through the entry screen's return path: it opens a main
  // menu, whose closing screen comes back, and the focal length follows.
  const Outcome header = run("2\n1\n3\n9\n12\n1\n1\n2\n", out.string());
  EXPECT_EQ(header.status, 0);
  EXPECT_EQ(readFile(out), golden().substr(0, golden().find("      x=")));
}

TEST_F(PrinterSession, AFailureAtTheFirstByteIsReportedOverThePlotScreen) {
  struct Case {
    const char* what;
    fs::path printer;
    const char* message;
  };
  const Case cases[] = {
      {"a path in a missing folder", dir_ / "missing" / "points.txt", "Device unavailable"},
      {"a directory", dir_, "Permission denied"},
      {"a device that is full", "/dev/full", "Out of paper"},
  };
  for (const Case& c : cases) {
    const Outcome s = run(kPrintAt48And12 + " ", c.printer.string());
    EXPECT_EQ(s.status, 0) << c.what;
    // The key wait: the plot screen stays, its question on row 8 left the
    // cursor on row 9, so the report is on row 10 and the key line on row 12.
    const auto rows = rowsFromEnd(1);
    ASSERT_EQ(rows.size(), 31u) << c.what;
    EXPECT_EQ(rows[1].substr(0, 24), "Focal lenght is 12 units") << c.what;
    EXPECT_EQ(rows[8].substr(57, 13), "1,2,3 or 4? 1") << c.what;
    const std::string report = std::string(c.message) + " in module FOCALIX8 at address 0302:0001";
    EXPECT_EQ(rows[10], report + std::string(80 - report.size(), ' ')) << c.what;
    EXPECT_EQ(rows[11].substr(0, 60), std::string(60, ' ')) << c.what;
    EXPECT_EQ(rows[12].substr(0, 31), "Hit any key to return to system") << c.what;
    // After the key: the start mode again, cleared.
    const auto last = rowsFromEnd(0);
    ASSERT_EQ(last.size(), 26u) << c.what;
    for (std::size_t row = 1; row < last.size(); ++row) EXPECT_EQ(last[row], std::string(80, ' ')) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(PrinterSession, AFailureInTheMiddleLeavesWhatWasSentAndSendsNothingMore) {
  // A file size limit in the middle of the point lines: the next byte is
  // refused (EFBIG), and the report names the item that byte belongs to, though
  // the line goes out in one write. The line "      x= 9   y= 1.6875 " CR LF
  // starts at byte 597: "      x=" and "  y=" are strings (operation 1), " 9 "
  // a whole number (2), " 1.6875 " and the line end a single (3).
  const struct {
    std::size_t limit;
    int operation;
  } cases[] = {{597, 1}, {600, 1}, {606, 2}, {610, 1}, {615, 3}, {621, 3}};
  for (const auto& c : cases) {
    const fs::path out = dir_ / "points.txt";
    const Outcome s = run(kPrintAt48And12 + " ", out.string(), Output::File, static_cast<rlim_t>(c.limit));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(readFile(out), golden().substr(0, c.limit)) << c.limit;
    EXPECT_TRUE(s.out.starts_with("\r\nDevice I/O error in module FOCALIX8 at address 0302:000" +
                                  std::to_string(c.operation) + "\r\n"))
        << c.limit << ": " << s.out;
    EXPECT_TRUE(s.out.ends_with("\r\n")) << "no key wait when standard output is a file";
  }
}

// SIGTERM while a printer write waits for a device that takes nothing: it is
// acted on once the write goes through, at the next key wait, as a window
// close is; the program is not killed in the middle of the list.
TEST_F(PrinterSession, TermDuringABlockedWriteEndsOnceTheWriteGoesThrough) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int pipeBytes = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GE(pipeBytes, 4096);
  ProcessRun run;
  run.args = {"--headless", "--printer", fifo.string()};
  run.input = Input::OpenPipe;
  run.output = Output::File;
  RunningProcess program(run);
  std::string keys = kPrintAt48And12;
  for (int i = 0; i < 8; ++i) keys += "2\n48\n12\n1\n";  // more lists than the pipe holds
  program.type(keys);

  // The pipe fills up: the program waits in a write.
  int queued = 0;
  for (int i = 0; i < 400 && queued < pipeBytes - 100; ++i) {
    std::this_thread::sleep_for(10ms);
    ::ioctl(reader, FIONREAD, &queued);
  }
  ASSERT_GE(queued, pipeBytes - 100);
  program.sendSignal(SIGTERM);
  std::this_thread::sleep_for(200ms);
  std::string got;
  for (int i = 0; i < 400; ++i) {
    char buffer[4096];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;  // the program closed the printer
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  program.closeInput();
  const Outcome o = program.finish();
  ::close(reader);
  EXPECT_TRUE(o.exited && o.status == 0) << describe(o);
  EXPECT_EQ(o.out, "") << "a normal ending, no report";
  const std::string list = golden();
  ASSERT_GE(got.size(), static_cast<std::size_t>(pipeBytes - 100));
  EXPECT_EQ(got.size() % list.size(), 0u) << "whole lists: the one being printed was finished";
  for (std::size_t at = 0; at + list.size() <= got.size(); at += list.size()) {
    EXPECT_EQ(got.substr(at, list.size()), list);
  }
}

TEST_F(PrinterSession, AReaderThatGoesAwayBetweenTwoLists) {
  // Keys come through standard input here, so the test decides when the
  // second list is asked for: after the reader of the first one has gone.
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Close-on-exec: the program must not inherit a reader of its own.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ProcessRun run;
  run.args = {"--headless", "--printer", fifo.string()};
  run.input = Input::OpenPipe;
  run.output = Output::File;
  RunningProcess program(run);
  program.type(kPrintAt48And12);

  const std::string list = golden();
  std::string got;
  for (int i = 0; i < 400 && got.size() < list.size(); ++i) {
    char buffer[4096];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else {
      std::this_thread::sleep_for(25ms);
    }
  }
  EXPECT_EQ(got, list);
  ::close(reader);

  program.type("2\n48\n12\n1\n");  // Plot another, and print again
  program.closeInput();
  const Outcome o = program.finish();
  EXPECT_EQ(o.status, 0) << describe(o);
  EXPECT_EQ(o.out, "\r\nDevice I/O error in module FOCALIX8 at address 0302:0001\r\n");
}

// CUPS: a scheduler of the tests' own, reached only through a socket in a
// private folder, with a default queue "capture" whose jobs land in a file.
class CupsPrinterTest : public PrinterTest {
 protected:
  static void SetUpTestSuite() {
    scheduler_.emplace();
    const int status = std::system(("bash '" + script + "' start '" + schedulerDir().string() + "'").c_str());
    ASSERT_EQ(status, 0) << "the test scheduler did not start";
    setenv("CUPS_SERVER", (schedulerDir() / "cups.sock").c_str(), 1);
    setenv("CUPS_SERVERROOT", schedulerDir().c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }
  static void TearDownTestSuite() {
    std::system(("bash '" + script + "' stop '" + schedulerDir().string() + "'").c_str());
    scheduler_.reset();
  }

  static inline const std::string script =
      (fs::path(__FILE__).parent_path() / "printer" / "cups_scheduler.sh").string();

  void SetUp() override {
    PrinterTest::SetUp();
    for (const char* queue : {"capture", "empty"}) std::ofstream(queueOutput(queue), std::ios::trunc);
  }

  static fs::path queueOutput(const std::string& queue) { return schedulerDir() / (queue + ".out"); }

  // A job's bytes reach the file once the scheduler has run it.
  static std::string waitForOutput(const std::string& queue, std::size_t size) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
      text = readFile(queueOutput(queue));
      if (text.size() >= size) break;
      std::this_thread::sleep_for(50ms);
    }
    return text;
  }

  static void markOutOfPaper(const std::string& queue) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    const std::string uri = "ipp://localhost/printers/" + queue;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "media-empty-error");
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    ASSERT_EQ(cupsLastError(), IPP_STATUS_OK) << cupsLastErrorString();
  }

  static const fs::path& schedulerDir() { return scheduler_->dir(); }

  static inline std::optional<Scratch> scheduler_;
};

TEST_F(CupsPrinterTest, AJobOnTheNamedOrDefaultDestinationCarriesTheBytes) {
  std::string expected;
  const bool lp0 = fs::exists("/dev/lp0");
  const PrinterTarget targets[] = {
      {PrinterKind::Cups, "capture"}, {PrinterKind::Cups, ""}, {lp0 ? PrinterKind::Cups : PrinterKind::Default, ""}};
  for (const PrinterTarget& target : targets) {
    choosePrinter(run, target);
    printer::printString(run, letters(84), PrintEnd::NewLine);
    printer::printString(run, "      x=", PrintEnd::KeepLine);
    printer::printString(run, " 1 ", PrintEnd::NewLine);
    closePrinter(run);
    expected += letters(80) + kCrLf + letters(84).substr(80) + kCrLf + "      x= 1 " + kCrLf;
    EXPECT_EQ(waitForOutput("capture", expected.size()), expected) << target.name;
  }
}

TEST_F(CupsPrinterTest, AnAbnormalEndingStillFinishesTheJob) {
  choosePrinter(run, PrinterTarget{PrinterKind::Cups, "capture"});
  printer::printString(run, "printed before the failure", PrintEnd::NewLine);
  EXPECT_THROW(fatalError(run, FatalCode::Overflow, FailureLocation{failure_unit::kArithmetic, 1}), ProgramEnd);
  EXPECT_FALSE(printerIsOpen(run));
  EXPECT_EQ(waitForOutput("capture", 28), "printed before the failure" + kCrLf);
}

TEST_F(CupsPrinterTest, NoServerNoDestinationAndNoPaper) {
  markOutOfPaper("empty");
  struct Case {
    const char* what;
    const char* server;
    PrinterTarget target;
    FatalCode code;
  };
  const std::string noServer = (dir_ / "no-scheduler.sock").string();
  const Case cases[] = {
      {"no such destination", nullptr, {PrinterKind::Cups, "nosuch"}, FatalCode::DeviceUnavailable},
      {"out of paper", nullptr, {PrinterKind::Cups, "empty"}, FatalCode::OutOfPaper},
      {"no server", noServer.c_str(), {PrinterKind::Cups, ""}, FatalCode::DeviceUnavailable},
  };
  for (const Case& c : cases) {
    beginRun(run);
    run.console = ConsoleFlags{false, false};
    cupsSetServer(c.server);
    choosePrinter(run, c.target);
    EXPECT_EQ(failureOf(run, [&] { printer::printString(run, "x", PrintEnd::NewLine); }), c.code) << c.what;
    cupsSetServer(nullptr);
  }
  EXPECT_EQ(readFile(queueOutput("empty")), "");
}

namespace {

// The test scheduler stopped (SIGSTOP) while this lives: it keeps its socket
// and takes connections, but answers nothing, as a hung cupsd does.
class StoppedScheduler {
 public:
  explicit StoppedScheduler(const fs::path& dir) {
    // cupsd.pid names the time limit wrapped around cupsd; cupsd is its child.
    const std::string wrapper = readFile(dir / "cupsd.pid");
    const std::string id = wrapper.substr(0, wrapper.find('\n'));
    std::istringstream children(readFile("/proc/" + id + "/task/" + id + "/children"));
    children >> pid_;
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  ~StoppedScheduler() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }
  StoppedScheduler(const StoppedScheduler&) = delete;
  StoppedScheduler& operator=(const StoppedScheduler&) = delete;
  bool stopped() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

}  // namespace

// A scheduler that hangs is held to the device's wait limit: before the first
// byte it is "Device timeout", and finishing the job at the end gives up after
// the limit and names the job as unfinished on standard error; it never holds
// the program for its own minutes-long waits.
TEST_F(CupsPrinterTest, AnUnresponsiveSchedulerIsADeviceTimeout) {
  auto beginRunWithAShortLimit = [this] {
    beginRun(run, 1s);
    run.console = ConsoleFlags{false, false};
    setEndingPause(run, EndingPause::None);
  };
  beginRunWithAShortLimit();
  // Well beyond the limit, well below libcups's own waits of a minute and more.
  constexpr auto kHangBound = 20s;
  {
    choosePrinter(run, PrinterTarget{PrinterKind::Cups, "capture"});
    StoppedScheduler stopped(schedulerDir());
    ASSERT_TRUE(stopped.stopped());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(run, [&] { printer::printString(run, "x", PrintEnd::NewLine); }), FatalCode::DeviceTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound);
  }

  beginRunWithAShortLimit();
  choosePrinter(run, PrinterTarget{PrinterKind::Cups, "capture"});
  const std::string line = "sent before the scheduler hung" + kCrLf;
  printer::printString(run, "sent before the scheduler hung", PrintEnd::NewLine);
  {
    StoppedScheduler stopped(schedulerDir());
    ASSERT_TRUE(stopped.stopped());
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    closePrinter(run);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound);
    EXPECT_EQ(said, "velquarin: the print job could not be finished: the print scheduler did not answer within 1 s\n");
  }
  // Woken again, the scheduler still has what was sent, and prints it.
  EXPECT_EQ(waitForOutput("capture", line.size()), line);
}

// SIGTERM, or SIGHUP as when the terminal closes, while the list waits in an
// open CUPS job: the program ends as a window close ends it, through the
// ending steps, so the job is finished and the list comes out; exit status 0.
TEST_F(CupsPrinterTest, TermOrHangUpStillFinishesTheJob) {
  const std::string list = readFile(fs::path(__FILE__).parent_path() / "printer" / "list_48_12.txt");
  for (int number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    std::ofstream(queueOutput("capture"), std::ios::trunc);
    const fs::path dump = dir_ / ("dump-" + std::to_string(number));
    ProcessRun process;
    process.args = {"--headless", "--printer", "cups:capture", "--dump", dump.string()};
    process.input = Input::OpenPipe;
    process.output = Output::File;
    RunningProcess program(process);
    program.type(kPrintAt48And12);
    // Snapshot 5 is the plot screen's question again, the list sent before it.
    for (int i = 0; i < 600 && !fs::exists(dump / "0005.txt"); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(dump / "0005.txt"));
    program.sendSignal(number);
    const Outcome o = program.finish();
    EXPECT_TRUE(o.exited && o.status == 0) << describe(o);
    EXPECT_EQ(o.out, "") << "a normal ending, no report";
    EXPECT_EQ(waitForOutput("capture", list.size()), list);
  }
}

TEST_F(CupsPrinterTest, TheProgramWithoutPrinterOptionPrintsOnTheDefaultDestination) {
  if (fs::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0, which comes first";
  writeFile(dir_ / "keys", kPrintAt48And12 + "1\n2\n");
  ProcessRun process;
  process.args = {"--headless", "--keys", (dir_ / "keys").string()};
  process.output = Output::DevNull;
  const Outcome o = runProcess(process);
  EXPECT_EQ(o.status, 0) << describe(o);
  const std::string list = readFile(fs::path(__FILE__).parent_path() / "printer" / "list_48_12.txt");
  EXPECT_EQ(waitForOutput("capture", list.size()), list);
}
