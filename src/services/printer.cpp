// The printer's byte stream: items placed on lines of 80 characters ended by
// CR LF, each byte handed to the device as soon as it is made. The connection
// is opened at the first byte and kept until the program ends.
#include "services/printer.h"

#include <iostream>

#include "services/fatal_error.h"
#include "services/number_printing.h"
#include "services/run.h"

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBackspace = 8;

// The operation named in a failure report.
constexpr uint16_t kOpPrintString = 1;
constexpr uint16_t kOpPrintInteger = 2;
constexpr uint16_t kOpPrintSingle = 3;

PrinterState& printerState() { return currentRun().printer; }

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

void sendByte(uint8_t byte, uint16_t operation) {
  PrinterState& state = printerState();
  if (!state.connection) {
    fatalError(FatalCode::DeviceUnavailable, FailureLocation{failure_unit::kPrinter, operation});
  }
  if (!state.open) {
    if (velquarin::Status opened = state.connection->open(state.target); !opened) failPrint(opened, operation);
    state.open = true;
  }
  if (velquarin::Status written = state.connection->write(byte); !written) failPrint(written, operation);
}

void sendItem(std::string_view text, PrintEnd end, uint16_t operation) {
  const PrinterItem item = layoutPrinterItem(printerState().column, text, end);
  for (char byte : item.bytes) sendByte(static_cast<uint8_t>(byte), operation);
  printerState().column = item.printerColumn;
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
  printerState().target = target;
  printerState().column = 0;
}

bool printerIsOpen() { return printerState().open; }

void closePrinter() {
  PrinterState& state = printerState();
  if (!state.open) return;
  state.open = false;
  if (velquarin::Status closed = state.connection->close(); !closed) {
    std::cerr << "velquarin: " << closed.error() << "\n";
  }
}
