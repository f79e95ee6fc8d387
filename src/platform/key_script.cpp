// Placeholder until this unit is written: every operation stops the program.
#include "platform/key_script.h"

#include <cstdlib>

std::variant<std::deque<Key>, KeyScriptError> parseKeyScript(std::string_view) { std::abort(); }
