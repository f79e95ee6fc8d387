// The printer's byte stream: items placed on lines of 80 characters ended by
// CR LF, each byte handed to the device as soon as it is made. The connection
// is opened at the first byte and kept until the program ends.
#include "services/printer.h"

#include <iostream>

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

void sendByte(uint8_t byte, uint16_t operation) {
  if (!connectionOpen) {
    if (DeviceFailure failure = openPrinterDevice(chosenTarget)) {
      fatalError(*failure, FailureLocation{failure_unit::kPrinter, operation});
    }
    connectionOpen = true;
  }
  if (DeviceFailure failure = writePrinterByte(byte)) {
    fatalError(*failure, FailureLocation{failure_unit::kPrinter, operation});
  }
}

void sendItem(std::string_view text, PrintEnd end, uint16_t operation) {
  const PrinterItem item = layoutPrinterItem(printerColumn, text, end);
  for (char byte : item.bytes) sendByte(static_cast<uint8_t>(byte), operation);
  printerColumn = item.printerColumn;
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
  chosenTarget = target;
  printerColumn = 0;
}

bool printerIsOpen() { return connectionOpen; }

void closePrinter() {
  if (!connectionOpen) return;
  connectionOpen = false;
  const std::string problem = closePrinterDevice();
  if (!problem.empty()) std::cerr << "velquarin: " << problem << "\n";
}
