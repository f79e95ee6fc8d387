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

PrinterState& printerState() { return currentRun().printer; }

// Held while the run's thread uses the connection, so that the program's
// entry may close it from its own thread when the run's thread is stuck
// elsewhere (see closePrinterFromOutside).
std::mutex connectionInUse;

template <typename Call>
auto withConnection(Call call) {
  const std::lock_guard<std::mutex> held(connectionInUse);
  return call();
}

[[noreturn]] void failPrint(const velquarin::Status& status, uint16_t operation) {
  fatalError(static_cast<FatalCode>(status.failure().code), FailureLocation{failure_unit::kPrinter, operation});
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

void sendPending() {
  PrinterState& state = printerState();
  PendingLine& pending = state.pending;
  std::size_t done = 0;
  while (done < pending.bytes.size()) {
    const PrinterWrite write =
        withConnection([&] { return state.connection->write(std::span(pending.bytes).subspan(done)); });
    done += write.sent;
    if (!write.status) {
      const uint16_t operation = pending.operations[std::min(done, pending.operations.size() - 1)];
      pending = PendingLine{};
      failPrint(write.status, operation);
    }
  }
  pending.bytes.clear();
  pending.operations.clear();
}

void sendItem(std::string_view text, PrintEnd end, uint16_t operation) {
  PrinterState& state = printerState();
  const PrinterItem item = layoutPrinterItem(state.column, text, end);
  if (item.bytes.empty()) return;
  // The connection is opened at the first byte made, as a failure to open is
  // the first byte's failure.
  if (!state.open) {
    if (!state.connection) {
      fatalError(FatalCode::DeviceUnavailable, FailureLocation{failure_unit::kPrinter, operation});
    }
    if (velquarin::Status opened = withConnection([&] { return state.connection->open(state.target); }); !opened) {
      failPrint(opened, operation);
    }
    state.open = true;
  }
  state.column = item.printerColumn;
  // Each line goes out whole, as one write, when its line end is made.
  for (char byte : item.bytes) {
    state.pending.bytes.push_back(static_cast<uint8_t>(byte));
    state.pending.operations.push_back(operation);
    if (byte == kLineFeed || state.pending.bytes.size() >= kPendingLimit) sendPending();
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

void printer::printString(std::string_view text, PrintEnd end) { sendItem(text, end, kOpPrintString); }

void printer::printInteger(int16_t value, PrintEnd end) { sendItem(numberText(value), end, kOpPrintInteger); }

void printer::printSingle(float value, PrintEnd end) { sendItem(numberText(value), end, kOpPrintSingle); }

void choosePrinter(const PrinterTarget& target) {
  closePrinter();
  printerState().pending = PendingLine{};
  printerState().target = target;
  printerState().column = 0;
}

bool printerIsOpen() { return printerState().open; }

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

void closePrinter() { closePrinter(printerState()); }

void closePrinter(PrinterState& state) {
  if (!state.open) return;
  withConnection([&] { closeOpenPrinter(state); });
}

bool closePrinterFromOutside() {
  if (!connectionInUse.try_lock()) return false;
  // Kept locked: the run's thread is not to use the printer again.
  PrinterState& state = printerState();
  if (state.open) closeOpenPrinter(state);
  return true;
}

void givePrinterBack() { connectionInUse.unlock(); }

}  // namespace velquarin
