// The text screen: display modes, clearing, colour, the cursor, and printing
// items with the placement, wrapping and scrolling rules of the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/types.h"

namespace velquarin {

struct RunState;

void setScreenMode(RunState& run, int16_t mode);
void clearScreen(RunState& run);
void setColor(RunState& run, int16_t colour);
void locate(RunState& run, int16_t row, int16_t column);
// Prints text as one item: moved to a new line first when it does not fit.
void printString(RunState& run, std::string_view text, PrintEnd end);
std::string charFromCode(RunState& run, int16_t code);

// Building blocks for the other services.
// Writes one character at the cursor (ending a full line first).
void writeChar(RunState& run, uint8_t code);
// Ends the line: column 1 of the next row, scrolling the scroll area at its bottom.
void endLine(RunState& run);
// Paints one character into a cell in the current colour without moving the cursor.
void putCell(RunState& run, int16_t row, int16_t column, uint8_t code);
// Writes text as standard output shows it on the console: CR LF (or a lone LF)
// moves to column 1 of the next row, and on the last row scrolls the whole
// screen, the last row included; text wraps after column 80.
void teletypeWrite(RunState& run, std::string_view text);

}  // namespace velquarin
