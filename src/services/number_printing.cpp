// Placeholder until this unit is written: every operation stops the program.
#include "services/number_printing.h"

#include <cstdlib>

std::string numberText(int16_t) { std::abort(); }
std::string numberText(float) { std::abort(); }
std::string pictureText(std::string_view, float) { std::abort(); }
void printInteger(int16_t, PrintEnd) { std::abort(); }
void printSingle(float, PrintEnd) { std::abort(); }
void printUsing(std::string_view, float) { std::abort(); }
