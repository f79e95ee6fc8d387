// The printer's byte stream: items placed on lines of 80 characters ended by
// CR LF, each line handed to the device in one write as soon as its end is made. The connection
// is opened at the first byte and kept until the program ends.
#include "services/printer.h"

#include <algorithm>
#include <iostream>
#include <span>
#include <vector>

#include "platform/printer_device.h"
#include "services/fatal_error.h"
#include "services/number_printing.h"

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBackspace = 8;

// The operation named in a failure report.
constexpr uint16_t kOpPrintString = 1;
constexpr uint16_t kOpPrintInteger = 2;
constexpr uint16_t kOpPrintSingle = 3;

PrinterTarget chosenTarget;
bool connectionOpen = false;
int printerColumn = 0;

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

// The line on its way to the device, with the operation that made each byte,
// so a failure names the item whose byte met it.
struct PendingLine {
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> operations;
};
PendingLine pending;
// A line without a line end (control characters do not advance the column)
// goes out when it reaches this size.
constexpr std::size_t kPendingLimit = 256;

void sendPending() {
  std::size_t done = 0;
  while (done < pending.bytes.size()) {
    const DeviceWrite write = writePrinterBytes(std::span(pending.bytes).subspan(done));
    done += write.sent;
    if (write.failure) {
      const uint16_t operation = pending.operations[std::min(done, pending.operations.size() - 1)];
      pending = PendingLine{};
      fatalError(*write.failure, FailureLocation{failure_unit::kPrinter, operation});
    }
  }
  pending.bytes.clear();
  pending.operations.clear();
}

void sendItem(std::string_view text, PrintEnd end, uint16_t operation) {
  const PrinterItem item = layoutPrinterItem(printerColumn, text, end);
  if (item.bytes.empty()) return;
  // The connection is opened at the first byte made, as a failure to open is
  // the first byte's failure.
  if (!connectionOpen) {
    if (DeviceFailure failure = openPrinterDevice(chosenTarget)) {
      fatalError(*failure, FailureLocation{failure_unit::kPrinter, operation});
    }
    connectionOpen = true;
  }
  printerColumn = item.printerColumn;
  // Each line goes out whole, as one write, when its line end is made.
  for (char byte : item.bytes) {
    pending.bytes.push_back(static_cast<uint8_t>(byte));
    pending.operations.push_back(operation);
    if (byte == kLineFeed || pending.bytes.size() >= kPendingLimit) sendPending();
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
  pending = PendingLine{};
  chosenTarget = target;
  printerColumn = 0;
}

bool printerIsOpen() { return connectionOpen; }

void closePrinter() {
  if (!connectionOpen) return;
  // A line without its end yet is sent before the connection closes; a
  // failure now has no screen to be reported on.
  if (!pending.bytes.empty()) {
    const DeviceWrite write = writePrinterBytes(pending.bytes);
    if (write.failure) std::cerr << "velquarin: the printer refused the last line: " << fatalMessage(*write.failure) << "\n";
  }
  pending = PendingLine{};
  connectionOpen = false;
  const std::string problem = closePrinterDevice();
  if (!problem.empty()) std::cerr << "velquarin: " << problem << "\n";
}
