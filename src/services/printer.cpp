// The printer's byte stream: items placed on lines of 80 characters ended by
// CR LF, each line handed to the device in one write as soon as its end is made. The connection
// is opened at the first byte and kept until the program ends.
#include "services/printer.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <span>
#include <vector>

#include "services/fatal_error.h"
#include "services/number_printing.h"
#include "services/run.h"

namespace velquarin {

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBackspace = 8;

// The operation named in a failure report.
constexpr uint16_t kOpPrintString = 1;
constexpr uint16_t kOpPrintInteger = 2;
constexpr uint16_t kOpPrintSingle = 3;

template <typename Call>
auto withConnection(PrinterState& state, Call call) {
  const std::lock_guard<std::mutex> held(*state.connectionInUse);
  return call();
}

[[noreturn]] void failPrint(RunState& run, const velquarin::Status& status, uint16_t operation) {
  fatalError(run, static_cast<FatalCode>(status.failure().code), FailureLocation{failure_unit::kPrinter, operation});
}

int columnAfter(int column, uint8_t code) {
  if (code >= 32) return column + 1;
  if (code == kCarriageReturn) return 0;
  if (code == kBackspace) return column > 0 ? column - 1 : 0;
  return column;
}

void appendLineEnd(PrinterItem& item) {
  item.bytes += static_cast<char>(kCarriageReturn);
  item.bytes += static_cast<char>(kLineFeed);
  item.printerColumn = 0;
}

// A line without a line end (control characters do not advance the column)
// goes out when it reaches this size.
constexpr std::size_t kPendingLimit = 256;

void sendPending(RunState& run) {
  PrinterState& state = run.printer;
  PendingLine& pending = state.pending;
  std::size_t done = 0;
  while (done < pending.bytes.size()) {
    const PrinterWrite write =
        withConnection(state, [&] { return state.connection->write(std::span(pending.bytes).subspan(done)); });
    done += write.sent;
    if (!write.status) {
      const uint16_t operation = pending.operations[std::min(done, pending.operations.size() - 1)];
      pending = PendingLine{};
      failPrint(run, write.status, operation);
    }
  }
  pending.bytes.clear();
  pending.operations.clear();
}

void sendItem(RunState& run, std::string_view text, PrintEnd end, uint16_t operation) {
  PrinterState& state = run.printer;
  const PrinterItem item = layoutPrinterItem(state.column, text, end);
  if (item.bytes.empty()) return;
  // The connection is opened at the first byte made, as a failure to open is
  // the first byte's failure.
  if (!state.open) {
    if (!state.connection) {
      fatalError(run, FatalCode::DeviceUnavailable, FailureLocation{failure_unit::kPrinter, operation});
    }
    const velquarin::Status opened = withConnection(state, [&] { return state.connection->open(state.target); });
    if (!opened) failPrint(run, opened, operation);
    state.open = true;
  }
  state.column = item.printerColumn;
  // Each line goes out whole, as one write, when its line end is made.
  for (char byte : item.bytes) {
    state.pending.bytes.push_back(static_cast<uint8_t>(byte));
    state.pending.operations.push_back(operation);
    if (byte == kLineFeed || state.pending.bytes.size() >= kPendingLimit) sendPending(run);
  }
}

}  // namespace

PrinterItem layoutPrinterItem(int column, std::string_view text, PrintEnd end) {
  PrinterItem item{"", column};
  const int length = static_cast<int>(text.size());
  if (item.printerColumn > 0 && length > kPrinterWidth - item.printerColumn) appendLineEnd(item);
  for (char character : text) {
    const auto code = static_cast<uint8_t>(character);
    item.bytes += character;
    item.printerColumn = columnAfter(item.printerColumn, code);
    // The paper line ends right after its 80th character.
    if (code >= 32 && item.printerColumn >= kPrinterWidth) appendLineEnd(item);
  }
  if (end == PrintEnd::NewLine) appendLineEnd(item);
  return item;
}

void printer::printString(RunState& run, std::string_view text, PrintEnd end) {
  sendItem(run, text, end, kOpPrintString);
}

void printer::printInteger(RunState& run, int16_t value, PrintEnd end) {
  sendItem(run, numberText(value), end, kOpPrintInteger);
}

void printer::printSingle(RunState& run, float value, PrintEnd end) {
  sendItem(run, numberText(value), end, kOpPrintSingle);
}

void choosePrinter(RunState& run, const PrinterTarget& target) {
  closePrinter(run);
  run.printer.pending = PendingLine{};
  run.printer.target = target;
  run.printer.column = 0;
}

bool printerIsOpen(const RunState& run) { return run.printer.open; }

namespace {

// Closes an open connection, the lock on it held by the caller.
void closeOpenPrinter(PrinterState& state) {
  // A line without its end yet is sent before the connection closes; a
  // failure now has no screen to be reported on.
  if (!state.pending.bytes.empty()) {
    const PrinterWrite write = state.connection->write(state.pending.bytes);
    if (!write.status) std::cerr << "velquarin: the printer refused the last line: " << write.status.error() << "\n";
  }
  state.pending = PendingLine{};
  state.open = false;
  if (velquarin::Status closed = state.connection->close(); !closed) {
    std::cerr << "velquarin: " << closed.error() << "\n";
  }
}

}  // namespace

void closePrinter(RunState& run) {
  PrinterState& state = run.printer;
  if (!state.open) return;
  withConnection(state, [&] { closeOpenPrinter(state); });
}

bool closePrinterFromOutside(RunState& run) {
  PrinterState& state = run.printer;
  if (!state.connectionInUse->try_lock()) return false;
  // Kept locked: the run's thread is not to use the printer again.
  if (state.open) closeOpenPrinter(state);
  return true;
}

void givePrinterBack(RunState& run) { run.printer.connectionInUse->unlock(); }

}  // namespace velquarin
