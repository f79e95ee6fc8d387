// The keyboard line input: a prompt, one line typed and edited in place on the
// screen (line_editing.h), and the number read from it (number_reading.h).
// Entries that are not an acceptable number are answered here ("Redo from
// start") and asked again.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/line_editing.h"
#include "services/number_reading.h"

namespace velquarin {

struct RunState;

int16_t inputInteger(RunState& run, std::string_view prompt);
float inputSingle(RunState& run, std::string_view prompt);

}  // namespace velquarin
