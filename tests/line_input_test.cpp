// The pure decisions of the line input: reading a number from a line, and
// what each key does to the entry line.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "services/line_input.h"

using namespace velquarin;

namespace {

// Checks text parsing and line editing with tables of literal cases, without a screen or keyboard.
// The first tests hand a whole line to readNumber with the wanted kind of number, and look at the
// value only once the line is accepted. The later ones build an EntryLine, let a key or a group of
// characters change it in place, then compare both the line and the returned effect with what is
// wanted. Each test builds its own lines, so the tests need no order. Messages carry the input
// line, the row's description or the key code, because many rows share one assertion.
const char* name(Reading r) {
  switch (r) {
    case Reading::Accepted: return "Accepted";
    case Reading::RedoFromStart: return "RedoFromStart";
    case Reading::Overflow: return "Overflow";
    case Reading::TypeMismatch: return "TypeMismatch";
  }
  // Reached only by a value outside the four enumerators. With no default label in the switch, a
  // compiler that checks enum switches can point out an enumerator added later without a name
  // here.
  return "?";
}

// The value counts only in rows whose reading is Accepted. The other rows carry 0 merely to fill
// the field, and the loop does not compare it.
struct IntegerCase {
  std::string line;
  Reading reading;
  int16_t value;
};

// When a line has several faults, the rows fix which one is reported. Too large even for a double
// comes first: "1E400%" is Overflow. Then the type mark: "99999%" is TypeMismatch, though 99999 is
// also outside the 16-bit range. Then that range: "99999x" is Overflow. Stray characters come
// last: "12abc" is RedoFromStart.
TEST(ReadNumber, Integer) {
  // Rounding comes before the range test, and a half goes to the even neighbour. So "-32768.5"
  // becomes -32768 and fits, while "32767.5" becomes 32768 and overflows. Hexadecimal wraps by
  // width: FFFF is -1 as 16 bits and FFFFFFFF is -1 as 32 bits, but 10000 is 65536 and too large
  // for an Integer.
  const std::vector<IntegerCase> cases = {
      // Nothing before the exponent reads as 0.
      {"", Reading::Accepted, 0},
      {"   ", Reading::Accepted, 0},
      {"-", Reading::Accepted, 0},
      {"+", Reading::Accepted, 0},
      {".", Reading::Accepted, 0},
      {"E5", Reading::Accepted, 0},
      // Blanks inside a decimal number are skipped.
      {"1 2", Reading::Accepted, 12},
      {"- 5", Reading::Accepted, -5},
      {"\t7\t", Reading::Accepted, 7},
      {"12 %", Reading::Accepted, 12},
      {"1 E 2", Reading::Accepted, 100},
      {"1E- 1 ", Reading::Accepted, 0},
      // Rounding, a half to the even neighbour.
      {"2.5", Reading::Accepted, 2},
      {"3.5", Reading::Accepted, 4},
      {"-2.5", Reading::Accepted, -2},
      {"-3.5", Reading::Accepted, -4},
      {"0.5", Reading::Accepted, 0},
      {"1.5", Reading::Accepted, 2},
      {"-0.4", Reading::Accepted, 0},
      {"32767.4", Reading::Accepted, 32767},
      {"-32768.5", Reading::Accepted, -32768},
      // Digits past the 18th are dropped, not rounded (rounding would give 4).
      {"3.49999999999999999999", Reading::Accepted, 3},
      // The 18th digit counts, the 19th does not.
      {"2.50000000000000001", Reading::Accepted, 3},
      {"2.500000000000000001", Reading::Accepted, 2},
      {"000000000000000000000012", Reading::Accepted, 12},
      // The range.
      {"32767", Reading::Accepted, 32767},
      {"-32768", Reading::Accepted, -32768},
      {"32768", Reading::Overflow, 0},
      {"-32769", Reading::Overflow, 0},
      {"32767.5", Reading::Overflow, 0},
      {"1E4", Reading::Accepted, 10000},
      {"1e4", Reading::Accepted, 10000},
      {"1D4", Reading::Accepted, 10000},
      {"1E5", Reading::Overflow, 0},
      {"1E", Reading::Accepted, 1},
      {"1E+", Reading::Accepted, 1},
      {"1E308", Reading::Overflow, 0},
      {"1E-400", Reading::Accepted, 0},
      {"1E99999999999999999999", Reading::Overflow, 0},
      {"1E-99999999999999999999", Reading::Accepted, 0},
      {"1000000000000000000000000000", Reading::Overflow, 0},
      // Hexadecimal and octal.
      {"&HFFFF", Reading::Accepted, -1},
      {"&hffff", Reading::Accepted, -1},
      {"&H7FFF", Reading::Accepted, 32767},
      {"&H8000", Reading::Accepted, -32768},
      {"&O17", Reading::Accepted, 15},
      {"&o17", Reading::Accepted, 15},
      {"&17", Reading::Accepted, 15},
      {"&H-10", Reading::Accepted, -16},
      {"&H+10", Reading::Accepted, 16},
      {"&-7", Reading::Accepted, -7},
      {"&H", Reading::Accepted, 0},
      {"&", Reading::Accepted, 0},
      {"  &H10  ", Reading::Accepted, 16},
      {"&H10000", Reading::Overflow, 0},
      {"&HFFFFFFFF", Reading::Accepted, -1},
      {"&H100000000", Reading::Overflow, 0},
      {"&H 10", Reading::RedoFromStart, 0},
      {"&O8", Reading::RedoFromStart, 0},
      {"&H1G", Reading::RedoFromStart, 0},
      // Type marks: tested before the conversion, after the reading.
      {"12%", Reading::Accepted, 12},
      {"12!", Reading::Accepted, 12},
      {"12#", Reading::Accepted, 12},
      {"12&", Reading::Accepted, 12},
      {"2.5#", Reading::Accepted, 2},
      {"12.5%", Reading::TypeMismatch, 0},
      {"12.%", Reading::TypeMismatch, 0},
      {"1E2%", Reading::TypeMismatch, 0},
      {"99999%", Reading::TypeMismatch, 0},
      {"99999&", Reading::Overflow, 0},
      {"3000000000&", Reading::TypeMismatch, 0},
      {"12.5%x", Reading::TypeMismatch, 0},
      {"1E308%", Reading::TypeMismatch, 0},
      {"1E400%", Reading::Overflow, 0},
      {"&HFFFF%", Reading::Accepted, -1},
      {"&H10000%", Reading::TypeMismatch, 0},
      {"&H10%", Reading::Accepted, 16},
      {"&H10 %", Reading::RedoFromStart, 0},
      // Only blanks may follow.
      {"1,2", Reading::RedoFromStart, 0},
      {"12abc", Reading::RedoFromStart, 0},
      {"1.2.3", Reading::RedoFromStart, 0},
      {"12%%", Reading::RedoFromStart, 0},
      {"+-5", Reading::RedoFromStart, 0},
      {"1E5E", Reading::Overflow, 0},
      {"99999x", Reading::Overflow, 0},
      {"1E400x", Reading::Overflow, 0},
      {"x", Reading::RedoFromStart, 0},
      {"\xE9", Reading::RedoFromStart, 0},
  };
  for (const IntegerCase& c : cases) {
    NumberReading got = readNumber(c.line, NumberKind::Integer);
    // Comparing names makes a failure print words. The std::string on one side matters: with two
    // const char* operands EXPECT_EQ would compare the pointers, not the letters.
    EXPECT_EQ(name(got.reading), std::string(name(c.reading))) << "line \"" << c.line << "\"";
    // A refused line promises no value, so this test leaves open what the integer field then
    // holds.
    if (c.reading == Reading::Accepted) {
      EXPECT_EQ(got.integer, c.value) << "line \"" << c.line << "\"";
    }
  }
}

struct SingleCase {
  std::string line;
  Reading reading;
  float value;
};

// The same syntax as for an Integer, but with the range and rounding of a float. "1E308" fits a
// double and still overflows here, "1E-40" survives as a subnormal, and "1E-50" is too small and
// becomes 0 without an error. "&HFFFF" stays -1, so the 16-bit sign of hexadecimal does not depend
// on the kind asked for.
TEST(ReadNumber, Single) {
  const std::vector<SingleCase> cases = {
      {"166", Reading::Accepted, 166.0f},
      {"0.1", Reading::Accepted, 0.1f},
      {"12.5", Reading::Accepted, 12.5f},
      {"-7.25E1", Reading::Accepted, -72.5f},
      {".5", Reading::Accepted, 0.5f},
      {"1E", Reading::Accepted, 1.0f},
      {"2 . 5", Reading::Accepted, 2.5f},
      {"12.5!", Reading::Accepted, 12.5f},
      {"12.5#", Reading::Accepted, 12.5f},
      {"1E39", Reading::Overflow, 0.0f},
      {"1E308", Reading::Overflow, 0.0f},
      {"1.7976931348623157E308", Reading::Overflow, 0.0f},
      {"1E-50", Reading::Accepted, 0.0f},
      {"1E-40", Reading::Accepted, 1e-40f},
      {"3.4028234E38", Reading::Accepted, 3.4028234e38f},
      {"3.4028235E38", Reading::Accepted, FLT_MAX},
      {"3.5E38", Reading::Overflow, 0.0f},
      // Rounded once to the nearest single: through a double this would be
      // 16777217 exactly, a tie, and so 16777216.
      {"16777217.000000001", Reading::Accepted, 16777218.0f},
      {"16777217", Reading::Accepted, 16777216.0f},
      // Dropped digits still count for the magnitude.
      {"1000000000000000000000000", Reading::Accepted, 1e24f},
      {"0.000000000000000000001", Reading::Accepted, 1e-21f},
      {"&HFFFF", Reading::Accepted, -1.0f},
      {"&H10000", Reading::Accepted, 65536.0f},
      {"&H-10", Reading::Accepted, -16.0f},
      {"1.5%", Reading::TypeMismatch, 0.0f},
      {"1.5x", Reading::RedoFromStart, 0.0f},
  };
  for (const SingleCase& c : cases) {
    NumberReading got = readNumber(c.line, NumberKind::Single);
    EXPECT_EQ(name(got.reading), std::string(name(c.reading))) << "line \"" << c.line << "\"";
    if (c.reading == Reading::Accepted) {
      // The comparison is exact on purpose. EXPECT_FLOAT_EQ tolerates a difference of 4 units in
      // the last place, so it would take 16777216 for 16777218 and hide the double rounding that
      // the table looks for.
      EXPECT_EQ(got.single, c.value) << "line \"" << c.line << "\"";
    }
  }
}

// The Single table cannot catch a negative zero, since -0.0f == 0.0f is true. The lines reach zero
// in different ways: a signed zero, a sign with no digits, a negative number too small for a
// float, and a signed hexadecimal zero.
TEST(ReadNumber, ZeroIsAlwaysPositive) {
  for (const char* line : {"-0", "-0.0", "- 0", "-1E-50", "-", "&H-0"}) {
    NumberReading got = readNumber(line, NumberKind::Single);
    // ASSERT ends the whole test at the first refused line, because the checks below mean nothing
    // without an accepted value.
    ASSERT_EQ(got.reading, Reading::Accepted) << line;
    EXPECT_EQ(got.single, 0.0f) << line;
    EXPECT_FALSE(std::signbit(got.single)) << line;
  }
}

// ---------------------------------------------------------------------------

struct KeyCase {
  const char* what;
  // The state before the key: the text, the cursor counted from 0 (equal to the length when it
  // stands past the last character) and the insert mode.
  std::string text;
  int cursor;
  bool insert;
  Key key;
  std::string wantText;
  int wantCursor;
  bool wantInsert;
  KeyAction wantAction;
  // The index of the first character that differs, or -1 when the text stays as it was. A mere
  // cursor move is therefore Edited with -1, while Backspace at cursor 2 gives 1.
  int wantFirstChanged;
};

// Names for the insert flag, so that the two bool columns of the table can be read at a glance.
constexpr bool kIns = true;
constexpr bool kOvr = false;

// Insert mode follows a rule of its own. Typing, Backspace, Del and Tab keep it. Cursor moves,
// Enter, Esc, Ctrl-End and Ctrl-Enter switch it off, even where nothing else happens, as with Left
// at position 0. Break and ignored keys leave it alone.
TEST(ApplyKey, EveryEditingKey) {
  // Tab enters blanks up to the next multiple of 8: five from cursor 3, but eight from cursor 8,
  // which is already on a stop. In overwrite mode the blanks replace text, and in insert mode they
  // push it right. For the word keys, punctuation ends a word just as a blank does, so "12.5 x"
  // stops at 3, on the 5.
  const std::vector<KeyCase> cases = {
      {"overwrite", "abc", 1, kOvr, charKey('x'), "axc", 2, kOvr, KeyAction::Edited, 1},
      {"insert", "abc", 1, kIns, charKey('x'), "axbc", 2, kIns, KeyAction::Edited, 1},
      {"overwrite at end grows", "abc", 3, kOvr, charKey('x'), "abcx", 4, kOvr, KeyAction::Edited, 3},
      {"Ctrl-A is a character", "", 0, kOvr, charKey(1), "\x01", 1, kOvr, KeyAction::Edited, 0},
      {"Ctrl-Z is a character", "", 0, kOvr, charKey(26), "\x1A", 1, kOvr, KeyAction::Edited, 0},
      {"Ctrl-Backspace is 127", "", 0, kOvr, charKey(127), "\x7F", 1, kOvr, KeyAction::Edited, 0},
      {"Alt-keypad 255", "", 0, kOvr, charKey(255), "\xFF", 1, kOvr, KeyAction::Edited, 0},
      {"Enter anywhere", "abc", 1, kIns, charKey(13), "abc", 1, kOvr, KeyAction::Enter, -1},
      {"Backspace", "abc", 2, kIns, charKey(8), "ac", 1, kIns, KeyAction::Edited, 1},
      {"Backspace at start", "abc", 0, kOvr, charKey(8), "bc", 0, kOvr, KeyAction::Edited, 0},
      {"Backspace on empty", "", 0, kOvr, charKey(8), "", 0, kOvr, KeyAction::Nothing, -1},
      {"Del", "abc", 1, kIns, extKey(ExtKey::Del), "ac", 1, kIns, KeyAction::Edited, 1},
      {"Del at end", "abc", 3, kOvr, extKey(ExtKey::Del), "abc", 3, kOvr, KeyAction::Nothing, -1},
      {"Left", "abc", 2, kIns, extKey(ExtKey::Left), "abc", 1, kOvr, KeyAction::Edited, -1},
      {"Ctrl-]", "abc", 2, kOvr, charKey(29), "abc", 1, kOvr, KeyAction::Edited, -1},
      {"Left at start", "abc", 0, kIns, extKey(ExtKey::Left), "abc", 0, kOvr, KeyAction::Nothing, -1},
      {"Right", "abc", 1, kIns, extKey(ExtKey::Right), "abc", 2, kOvr, KeyAction::Edited, -1},
      {"Right at end adds a blank", "abc", 3, kIns, charKey(28), "abc ", 4, kOvr, KeyAction::Edited, 3},
      {"Home", "abc", 2, kIns, extKey(ExtKey::Home), "abc", 0, kOvr, KeyAction::Edited, -1},
      {"Ctrl-K", "abc", 2, kOvr, charKey(11), "abc", 0, kOvr, KeyAction::Edited, -1},
      {"End", "abc", 1, kIns, extKey(ExtKey::End), "abc", 3, kOvr, KeyAction::Edited, -1},
      {"Ctrl-N", "abc", 1, kOvr, charKey(14), "abc", 3, kOvr, KeyAction::Edited, -1},
      {"word left from end", "foo  bar", 8, kOvr, extKey(ExtKey::CtrlLeft), "foo  bar", 5, kOvr, KeyAction::Edited, -1},
      {"word left over blanks", "foo  bar", 5, kIns, charKey(2), "foo  bar", 0, kOvr, KeyAction::Edited, -1},
      {"word left inside a word", "foo  bar", 7, kOvr, charKey(2), "foo  bar", 5, kOvr, KeyAction::Edited, -1},
      {"word left, no word", ".,;x", 3, kOvr, charKey(2), ".,;x", 0, kOvr, KeyAction::Edited, -1},
      {"word right", "foo  bar", 0, kIns, extKey(ExtKey::CtrlRight), "foo  bar", 5, kOvr, KeyAction::Edited, -1},
      {"word right to end", "foo  bar", 5, kOvr, charKey(6), "foo  bar", 8, kOvr, KeyAction::Edited, -1},
      {"word right, digits are word", "12.5 x", 0, kOvr, charKey(6), "12.5 x", 3, kOvr, KeyAction::Edited, -1},
      {"Ctrl-End", "abcdef", 2, kIns, extKey(ExtKey::CtrlEnd), "ab", 2, kOvr, KeyAction::Edited, 2},
      {"Ctrl-E", "abcdef", 2, kOvr, charKey(5), "ab", 2, kOvr, KeyAction::Edited, 2},
      {"Ctrl-End at end", "ab", 2, kIns, charKey(5), "ab", 2, kOvr, KeyAction::Nothing, -1},
      {"Esc", "abc", 2, kIns, charKey(27), "", 0, kOvr, KeyAction::Edited, 0},
      {"Ctrl-U", "abc", 2, kOvr, charKey(21), "", 0, kOvr, KeyAction::Edited, 0},
      {"Ins on", "abc", 1, kOvr, extKey(ExtKey::Ins), "abc", 1, kIns, KeyAction::Nothing, -1},
      {"Ctrl-R off", "abc", 1, kIns, charKey(18), "abc", 1, kOvr, KeyAction::Nothing, -1},
      {"Tab from 0", "", 0, kOvr, charKey(9), "        ", 8, kOvr, KeyAction::Edited, 0},
      {"Tab from 3", "abc", 3, kOvr, charKey(9), "abc     ", 8, kOvr, KeyAction::Edited, 3},
      {"Tab from 8", "abcdefgh", 8, kOvr, charKey(9), "abcdefgh        ", 16, kOvr, KeyAction::Edited, 8},
      {"Tab overwrites", "abcdefgh", 6, kOvr, charKey(9), "abcdef  ", 8, kOvr, KeyAction::Edited, 6},
      {"Tab inserts", "abcd", 1, kIns, charKey(9), "a       bcd", 8, kIns, KeyAction::Edited, 1},
      {"Ctrl-Enter", "abc", 1, kIns, charKey(10), "abc", 1, kOvr, KeyAction::Nothing, -1},
      {"Ctrl-C", "abc", 1, kIns, charKey(3), "abc", 1, kIns, KeyAction::Break, -1},
      {"Ctrl-Break", "abc", 1, kIns, extKey(ExtKey::CtrlBreak), "abc", 1, kIns, KeyAction::Break, -1},
      {"Ctrl-T", "abc", 1, kIns, charKey(20), "abc", 1, kIns, KeyAction::Nothing, -1},
      {"F1 alone", "abc", 1, kIns, extKey(ExtKey::FunctionKey), "abc", 1, kIns, KeyAction::Nothing, -1},
      {"other key", "abc", 1, kIns, extKey(ExtKey::Other), "abc", 1, kIns, KeyAction::Nothing, -1},
  };
  for (const KeyCase& c : cases) {
    // A fresh line for each row, since applyKey changes it in place.
    EntryLine line{c.text, c.cursor, c.insert};
    KeyEffect effect = applyKey(line, c.key);
    EXPECT_EQ(line.text, c.wantText) << c.what;
    EXPECT_EQ(line.cursor, c.wantCursor) << c.what;
    EXPECT_EQ(line.insert, c.wantInsert) << c.what;
    EXPECT_EQ(effect.action, c.wantAction) << c.what;
    EXPECT_EQ(effect.firstChanged, c.wantFirstChanged) << c.what;
    // The length before the key, hence the comparison with c.text and not line.text. After Esc on
    // "abc" the line is empty, yet oldLength must be 3.
    EXPECT_EQ(effect.oldLength, static_cast<int>(c.text.size())) << c.what;
  }
}

// Beep is stricter than Nothing: a key that does Nothing may still switch insert mode off, as
// Ctrl-Enter does, but a refused key must leave that alone too.
TEST(ApplyKey, BeepKeysChangeNothing) {
  const std::vector<Key> beeps = {
      extKey(ExtKey::Up), extKey(ExtKey::Down), extKey(ExtKey::PgUp), extKey(ExtKey::PgDn),
      extKey(ExtKey::CtrlHome), extKey(ExtKey::CtrlPgUp), extKey(ExtKey::CtrlPgDn),
      extKey(ExtKey::ShiftTab), extKey(ExtKey::CtrlPrtSc), extKey(ExtKey::Ctrl2),
      extKey(ExtKey::ModifiedFunctionKey), extKey(ExtKey::AltCombination),
      charKey(7), charKey(12), charKey(30), charKey(31),
  };
  for (const Key& key : beeps) {
    // Both modes are needed. Starting from false alone, a key that wrongly switched insert mode
    // off would go unnoticed.
    for (bool insert : {false, true}) {
      EntryLine line{"abc", 1, insert};
      // The casts make the message show numbers, where a control code printed as a character could
      // not be read.
      EXPECT_EQ(applyKey(line, key).action, KeyAction::Beep) << int(key.code) << "/" << int(key.ext);
      EXPECT_EQ(line.text, "abc");
      EXPECT_EQ(line.cursor, 1);
      EXPECT_EQ(line.insert, insert);
    }
  }
}

TEST(ApplyKey, LineOf255) {
  // The cursors in the rows below are literals that count on this length being 255. If the limit
  // changes, 255 is no longer the end of the line and the rows must change with it.
  const std::string full(kMaxLineLength, 'a');
  struct Case {
    const char* what;
    int cursor;
    bool insert;
    Key key;
    KeyAction want;
  };
  // What counts is the length the key would produce. An insert at 10 would make 256 characters and
  // is refused, while overwriting at 254 replaces the last character and keeps the length at 255.
  const std::vector<Case> cases = {
      {"a 256th character", 255, kOvr, charKey('x'), KeyAction::Beep},
      {"inserted into a full line", 10, kIns, charKey('x'), KeyAction::Beep},
      {"Right at the end", 255, kOvr, extKey(ExtKey::Right), KeyAction::Beep},
      {"Tab at the end", 255, kOvr, charKey(9), KeyAction::Beep},
      {"overwrite inside", 254, kOvr, charKey('x'), KeyAction::Edited},
  };
  for (const Case& c : cases) {
    EntryLine line{full, c.cursor, c.insert};
    EXPECT_EQ(applyKey(line, c.key).action, c.want) << c.what;
    // Holds for the accepted row as well, because overwriting inside the line does not lengthen
    // it.
    EXPECT_EQ(line.text.size(), full.size()) << c.what;
  }
  // Tab that would run past 255 is refused whole, not cut short.
  EntryLine nearly{std::string(250, 'a'), 250, false};
  // From 250 the next stop is 256, so Tab needs six blanks where only five fit.
  EXPECT_EQ(applyKey(nearly, charKey(9)).action, KeyAction::Beep);
  EXPECT_EQ(nearly.text.size(), 250u);
  EXPECT_EQ(nearly.cursor, 250);
}

// A group gives the same text as typing its characters one by one, but reports a single effect for
// all of them.
TEST(EnterCharacters, GroupIsOneChange) {
  EntryLine line{"ab", 1, false};
  // In overwrite mode x replaces b, then y and z lengthen the line, so the cursor ends at 1 + 3 =
  // 4.
  KeyEffect effect = enterCharacters(line, "xyz");
  EXPECT_EQ(line.text, "axyz");
  EXPECT_EQ(line.cursor, 4);
  EXPECT_EQ(effect.action, KeyAction::Edited);
  EXPECT_EQ(effect.firstChanged, 1);
  // The length before the whole group. Reporting the last character alone would give 3, the length
  // of "axy".
  EXPECT_EQ(effect.oldLength, 2);

  EntryLine inserted{"ab", 1, true};
  enterCharacters(inserted, "xyz");
  // In insert mode b is pushed right and kept, where the overwriting group above lost it.
  EXPECT_EQ(inserted.text, "axyzb");

  // A group that would pass 255 is refused whole, even if part of it would fit.
  EntryLine nearlyFull{std::string(250, 'a'), 250, false};
  // 250 + 16 = 266 is past the limit, although the first five characters would have fitted.
  EXPECT_EQ(enterCharacters(nearlyFull, std::string(16, 'b')).action, KeyAction::Beep);
  EXPECT_EQ(nearlyFull.text, std::string(250, 'a'));
  EXPECT_EQ(nearlyFull.cursor, 250);
}

// This list and the next split the codes 1 to 31 between them without overlap. A control code that
// gains or loses an editing function in applyKey has to move from one list to the other.
TEST(IsCharacterKey, OnlyKeysThatEnterACharacter) {
  for (int code : {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26, 32, 48, 97, 126, 127, 128, 255}) {
    EXPECT_TRUE(isCharacterKey(charKey(static_cast<uint8_t>(code)))) << code;
  }
  // Tab (9) belongs here although it puts blanks into the line: it is an editing key and does not
  // enter its own code.
  for (int code : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 20, 21, 27, 28, 29, 30, 31}) {
    EXPECT_FALSE(isCharacterKey(charKey(static_cast<uint8_t>(code)))) << code;
  }
  // Extended keys are refused as a class apart from the character codes, whether they edit the
  // line, like Left, or do nothing alone, like a function key.
  EXPECT_FALSE(isCharacterKey(extKey(ExtKey::Left)));
  EXPECT_FALSE(isCharacterKey(extKey(ExtKey::FunctionKey)));
}

}  // namespace
