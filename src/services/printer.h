// The printer: print items sent as a plain byte stream with CR LF line ends,
// broken after the 80th character. Opened at the first byte, closed at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "services/types.h"

namespace velquarin {

struct RunState;

namespace printer {
void printString(RunState& run, std::string_view text, PrintEnd end);
void printInteger(RunState& run, int16_t value, PrintEnd end);
void printSingle(RunState& run, float value, PrintEnd end);
}  // namespace printer

// Where the bytes go, chosen once at start-up (--printer).
enum class PrinterKind {
  Default,  // /dev/lp0 if it exists, else the CUPS default destination
  Path,     // a device or a file
  Cups,     // a CUPS destination; empty name for the default one
};
struct PrinterTarget {
  PrinterKind kind = PrinterKind::Default;
  std::string name;
};

// The connection the bytes go through, made by the platform. Each call gives
// Done, or the failure with the program's failure number (a FatalCode) in
// `code`; closing finishes a CUPS job, so what was sent prints.
// A write hands on the bytes in as few writes as the device takes and says how
// many it took before a failure.
struct PrinterWrite {
  std::size_t sent = 0;
  velquarin::Status status = velquarin::Done{};
};
class PrinterConnection {
 public:
  virtual ~PrinterConnection() = default;
  virtual velquarin::Status open(const PrinterTarget& target) = 0;
  virtual PrinterWrite write(std::span<const uint8_t> bytes) = 0;
  virtual velquarin::Status close() = 0;
};

// The line on its way to the device, with the operation that made each byte,
// so a failure names the item whose byte met it.
struct PendingLine {
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> operations;
};

// The printer's part of a run.
struct PrinterState {
  PrinterTarget target;
  std::unique_ptr<PrinterConnection> connection;  // none: "Device unavailable"
  bool open = false;
  int column = 0;  // printable characters since the last line end
  PendingLine pending;
  // Held while the run's thread uses the connection, so that the program's
  // entry may close it from its own thread (closePrinterFromOutside); held
  // apart, so that a run can be swapped in whole.
  std::unique_ptr<std::mutex> connectionInUse = std::make_unique<std::mutex>();
};

void choosePrinter(RunState& run, const PrinterTarget& target);
bool printerIsOpen(const RunState& run);
// Closes the connection if it was opened; sends nothing.
void closePrinter(RunState& run);
// The same from another thread than the run's, when the run cannot end by
// itself (its thread stuck on a display that no longer answers) and the
// process is about to end: false, doing nothing, while the run's thread uses
// the connection; else the connection is closed as the ending would close it
// (a CUPS job finished) and the run's thread may not use it again.
bool closePrinterFromOutside(RunState& run);
// After closePrinterFromOutside, when the run's thread ended after all.
void givePrinterBack(RunState& run);

// The printer line as pure rules: the bytes one item sends when it starts at
// printerColumn (0 to 80, printable characters since the last line end), and
// the column they leave.
inline constexpr int kPrinterWidth = 80;
struct PrinterItem {
  std::string bytes;
  int printerColumn = 0;
};
PrinterItem layoutPrinterItem(int printerColumn, std::string_view text, PrintEnd end);

}  // namespace velquarin
