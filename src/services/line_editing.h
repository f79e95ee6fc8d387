// The entry line being edited, and what one key does to it: pure, so it can
// be tested with a table of keys.
#pragma once

#include <string>
#include <string_view>

#include "services/keyboard.h"

namespace velquarin {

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
