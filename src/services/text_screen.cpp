// Placeholder until this unit is written: the operations the ending steps use do
// nothing, every other one stops the program.
#include "services/text_screen.h"

#include <cstdlib>

void setScreenMode(int16_t) {}
void clearScreen() { std::abort(); }
void setColor(int16_t) { std::abort(); }
void locate(int16_t, int16_t) { std::abort(); }
void printString(std::string_view, PrintEnd) { std::abort(); }
std::string charFromCode(int16_t) { std::abort(); }
void writeChar(uint8_t) { std::abort(); }
void endLine() { std::abort(); }
void putCell(int16_t, int16_t, uint8_t) {}
void teletypeWrite(std::string_view) {}
