/*
 * Checks how SDL key events turn into the program's key codes, in two layers. The first tests call
 * functions that keep no state: one maps a single key-down to a key or to nothing, one says
 * whether a keypad key may also type, and one turns UTF-8 text into code page 437 keys. The later
 * tests feed a sequence of key-downs, texts and key-ups to one KeyReader, which carries held
 * modifiers and a half-typed Alt code from call to call. In those tests the order of the calls is
 * part of what is checked, so steps can't be moved or dropped freely.
 */
#include "platform/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velquarin;

namespace {

// Builds the event by hand, so no window or real keyboard is needed. Pass a scancode only when the
// key's position and its symbol must disagree, as in the Cyrillic row, where symbol 0x0441 sits on
// the C position and still has to give code 3.
SDL_Keysym keysym(SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Keysym k{};
  k.sym = sym;
  k.mod = mod;
  // SDL_SCANCODE_UNKNOWN doubles as "not given", so a test can't ask for an event whose scancode
  // is really unknown while its symbol has one.
  k.scancode = scancode == SDL_SCANCODE_UNKNOWN ? SDL_GetScancodeFromKey(sym) : scancode;
  return k;
}

// Flattens a key to its code and ext, so a failed row prints both values in words. Rows are
// compared through this string, and an absent key reads "nothing", which no present key can
// produce.
std::string describe(const std::optional<Key>& key) {
  if (!key) return "nothing";
  return "code " + std::to_string(key->code) + " ext " + std::to_string(static_cast<int>(key->ext));
}

struct KeyDownCase {
  const char* what;
  SDL_Keysym keysym;
  // nullopt means the key-down itself gives no key, either because the character will come as text
  // (a plain letter) or because the combination has no code (Ctrl-1, Caps Lock).
  std::optional<Key> expected;
};

// Expected where a key-down has no code of its own but must still count as a key press, such as
// Ctrl-Up or keypad 5. That differs from nullopt, where nothing is reported.
const Key kOther = extKey(ExtKey::Other);

TEST(SdlKeys, KeyDownTable) {
  const std::vector<KeyDownCase> cases = {
      {"Enter", keysym(SDLK_RETURN), charKey(13)},
      {"keypad Enter", keysym(SDLK_KP_ENTER), charKey(13)},
      {"Shift-Enter", keysym(SDLK_RETURN, KMOD_LSHIFT), charKey(13)},
      {"Ctrl-Enter", keysym(SDLK_RETURN, KMOD_LCTRL), charKey(10)},
      {"Ctrl-keypad Enter", keysym(SDLK_KP_ENTER, KMOD_RCTRL), charKey(10)},
      {"Backspace", keysym(SDLK_BACKSPACE), charKey(8)},
      {"Ctrl-Backspace", keysym(SDLK_BACKSPACE, KMOD_LCTRL), charKey(127)},
      {"Tab", keysym(SDLK_TAB), charKey(9)},
      {"Shift-Tab", keysym(SDLK_TAB, KMOD_RSHIFT), extKey(ExtKey::ShiftTab)},
      {"Esc", keysym(SDLK_ESCAPE), charKey(27)},
      {"Ctrl-A", keysym(SDLK_a, KMOD_LCTRL), charKey(1)},
      {"Ctrl-C", keysym(SDLK_c, KMOD_RCTRL), charKey(kCtrlCCode)},
      {"Ctrl-Shift-Z", keysym(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT), charKey(26)},
      {"Ctrl-C on a Cyrillic layout", keysym(0x0441, KMOD_LCTRL, SDL_SCANCODE_C), charKey(3)},
      {"Ctrl-[", keysym(SDLK_LEFTBRACKET, KMOD_LCTRL), charKey(27)},
      {"Ctrl-backslash", keysym(SDLK_BACKSLASH, KMOD_LCTRL), charKey(28)},
      {"Ctrl-]", keysym(SDLK_RIGHTBRACKET, KMOD_LCTRL), charKey(29)},
      {"Ctrl-6", keysym(SDLK_6, KMOD_LCTRL), charKey(30)},
      {"Ctrl-minus", keysym(SDLK_MINUS, KMOD_LCTRL), charKey(31)},
      {"Ctrl-2", keysym(SDLK_2, KMOD_LCTRL), extKey(ExtKey::Ctrl2)},
      {"Ctrl-1 has no code", keysym(SDLK_1, KMOD_LCTRL), std::nullopt},
      {"Ctrl-space", keysym(SDLK_SPACE, KMOD_LCTRL), charKey(32)},
      {"Ctrl-Break", keysym(SDLK_PAUSE, KMOD_LCTRL), extKey(ExtKey::CtrlBreak)},
      {"Pause alone", keysym(SDLK_PAUSE), std::nullopt},
      {"Ctrl-PrtSc", keysym(SDLK_PRINTSCREEN, KMOD_LCTRL), extKey(ExtKey::CtrlPrtSc)},
      {"Ins", keysym(SDLK_INSERT), extKey(ExtKey::Ins)},
      {"Del", keysym(SDLK_DELETE), extKey(ExtKey::Del)},
      {"Left", keysym(SDLK_LEFT), extKey(ExtKey::Left)},
      {"Shift-Right", keysym(SDLK_RIGHT, KMOD_LSHIFT), extKey(ExtKey::Right)},
      {"Up", keysym(SDLK_UP), extKey(ExtKey::Up)},
      {"Down", keysym(SDLK_DOWN), extKey(ExtKey::Down)},
      {"Home", keysym(SDLK_HOME), extKey(ExtKey::Home)},
      {"End", keysym(SDLK_END), extKey(ExtKey::End)},
      {"PgUp", keysym(SDLK_PAGEUP), extKey(ExtKey::PgUp)},
      {"PgDn", keysym(SDLK_PAGEDOWN), extKey(ExtKey::PgDn)},
      {"Ctrl-Left", keysym(SDLK_LEFT, KMOD_LCTRL), extKey(ExtKey::CtrlLeft)},
      {"Ctrl-Right", keysym(SDLK_RIGHT, KMOD_LCTRL), extKey(ExtKey::CtrlRight)},
      {"Ctrl-Home", keysym(SDLK_HOME, KMOD_LCTRL), extKey(ExtKey::CtrlHome)},
      {"Ctrl-End", keysym(SDLK_END, KMOD_LCTRL), extKey(ExtKey::CtrlEnd)},
      {"Ctrl-PgUp", keysym(SDLK_PAGEUP, KMOD_LCTRL), extKey(ExtKey::CtrlPgUp)},
      {"Ctrl-PgDn", keysym(SDLK_PAGEDOWN, KMOD_LCTRL), extKey(ExtKey::CtrlPgDn)},
      {"Ctrl-Up", keysym(SDLK_UP, KMOD_LCTRL), kOther},
      {"Alt-Left", keysym(SDLK_LEFT, KMOD_LALT), kOther},
      {"keypad 4", keysym(SDLK_KP_4), extKey(ExtKey::Left)},
      {"keypad 0", keysym(SDLK_KP_0), extKey(ExtKey::Ins)},
      {"keypad point", keysym(SDLK_KP_PERIOD), extKey(ExtKey::Del)},
      {"keypad 5", keysym(SDLK_KP_5), kOther},
      {"keypad 7 is Home until its digit arrives as text", keysym(SDLK_KP_7, KMOD_NUM), extKey(ExtKey::Home)},
      {"Ctrl-keypad 6, Num Lock on", keysym(SDLK_KP_6, KMOD_NUM | KMOD_LCTRL), extKey(ExtKey::CtrlRight)},
      {"Ctrl-keypad 1", keysym(SDLK_KP_1, KMOD_LCTRL), extKey(ExtKey::CtrlEnd)},
      {"keypad plus arrives as text", keysym(SDLK_KP_PLUS, KMOD_NUM), std::nullopt},
      {"F1", keysym(SDLK_F1), extKey(ExtKey::FunctionKey)},
      {"F12", keysym(SDLK_F12), extKey(ExtKey::FunctionKey)},
      {"Shift-F3", keysym(SDLK_F3, KMOD_LSHIFT), extKey(ExtKey::ModifiedFunctionKey)},
      {"Ctrl-F10", keysym(SDLK_F10, KMOD_RCTRL), extKey(ExtKey::ModifiedFunctionKey)},
      {"Alt-F11", keysym(SDLK_F11, KMOD_LALT), extKey(ExtKey::ModifiedFunctionKey)},
      {"Alt-X", keysym(SDLK_x, KMOD_LALT), extKey(ExtKey::AltCombination)},
      {"Alt-7", keysym(SDLK_7, KMOD_LALT), extKey(ExtKey::AltCombination)},
      {"Alt-minus", keysym(SDLK_MINUS, KMOD_LALT), extKey(ExtKey::AltCombination)},
      {"Alt-equals", keysym(SDLK_EQUALS, KMOD_LALT), extKey(ExtKey::AltCombination)},
      {"Alt-comma", keysym(SDLK_COMMA, KMOD_LALT), kOther},
      {"Alt-Enter", keysym(SDLK_RETURN, KMOD_LALT), kOther},
      {"a letter arrives as text", keysym(SDLK_a), std::nullopt},
      {"Shift-a arrives as text", keysym(SDLK_a, KMOD_LSHIFT), std::nullopt},
      {"AltGr-q arrives as text", keysym(SDLK_q, KMOD_RALT), std::nullopt},
      {"AltGr sent as Ctrl and right Alt", keysym(SDLK_q, KMOD_LCTRL | KMOD_RALT), std::nullopt},
      {"a digit arrives as text", keysym(SDLK_3), std::nullopt},
      {"space arrives as text", keysym(SDLK_SPACE), std::nullopt},
      {"Shift alone", keysym(SDLK_LSHIFT, KMOD_LSHIFT), std::nullopt},
      {"Caps Lock", keysym(SDLK_CAPSLOCK), std::nullopt},
      {"Ctrl alone", keysym(SDLK_LCTRL, KMOD_LCTRL), std::nullopt},
      {"a media key", keysym(SDLK_AUDIOPLAY), std::nullopt},
  };
  for (const auto& c : cases) {
    // The row's name is added to the message because every row fails on this same line.
    EXPECT_EQ(describe(keyForKeyDown(c.keysym)), describe(c.expected)) << c.what;
  }
}

// Num Lock plays no part in the answer: keypad 0 passes without it and the point passes with it.
// Ctrl rules a digit out, and so does being Enter or a digit of the main row.
TEST(SdlKeys, OnlyPlainKeypadDigitsMayType) {
  EXPECT_TRUE(keypadKeyMayType(keysym(SDLK_KP_0)));
  EXPECT_TRUE(keypadKeyMayType(keysym(SDLK_KP_PERIOD, KMOD_NUM | KMOD_LSHIFT)));
  EXPECT_FALSE(keypadKeyMayType(keysym(SDLK_KP_4, KMOD_LCTRL)));
  EXPECT_FALSE(keypadKeyMayType(keysym(SDLK_KP_ENTER)));
  EXPECT_FALSE(keypadKeyMayType(keysym(SDLK_4)));
}

TEST(SdlKeys, TextBecomesCodePage437) {
  struct TextCase {
    const char* utf8;
    std::vector<Key> expected;
  };
  const std::vector<TextCase> cases = {
      {"7", {charKey('7')}},
      {"A ", {charKey('A'), charKey(' ')}},
      {"\xc3\xa9", {charKey(0x82)}},            // é
      {"\xc3\xbc\xc3\x9f", {charKey(0x81), charKey(0xE1)}},  // ü ß
      {"\xe2\x8c\x82", {charKey(127)}},         // the house symbol of code 127
      {"\xe2\x82\xac", {}},                     // the euro sign: not in the code page
      {"\xe2\x99\xa5", {}},                     // a heart would be code 3, which is Ctrl-C
      {"\xe2\x99\xaa", {}},                     // a note would be code 13, which is Enter
      {"", {}},
  };
  for (const auto& c : cases) {
    // Comparing whole vectors checks order and count too, so a character that is left out must not
    // leave a placeholder key behind.
    EXPECT_EQ(keysForText(c.utf8), c.expected) << c.utf8;
  }
}

TEST(SdlKeys, AltWithKeypadDigitsTypesOneCodeOnRelease) {
  KeyReader reader;
  const Uint16 alt = KMOD_LALT | KMOD_NUM;
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_LALT, alt)), std::nullopt);
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_KP_1, alt)), std::nullopt);
  // The digit's own text is swallowed while Alt is held; otherwise the press would type '1' as
  // well as count towards the code.
  EXPECT_TRUE(readText(reader, "1").empty());
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_KP_3, alt)), std::nullopt);
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_KP_0, alt)), std::nullopt);
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_KP_0, alt)), std::nullopt);
  // Digits 1, 3, 0 build 130, which is delivered only now, when the modifiers no longer include an
  // Alt.
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_LALT, KMOD_NUM)), charKey(130));

  // The code counts modulo 256; a code of 0 types nothing.
  for (SDL_Keycode digit : {SDLK_KP_2, SDLK_KP_5, SDLK_KP_6}) readKeyDown(reader, keysym(digit, KMOD_RALT));
  // 256 modulo 256 is 0, so nothing is typed. No Alt key-down was sent here: the Alt bit on the
  // digits is enough to start a code.
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_RALT, KMOD_NONE)), std::nullopt);
  for (SDL_Keycode digit : {SDLK_KP_2, SDLK_KP_5, SDLK_KP_7}) readKeyDown(reader, keysym(digit, KMOD_RALT));
  // 257 modulo 256 is 1.
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_RALT, KMOD_NONE)), charKey(1));

  // Releasing one Alt while the other is held does not end the code yet.
  readKeyDown(reader, keysym(SDLK_KP_6, KMOD_LALT | KMOD_RALT));
  readKeyDown(reader, keysym(SDLK_KP_5, KMOD_LALT | KMOD_RALT));
  // The modifiers still show the left Alt, so the pending 65 has to survive this release.
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_RALT, KMOD_LALT)), std::nullopt);
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_LALT, KMOD_NONE)), charKey('A'));

  // Alt pressed and released alone types nothing.
  readKeyDown(reader, keysym(SDLK_LALT, KMOD_LALT));
  // A leftover 65 would type a second 'A' here.
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_LALT, KMOD_NONE)), std::nullopt);
}

TEST(SdlKeys, AnotherKeyOrLosingFocusAbandonsAnAltCode) {
  KeyReader reader;
  readKeyDown(reader, keysym(SDLK_KP_6, KMOD_LALT));
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_x, KMOD_LALT)), extKey(ExtKey::AltCombination));
  // Without the X in between, this release would type code 6.
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_LALT, KMOD_NONE)), std::nullopt);

  readKeyDown(reader, keysym(SDLK_KP_6, KMOD_LALT));
  // Stands for the loss of focus: the pending 6 must be gone before the Alt release arrives.
  resetKeyReader(reader);
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_LALT, KMOD_NONE)), std::nullopt);
}

// readText is given no modifiers, so the reader has to remember them from the key events before
// it. Each text below is judged by the key-down or key-up that precedes it.
TEST(SdlKeys, TextIsIgnoredWhileCtrlOrAltIsHeld) {
  KeyReader reader;
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_a, KMOD_LSHIFT)), std::nullopt);
  EXPECT_EQ(readText(reader, "A"), std::vector<Key>{charKey('A')});

  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_a, KMOD_LALT)), extKey(ExtKey::AltCombination));
  // Alt-A was already reported by its key-down; letting the text through would turn one press into
  // two keys.
  EXPECT_TRUE(readText(reader, "a").empty());

  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_d, KMOD_LCTRL)), charKey(4));
  EXPECT_TRUE(readText(reader, "d").empty());

  // AltGr types its character.
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_q, KMOD_RALT)), std::nullopt);
  EXPECT_EQ(readText(reader, "@"), std::vector<Key>{charKey('@')});

  // Text without a key-down of its own (an input method) after Ctrl is released.
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_c, KMOD_LCTRL)), charKey(3));
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_c, KMOD_LCTRL)), std::nullopt);
  // The event for releasing Ctrl still carries the Ctrl bit, yet the text that follows must type.
  // Going by the modifier bits alone would leave Ctrl stuck and swallow the é.
  EXPECT_EQ(readKeyUp(reader, keysym(SDLK_LCTRL, KMOD_LCTRL)), std::nullopt);
  EXPECT_EQ(readText(reader, "\xc3\xa9"), std::vector<Key>{charKey(0x82)});

  // Num Lock keypad digits type through text.
  EXPECT_EQ(readKeyDown(reader, keysym(SDLK_KP_9, KMOD_NUM)), extKey(ExtKey::PgUp));
  // One press gives two results here, PgUp from the key-down and then '9' from the text. The
  // reader doesn't choose between them, so code that takes both must expect the pair.
  EXPECT_EQ(readText(reader, "9"), std::vector<Key>{charKey('9')});
}

}  // namespace
