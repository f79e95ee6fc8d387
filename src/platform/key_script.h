// Key scripts (--keys FILE): UTF-8 text where each character is one key press,
// a line end is Enter, {Name} is a named key and {{ a literal "{".
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <variant>

#include "services/keyboard.h"

struct KeyScriptError {
  std::string message;  // one line, naming what is wrong and where
};
std::variant<std::deque<Key>, KeyScriptError> parseKeyScript(std::string_view utf8);
