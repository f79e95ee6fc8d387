// Placeholder until this unit is written: every operation stops the program.
#include "services/printer.h"

#include <cstdlib>

void printer::printString(std::string_view, PrintEnd) { std::abort(); }
void printer::printInteger(int16_t, PrintEnd) { std::abort(); }
void printer::printSingle(float, PrintEnd) { std::abort(); }
void choosePrinter(const PrinterTarget&) { std::abort(); }
bool printerIsOpen() { std::abort(); }
void closePrinter() { std::abort(); }
