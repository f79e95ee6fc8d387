// The keyboard line input: a prompt, one line typed and edited in place on the
// screen, and the number read from it. Entries that are not an acceptable
// number are answered here ("Redo from start") and asked again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/keyboard.h"

namespace velquarin {

int16_t inputInteger(std::string_view prompt);
float inputSingle(std::string_view prompt);

// Reading a number: a pure decision, so it can be tested with a table of lines.
enum class NumberKind { Integer, Single };
enum class Reading { Accepted, RedoFromStart, Overflow, TypeMismatch };
struct NumberReading {
  Reading reading = Reading::Accepted;
  int16_t integer = 0;  // for NumberKind::Integer
  float single = 0.0f;  // for NumberKind::Single
};
NumberReading readNumber(std::string_view line, NumberKind kind);

// The entry line being edited, and what one key does to it.
inline constexpr int kMaxLineLength = 255;
struct EntryLine {
  std::string text;  // character codes 1..255
  int cursor = 0;    // 0..text.size()
  bool insert = false;
};
enum class KeyAction { Edited, Enter, Break, Beep, Nothing };
struct KeyEffect {
  KeyAction action = KeyAction::Nothing;
  int firstChanged = -1;  // the first index to rewrite, -1 when the text did not change
  int oldLength = 0;      // the length before the key, for blanking a shorter line
};
// Applies one key (a group of typed characters is passed as `typed`).
KeyEffect applyKey(EntryLine& line, const Key& key);
KeyEffect enterCharacters(EntryLine& line, std::string_view typed);
// Whether a key is entered into the line as a character (and so may join a
// group of waiting characters) rather than being an editing key.
bool isCharacterKey(const Key& key);

}  // namespace velquarin
