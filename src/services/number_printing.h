// The text form of printed numbers, and printing them on the text screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/types.h"

namespace velquarin {

// Sign position, up to seven significant digits, one trailing blank.
std::string numberText(int16_t value);
std::string numberText(float value);
// A number through a picture such as "#.####".
std::string pictureText(std::string_view picture, float value);

struct RunState;

void printInteger(RunState& run, int16_t value, PrintEnd end);
void printSingle(RunState& run, float value, PrintEnd end);
void printUsing(RunState& run, std::string_view picture, float value);

}  // namespace velquarin
