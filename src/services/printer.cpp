// Placeholder until this unit is written: the operations the ending steps use do
// nothing, every other one stops the program.
#include "services/printer.h"

#include <cstdlib>

void printer::printString(std::string_view, PrintEnd) { std::abort(); }
void printer::printInteger(int16_t, PrintEnd) { std::abort(); }
void printer::printSingle(float, PrintEnd) { std::abort(); }
void choosePrinter(const PrinterTarget&) {}
bool printerIsOpen() { return false; }
void closePrinter() {}
