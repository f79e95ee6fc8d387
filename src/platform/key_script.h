// Key scripts (--keys FILE): UTF-8 text where each character is one key press,
// a line end is Enter, {Name} is a named key and {{ a literal "{".
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"
#include "services/keyboard.h"

namespace velquarin {

// The keys, or one line naming what is wrong and where.
Result<std::deque<Key>> parseKeyScript(std::string_view utf8);

// No person types more than this; a larger script is refused before it is read.
inline constexpr std::size_t kKeyScriptByteLimit = std::size_t{64} << 20;

// The bytes of a key script file, read whole. A file that cannot be read (a
// folder, a read error part way) or that holds more than kKeyScriptByteLimit
// bytes is a failure whose message says why, ready to follow "cannot read the
// key script FILE: ".
Result<std::string> readKeyScriptFile(const std::filesystem::path& path,
                                      std::size_t byteLimit = kKeyScriptByteLimit);

}  // namespace velquarin
