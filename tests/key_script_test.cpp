/*
 * Checks how a text script is turned into a list of keys and how a faulty script is reported. Each
 * test passes a script through one of two helpers: one expects it to parse and returns the keys,
 * the other expects it to fail and returns the message. Both record a test failure when the
 * outcome is the opposite one, so the tests can compare the returned value directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_script.h"

using namespace velquarin;

namespace {

// A script that does not parse is reported with its error and yields no keys. The test goes on, so
// the comparison in the caller usually fails as well.
std::vector<Key> keysOf(std::string_view script) {
  auto parsed = parseKeyScript(script);
  if (!parsed) {
    ADD_FAILURE() << "\"" << script << "\": " << parsed.error();
    return {};
  }
  return {parsed->begin(), parsed->end()};
}

std::string errorOf(std::string_view script) {
  auto parsed = parseKeyScript(script);
  if (!parsed) return parsed.error();
  ADD_FAILURE() << "\"" << script << "\" was accepted";
  return {};
}

TEST(KeyScript, CharactersAndLineEnds) {
  EXPECT_EQ(keysOf("12\n"), (std::vector<Key>{charKey('1'), charKey('2'), charKey(13)}));
  // CR LF counts as one Enter, while a lone CR and a lone LF are one each. That gives one after a,
  // one after b and two after c.
  EXPECT_EQ(keysOf("a\r\nb\rc\n\n"),
            (std::vector<Key>{charKey('a'), charKey(13), charKey('b'), charKey(13), charKey('c'),
                              charKey(13), charKey(13)}));
  // A closing brace with no opening one before it is an ordinary character.
  EXPECT_EQ(keysOf("\t}x"), (std::vector<Key>{charKey(9), charKey('}'), charKey('x')}));
  EXPECT_TRUE(keysOf("").empty());
  // A byte order mark at the start is not a key.
  EXPECT_EQ(keysOf("\xEF\xBB\xBF" "1"), (std::vector<Key>{charKey('1')}));
}

TEST(KeyScript, NonAsciiCharactersAreTheirCodePageCodes) {
  // e acute, the smiling face, a box corner, the up arrow, the non-breaking space.
  EXPECT_EQ(keysOf("\u00e9\u263a\u2554\u2191\u00a0"),
            (std::vector<Key>{charKey(0x82), charKey(1), charKey(0xC9), charKey(24), charKey(255)}));
}

TEST(KeyScript, NamedKeys) {
  // Ctrl with a letter gives the letter's place in the alphabet, so {Ctrl-Z} is 26.
  EXPECT_EQ(keysOf("{Enter}{Esc}{Tab}{Backspace}{Ctrl-Enter}{Ctrl-Backspace}{Ctrl-A}{Ctrl-C}{Ctrl-Z}"),
            (std::vector<Key>{charKey(13), charKey(27), charKey(9), charKey(8), charKey(10),
                              charKey(127), charKey(1), charKey(3), charKey(26)}));
  EXPECT_EQ(keysOf("{Del}{Ins}{Left}{Right}{Up}{Down}{Home}{End}{PgUp}{PgDn}"),
            (std::vector<Key>{extKey(ExtKey::Del), extKey(ExtKey::Ins), extKey(ExtKey::Left),
                              extKey(ExtKey::Right), extKey(ExtKey::Up), extKey(ExtKey::Down),
                              extKey(ExtKey::Home), extKey(ExtKey::End), extKey(ExtKey::PgUp),
                              extKey(ExtKey::PgDn)}));
  EXPECT_EQ(keysOf("{Ctrl-Left}{Ctrl-Right}{Ctrl-Home}{Ctrl-End}{Ctrl-PgUp}{Ctrl-PgDn}{Ctrl-Break}{Shift-Tab}"),
            (std::vector<Key>{extKey(ExtKey::CtrlLeft), extKey(ExtKey::CtrlRight),
                              extKey(ExtKey::CtrlHome), extKey(ExtKey::CtrlEnd),
                              extKey(ExtKey::CtrlPgUp), extKey(ExtKey::CtrlPgDn),
                              extKey(ExtKey::CtrlBreak), extKey(ExtKey::ShiftTab)}));
  // {F1} and {F12} are expected to give the same key, as are the Alt combinations: the parsed key
  // tells the group but not which member was named.
  EXPECT_EQ(keysOf("{F1}{F12}{Shift-F1}{Ctrl-F10}{Alt-F12}{Alt-A}{Alt-Z}{Alt-0}{Alt-9}"),
            (std::vector<Key>{extKey(ExtKey::FunctionKey), extKey(ExtKey::FunctionKey),
                              extKey(ExtKey::ModifiedFunctionKey), extKey(ExtKey::ModifiedFunctionKey),
                              extKey(ExtKey::ModifiedFunctionKey), extKey(ExtKey::AltCombination),
                              extKey(ExtKey::AltCombination), extKey(ExtKey::AltCombination),
                              extKey(ExtKey::AltCombination)}));
  // The number is decimal and may have leading zeros, so 065 is 65. A doubled opening brace stands
  // for the brace itself.
  EXPECT_EQ(keysOf("{Code-1}{Code-200}{Code-255}{code-065}{{"),
            (std::vector<Key>{charKey(1), charKey(200), charKey(255), charKey(65), charKey('{')}));
  // Ctrl with a digit is not uniform: {Ctrl-2} is an extended key, but {Ctrl-6} is the character
  // 30.
  EXPECT_EQ(keysOf("{Ctrl-PrtSc}{Ctrl-2}{Ctrl-6}{Ctrl-Minus}{Alt-Minus}{Alt-Equals}"),
            (std::vector<Key>{extKey(ExtKey::CtrlPrtSc), extKey(ExtKey::Ctrl2), charKey(30),
                              charKey(31), extKey(ExtKey::AltCombination),
                              extKey(ExtKey::AltCombination)}));
  EXPECT_EQ(keysOf("{enter}{CTRL-c}"), (std::vector<Key>{charKey(13), charKey(3)}));
}

TEST(KeyScript, ErrorsNameWhatAndWhere) {
  // Lines and columns count from 1, and the column is that of the opening brace: on the second
  // line the blank is 1, x is 2 and the brace is 3.
  EXPECT_EQ(errorOf("ab\n x{Foo}"), "line 2, column 3: unknown key name {Foo}");
  EXPECT_NE(errorOf("{Enter").find("line 1, column 1"), std::string::npos);
  // A name may not run over a line end, so the later brace does not close it.
  EXPECT_NE(errorOf("{Ent\ner}").find("closing"), std::string::npos);
  EXPECT_NE(errorOf("\u20ac").find("U+20AC"), std::string::npos);
  EXPECT_NE(errorOf("\xC3").find("UTF-8"), std::string::npos);         // cut short
  EXPECT_NE(errorOf("\xC0\xB1").find("UTF-8"), std::string::npos);     // overlong
  EXPECT_NE(errorOf("\xED\xA0\x80").find("UTF-8"), std::string::npos); // a surrogate
  EXPECT_NE(errorOf("\xFF").find("UTF-8"), std::string::npos);
  // The length is given because a view made from the bare literal would stop at the zero byte and
  // never reach the error.
  EXPECT_NE(errorOf(std::string_view("a\0b", 3)).find("column 2"), std::string::npos);
  // These sit at the edges of what is accepted: codes run from 1 to 255, function keys stop at 12,
  // and blanks inside the braces are not trimmed away.
  for (const char* bad : {"{}", "{Code-0}", "{Code-256}", "{Code-}", "{Code-1x}", "{Ctrl-1}",
                          "{F13}", "{Alt-Tab}", "{ Enter}"}) {
    EXPECT_NE(errorOf(bad).find("unknown key name"), std::string::npos) << bad;
  }
}

}  // namespace
