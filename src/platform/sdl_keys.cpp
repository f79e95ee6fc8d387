/*
 * Turns SDL keyboard events into the program's keys, which are either character codes or extended
 * keys. One press can reach the program twice, as a key-down and as text, so keyForKeyDown returns
 * nothing for plain printable keys and leaves them to readText. In turn, readText drops text while
 * Ctrl or the left Alt is held, because such presses were already dealt with at key-down. A
 * KeyReader carries the held modifiers and a half-typed Alt code from one event to the next, so
 * readKeyDown, readText and readKeyUp need the same reader and the events in the order they came.
 */
#include "platform/sdl_keys.h"

#include <cstdint>
#include <string>

#include "services/code_page.h"

namespace velquarin {

namespace {

bool ctrlHeld(Uint16 mod) {
  // Ctrl together with the right Alt is how some systems send AltGr.
  return (mod & KMOD_CTRL) != 0 && (mod & KMOD_RALT) == 0;
}
// Only the left Alt counts. The right one may be AltGr, which types characters, so it must not
// turn a press into an Alt combination.
bool altHeld(Uint16 mod) { return (mod & KMOD_LALT) != 0; }
bool shiftHeld(Uint16 mod) { return (mod & KMOD_SHIFT) != 0; }

bool isModifierKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI:
    case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// The modifier flag a modifier key sets, or none.
Uint16 modifierFlag(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT: return KMOD_LSHIFT;
    case SDLK_RSHIFT: return KMOD_RSHIFT;
    case SDLK_LCTRL: return KMOD_LCTRL;
    case SDLK_RCTRL: return KMOD_RCTRL;
    case SDLK_LALT: return KMOD_LALT;
    case SDLK_RALT: return KMOD_RALT;
    default: return KMOD_NONE;
  }
}

// The key's character on a US layout, from its position, for layouts whose
// key codes are not ASCII (Ctrl-C must work on a Cyrillic layout too).
char usLayoutChar(SDL_Scancode scancode) {
  // SDL numbers the letter positions consecutively from A to Z, so an offset is enough: the
  // position of C is 2 past A and gives 'c'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  // The digit row runs from 1 to 9 with 0 after it, which is why 0 has its own case below.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
  }
}

// The printable character a key stands for in Ctrl and Alt combinations, or 0.
char comboChar(const SDL_Keysym& keysym) {
  // An ASCII key code is used as it is, so Ctrl and Alt follow the letters of the user's layout
  // where it has them.
  if (keysym.sym > ' ' && keysym.sym < 127) return static_cast<char>(keysym.sym);
  // Key codes with SDLK_SCANCODE_MASK set are keys without a character, such as arrows, and must
  // not be looked up by position. A Cyrillic letter has no such bit: the one on the C position
  // becomes 'c'.
  if (keysym.sym >= 128 && (keysym.sym & SDLK_SCANCODE_MASK) == 0) return usLayoutChar(keysym.scancode);
  return 0;
}

// Must list the same keys as the switch in editingKey. A key found only there would never be
// reached, and one found only here would end in its default and give nothing.
bool isEditingKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LEFT: case SDLK_RIGHT: case SDLK_HOME: case SDLK_END: case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: case SDLK_UP: case SDLK_DOWN: case SDLK_INSERT: case SDLK_DELETE:
      return true;
    default:
      return false;
  }
}

std::optional<Key> editingKey(SDL_Keycode sym, Uint16 mod) {
  const bool ctrl = ctrlHeld(mod);
  if (!isEditingKey(sym)) return std::nullopt;
  // Comes before the switch, so the left Alt wins over Ctrl for these keys.
  if (altHeld(mod)) return extKey(ExtKey::Other);
  switch (sym) {
    case SDLK_LEFT: return extKey(ctrl ? ExtKey::CtrlLeft : ExtKey::Left);
    case SDLK_RIGHT: return extKey(ctrl ? ExtKey::CtrlRight : ExtKey::Right);
    case SDLK_HOME: return extKey(ctrl ? ExtKey::CtrlHome : ExtKey::Home);
    case SDLK_END: return extKey(ctrl ? ExtKey::CtrlEnd : ExtKey::End);
    case SDLK_PAGEUP: return extKey(ctrl ? ExtKey::CtrlPgUp : ExtKey::PgUp);
    case SDLK_PAGEDOWN: return extKey(ctrl ? ExtKey::CtrlPgDn : ExtKey::PgDn);
    case SDLK_UP: return extKey(ctrl ? ExtKey::Other : ExtKey::Up);
    case SDLK_DOWN: return extKey(ctrl ? ExtKey::Other : ExtKey::Down);
    case SDLK_INSERT: return extKey(ctrl ? ExtKey::Other : ExtKey::Ins);
    case SDLK_DELETE: return extKey(ctrl ? ExtKey::Other : ExtKey::Del);
    default: return std::nullopt;
  }
}

// The keypad's digit keys as editing keys.
std::optional<Key> keypadEditingKey(SDL_Keycode sym, Uint16 mod) {
  switch (sym) {
    case SDLK_KP_0: return editingKey(SDLK_INSERT, mod);
    case SDLK_KP_PERIOD: return editingKey(SDLK_DELETE, mod);
    case SDLK_KP_1: return editingKey(SDLK_END, mod);
    case SDLK_KP_2: return editingKey(SDLK_DOWN, mod);
    case SDLK_KP_3: return editingKey(SDLK_PAGEDOWN, mod);
    case SDLK_KP_4: return editingKey(SDLK_LEFT, mod);
    case SDLK_KP_6: return editingKey(SDLK_RIGHT, mod);
    case SDLK_KP_7: return editingKey(SDLK_HOME, mod);
    case SDLK_KP_8: return editingKey(SDLK_UP, mod);
    case SDLK_KP_9: return editingKey(SDLK_PAGEUP, mod);
    default: return extKey(ExtKey::Other);  // the keypad's 5
  }
}

// Alt is tested before Ctrl, so a press with both counts as an Alt combination.
std::optional<Key> printableCombo(const SDL_Keysym& keysym) {
  const char ch = comboChar(keysym);
  if (ch == 0) return std::nullopt;
  if (altHeld(keysym.mod)) {
    const bool altCombination = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                                (ch >= '0' && ch <= '9') || ch == '-' || ch == '=';
    return extKey(altCombination ? ExtKey::AltCombination : ExtKey::Other);
  }
  if (!ctrlHeld(keysym.mod)) return std::nullopt;  // the character arrives as text
  // Letters give the control codes 1 to 26 in either case: 'c' - 'a' + 1 is 3 for Ctrl-C.
  if (ch >= 'a' && ch <= 'z') return charKey(static_cast<uint8_t>(ch - 'a' + 1));
  if (ch >= 'A' && ch <= 'Z') return charKey(static_cast<uint8_t>(ch - 'A' + 1));
  switch (ch) {
    case '[': return charKey(27);
    case '\\': return charKey(28);
    case ']': return charKey(29);
    case '6': return charKey(30);
    case '-': return charKey(31);
    case '2': return extKey(ExtKey::Ctrl2);
    // Other Ctrl combinations are lost altogether, since readText also drops their text while Ctrl
    // is held.
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<int> keypadDigit(SDL_Keycode sym) {
  // SDL places the keypad's 0 after its 9, so it cannot share the range below. There, 7 is 6 past
  // SDLK_KP_1, and adding 1 gives 7.
  if (sym == SDLK_KP_0) return 0;
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<int>(sym - SDLK_KP_1) + 1;
  return std::nullopt;
}

namespace {
bool isKeypadKey(SDL_Keycode sym) { return keypadDigit(sym) || sym == SDLK_KP_PERIOD; }
}  // namespace

// Num Lock is not looked at here or in keyForKeyDown, which returns an editing key for such a
// press. True therefore means only that the press could also produce text.
bool keypadKeyMayType(const SDL_Keysym& keysym) {
  return isKeypadKey(keysym.sym) && !ctrlHeld(keysym.mod) && !altHeld(keysym.mod);
}

std::optional<Key> keyForKeyDown(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  const Uint16 mod = keysym.mod;
  const bool ctrl = ctrlHeld(mod);
  const bool alt = altHeld(mod);
  if (isModifierKey(sym)) return std::nullopt;

  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    // Tests the raw flags instead of the helpers, so here the right Alt counts as a modifier too.
    const bool modified = (mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)) != 0;
    return extKey(modified ? ExtKey::ModifiedFunctionKey : ExtKey::FunctionKey);
  }

  switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      if (alt) return extKey(ExtKey::Other);
      return charKey(ctrl ? 10 : kEnterCode);
    case SDLK_BACKSPACE:
      if (alt) return extKey(ExtKey::Other);
      return charKey(ctrl ? 127 : 8);
    case SDLK_TAB:
      if (alt || ctrl) return extKey(ExtKey::Other);
      return shiftHeld(mod) ? extKey(ExtKey::ShiftTab) : charKey(9);
    case SDLK_ESCAPE:
      if (alt || ctrl) return extKey(ExtKey::Other);
      return charKey(27);
    case SDLK_SPACE:
      if (alt) return extKey(ExtKey::Other);
      // Has to be returned here, because readText would drop the space while Ctrl is held.
      if (ctrl) return charKey(' ');
      return std::nullopt;  // arrives as text
    case SDLK_PAUSE:
      if (ctrl) return extKey(ExtKey::CtrlBreak);
      return std::nullopt;
    case SDLK_PRINTSCREEN:
      if (ctrl) return extKey(ExtKey::CtrlPrtSc);
      return std::nullopt;
    case SDLK_KP_PLUS:
    case SDLK_KP_MINUS:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_DIVIDE:
      if (alt || ctrl) return extKey(ExtKey::Other);
      return std::nullopt;  // arrives as text
    default:
      break;
  }

  if (auto edit = editingKey(sym, mod)) return edit;

  if (isKeypadKey(sym)) {
    // Alt with keypad digits is a character code, composed by the KeyReader.
    if (alt) return keypadDigit(sym) ? std::nullopt : std::optional<Key>(extKey(ExtKey::Other));
    // Only presses without the left Alt get here.
    return keypadEditingKey(sym, mod);
  }

  return printableCombo(keysym);
}

std::vector<Key> keysForText(std::string_view utf8) {
  std::vector<Key> keys;
  // The copy guarantees a terminating zero, which a string_view does not. Passing size() + 1
  // converts that zero too, and it is what ends the loop below.
  const std::string text(utf8);
  // SDL converts to UTF-32 (little-endian by request), ending with a zero.
  char* converted = SDL_iconv_string("UTF-32LE", "UTF-8", text.c_str(), text.size() + 1);
  if (converted == nullptr) return keys;
  const auto* bytes = reinterpret_cast<const unsigned char*>(converted);
  for (std::size_t i = 0;; i += 4) {
    const char32_t ch = static_cast<char32_t>(bytes[i]) | static_cast<char32_t>(bytes[i + 1]) << 8 |
                        static_cast<char32_t>(bytes[i + 2]) << 16 |
                        static_cast<char32_t>(bytes[i + 3]) << 24;
    if (ch == 0) break;
    // Control characters are skipped in text; Enter, Tab, Escape and Backspace come from
    // keyForKeyDown.
    if (ch < 0x20 || ch == 0x7F) continue;
    // Characters without a code page 437 code are dropped silently, as are those whose code is
    // below 32.
    if (auto code = unicodeToCp437(ch); code && *code >= 32) keys.push_back(charKey(*code));
  }
  SDL_free(converted);
  return keys;
}

std::optional<Key> readKeyDown(KeyReader& reader, const SDL_Keysym& keysym) {
  reader.heldMod = keysym.mod;
  // Either Alt starts a code here, unlike altHeld, but not together with Ctrl.
  if ((keysym.mod & KMOD_ALT) != 0 && (keysym.mod & KMOD_CTRL) == 0) {
    if (auto digit = keypadDigit(keysym.sym)) {
      reader.altCodeStarted = true;
      // Each digit shifts the code one decimal place, and the remainder keeps it within a byte: 3,
      // 2, 1 goes 3, 32, 321 % 256 = 65, which is 'A'.
      reader.altCode = (reader.altCode * 10 + *digit) % 256;
      return std::nullopt;
    }
  }
  // Returns before the reset, so pressing Shift between two digits does not lose the code.
  if (isModifierKey(keysym.sym)) return std::nullopt;
  // Any other key abandons a half-typed Alt code.
  resetKeyReader(reader);
  // The reset cleared heldMod as well, and readText needs it for the text that may follow this
  // press.
  reader.heldMod = keysym.mod;
  return keyForKeyDown(keysym);
}

std::optional<Key> readKeyUp(KeyReader& reader, const SDL_Keysym& keysym) {
  // Text can come without a key-down of its own (an input method, a compose
  // key): it must not inherit a Ctrl or Alt that has been released since.
  const Uint16 held = keysym.mod & ~modifierFlag(keysym.sym);
  reader.heldMod = held;
  if (keysym.sym != SDLK_LALT && keysym.sym != SDLK_RALT) return std::nullopt;
  if ((held & KMOD_ALT) != 0) return std::nullopt;  // the other Alt is still down
  // Both values are copied out first because the reset wipes them.
  const bool started = reader.altCodeStarted;
  const int code = reader.altCode;
  resetKeyReader(reader);
  reader.heldMod = held;
  // A code of 0 gives no key, whether typed as 0 or reached by wrapping, as with 256.
  if (!started || code == 0) return std::nullopt;
  return charKey(static_cast<uint8_t>(code));
}

std::vector<Key> readText(const KeyReader& reader, std::string_view utf8) {
  // The digits of an Alt code may also arrive as text and must not be typed besides the composed
  // character.
  if (reader.altCodeStarted) return {};
  if (ctrlHeld(reader.heldMod) || altHeld(reader.heldMod)) return {};
  return keysForText(utf8);
}

void resetKeyReader(KeyReader& reader) { reader = KeyReader{}; }

}  // namespace velquarin
