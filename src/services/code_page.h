// Code page 437 <-> Unicode, for key scripts and the text snapshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velquarin {

char32_t cp437ToUnicode(uint8_t code);
// The code for a Unicode character, if code page 437 has it (never 0).
std::optional<uint8_t> unicodeToCp437(char32_t ch);
std::string cp437ToUtf8(uint8_t code);

}  // namespace velquarin
