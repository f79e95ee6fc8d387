// Placeholder until this unit is written: every operation stops the program.
#include "services/line_input.h"

#include <cstdlib>

int16_t inputInteger(std::string_view) { std::abort(); }
float inputSingle(std::string_view) { std::abort(); }
NumberReading readNumber(std::string_view, NumberKind) { std::abort(); }
KeyEffect applyKey(EntryLine&, const Key&) { std::abort(); }
KeyEffect enterCharacters(EntryLine&, std::string_view) { std::abort(); }
