// SDL keyboard events turned into the keys the line input knows.
//
// SDL reports a printable key twice: a key-down event and a text event with the
// character the layout gives. Printable characters are taken from the text
// event; everything else (editing keys, F keys, Ctrl and Alt combinations) from
// the key-down event. SDL sends no text for control characters, so while Ctrl or
// Alt is held the text events are ignored and the key-down decides. The right
// Alt key is taken as AltGr: the characters it types arrive as text.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "services/keyboard.h"

namespace velquarin {

// The key a key-down gives on its own, or nothing when the key is a modifier,
// has no meaning here, or is a printable character that arrives as text.
// The Alt-keypad codes are not composed here (see KeyReader). A keypad digit
// key gives its editing key (keypad 4 is Left); see keypadKeyMayType.
std::optional<Key> keyForKeyDown(const SDL_Keysym& keysym);

// Whether the key is a keypad digit or point key that types its character
// when Num Lock is on. Whether it does shows only in the text event that
// follows its key-down at once: SDL's own Num Lock flag can disagree with the
// X server's. When that text follows, it replaces the editing key.
bool keypadKeyMayType(const SDL_Keysym& keysym);

// The characters a text event carries, as code page 437 codes 32 to 255.
// Characters the code page lacks are dropped, and so are those the code page
// shows in its codes 1 to 31: typing a symbol must never act as an editing key.
std::vector<Key> keysForText(std::string_view utf8);

// 0 to 9 for a keypad digit key, whatever the Num Lock state.
std::optional<int> keypadDigit(SDL_Keycode sym);

// The state between events: Alt with keypad digits types one character code,
// taken when Alt is released (SDL does not compose these).
struct KeyReader {
  bool altCodeStarted = false;
  int altCode = 0;                  // modulo 256, as the PC keyboard counts
  Uint16 heldMod = KMOD_NONE;  // the modifiers as of the latest key event, for the text that follows
};

std::optional<Key> readKeyDown(KeyReader& reader, const SDL_Keysym& keysym);
std::optional<Key> readKeyUp(KeyReader& reader, const SDL_Keysym& keysym);
std::vector<Key> readText(const KeyReader& reader, std::string_view utf8);
// The window lost the keyboard: a half-typed Alt code is dropped.
void resetKeyReader(KeyReader& reader);

}  // namespace velquarin
