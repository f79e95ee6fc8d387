// Key scripts: each character of the UTF-8 text is one key press of that
// character (non-ASCII characters by their code page 437 code), a line end
// (LF, CR LF or a lone CR) is Enter, "{Name}" is a named key and "{{" a "{".
#include "platform/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "services/code_page.h"

namespace velquarin {

namespace {

std::string upperCase(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // plain char above 127 may have.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// The named keys, by their names in upper case.
const std::vector<std::pair<std::string, Key>>& namedKeys() {
  // Built once, at the first call; later calls share the same table.
  static const std::vector<std::pair<std::string, Key>> keys = [] {
    std::vector<std::pair<std::string, Key>> table = {
        {"Enter", charKey(kEnterCode)},
        {"Esc", charKey(27)},
        {"Tab", charKey(9)},
        {"Backspace", charKey(8)},
        {"Del", extKey(ExtKey::Del)},
        {"Ins", extKey(ExtKey::Ins)},
        {"Left", extKey(ExtKey::Left)},
        {"Right", extKey(ExtKey::Right)},
        {"Up", extKey(ExtKey::Up)},
        {"Down", extKey(ExtKey::Down)},
        {"Home", extKey(ExtKey::Home)},
        {"End", extKey(ExtKey::End)},
        {"PgUp", extKey(ExtKey::PgUp)},
        {"PgDn", extKey(ExtKey::PgDn)},
        {"Ctrl-Left", extKey(ExtKey::CtrlLeft)},
        {"Ctrl-Right", extKey(ExtKey::CtrlRight)},
        {"Ctrl-Home", extKey(ExtKey::CtrlHome)},
        {"Ctrl-End", extKey(ExtKey::CtrlEnd)},
        {"Ctrl-PgUp", extKey(ExtKey::CtrlPgUp)},
        {"Ctrl-PgDn", extKey(ExtKey::CtrlPgDn)},
        {"Ctrl-Enter", charKey(10)},
        {"Ctrl-Break", extKey(ExtKey::CtrlBreak)},
        {"Ctrl-Backspace", charKey(127)},
        {"Shift-Tab", extKey(ExtKey::ShiftTab)},
        // The other keys that only beep, so that a script can press every key.
        {"Ctrl-PrtSc", extKey(ExtKey::CtrlPrtSc)},
        {"Ctrl-2", extKey(ExtKey::Ctrl2)},
        {"Ctrl-6", charKey(30)},
        {"Ctrl-Minus", charKey(31)},
        {"Alt-Minus", extKey(ExtKey::AltCombination)},
        {"Alt-Equals", extKey(ExtKey::AltCombination)},
    };
    for (int letter = 0; letter < 26; ++letter) {
      const std::string name(1, static_cast<char>('A' + letter));
      // Ctrl with a letter is its place in the alphabet: Ctrl-A is 1 and Ctrl-Z is 26. Some equal
      // another named key, such as Ctrl-H and Backspace, both 8.
      table.push_back({"Ctrl-" + name, charKey(static_cast<uint8_t>(letter + 1))});
      table.push_back({"Alt-" + name, extKey(ExtKey::AltCombination)});
    }
    for (int digit = 0; digit <= 9; ++digit) {
      // Every Alt combination gives the same key value, so the program cannot tell from it which
      // letter or digit was meant.
      table.push_back({"Alt-" + std::to_string(digit), extKey(ExtKey::AltCombination)});
    }
    for (int f = 1; f <= 12; ++f) {
      const std::string name = std::string("F") + std::to_string(f);
      table.push_back({name, extKey(ExtKey::FunctionKey)});
      for (const char* modifier : {"Shift-", "Ctrl-", "Alt-"}) {
        table.push_back({modifier + name, extKey(ExtKey::ModifiedFunctionKey)});
      }
    }
    // keyNamed compares in upper case, so this pass must come after the last entry is added;
    // without it a name such as "Enter" would never match.
    for (auto& entry : table) entry.first = upperCase(entry.first);
    return table;
  }();
  return keys;
}

// {Code-NNN}: a character code from 1 to 255 typed with Alt and the keypad.
std::optional<Key> codeKey(std::string_view upperName) {
  constexpr std::string_view kPrefix = "CODE-";
  if (!upperName.starts_with(kPrefix)) return std::nullopt;
  std::string_view digits = upperName.substr(kPrefix.size());
  // Three digits at most keep the sum small, so it cannot overflow. Leading zeros count as digits:
  // "007" is 7, but "0065" is refused.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "65" the code goes from 0 to 6 and then to 6 * 10 + 5 = 65.
    code = code * 10 + (c - '0');
  }
  // Refuses 0 and 256 to 999, so the cast to uint8_t below loses nothing.
  if (code < 1 || code > 255) return std::nullopt;
  return charKey(static_cast<uint8_t>(code));
}

// Tries the fixed names first and then the {Code-NNN} form. Letter case does not matter, and an
// empty name matches neither.
std::optional<Key> keyNamed(std::string_view name) {
  const std::string upper = upperCase(name);
  for (const auto& [keyName, key] : namedKeys()) {
    if (keyName == upper) return key;
  }
  return codeKey(upper);
}

// Decodes one UTF-8 sequence at `pos`; nullopt when it is not well formed.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& pos) {
  // The caller must pass a `pos` inside the text. It moves past the sequence only on success; on a
  // failure it still points at the lead byte.
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t ch = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // The lead byte gives the length and the top bits of the character. `smallest` is the lowest
    // value that needs this length, for the check against overlong forms below.
    length = 2, ch = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, ch = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, ch = lead & 0x07, smallest = 0x10000;
  } else {
    // A continuation byte (80 to BF) cannot start a sequence, nor can F8 and above.
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before any byte past the end is read.
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 starts as 3, and (3 << 6) | 0x29 gives U+00E9.
    ch = (ch << 6) | (next & 0x3F);
  }
  // Refuses overlong forms (C1 81 would give 0x41, below 0x80), values past the last code point
  // (F4 90 80 80 would give 0x110000) and the surrogates, which UTF-8 may not encode.
  if (ch < smallest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  pos += length;
  return ch;
}

// The reading position. `pos` counts bytes and drives the parsing; `line` and `column` count from
// 1 and serve only the error messages, so each step that moves `pos` must keep them in line.
struct Parser {
  std::string_view text;
  size_t pos = 0;
  int line = 1;
  int column = 1;  // in characters

  Failure error(int atColumn, const std::string& what) const {
    return Failure{"line " + std::to_string(line) + ", column " + std::to_string(atColumn) + ": " + what};
  }
};

}  // namespace

// Each turn of the loop takes one line end, one brace form or one character, and moves `pos` past
// it. The first fault ends the parsing, and the keys gathered so far are dropped. Empty text gives
// no keys and is no error.
Result<std::deque<Key>> parseKeyScript(std::string_view utf8) {
  std::deque<Key> keys;
  Parser p{utf8};
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The mark is skipped without counting a column, so the first real character is still at column
  // 1.
  if (utf8.starts_with(kByteOrderMark)) p.pos = kByteOrderMark.size();

  while (p.pos < utf8.size()) {
    const char c = utf8[p.pos];
    if (c == '\r' || c == '\n') {
      keys.push_back(charKey(kEnterCode));
      // CR LF is taken as a pair, so it gives one Enter and not two; CR LF LF gives two.
      p.pos += (c == '\r' && p.pos + 1 < utf8.size() && utf8[p.pos + 1] == '\n') ? 2u : 1u;
      ++p.line;
      p.column = 1;
      continue;
    }
    if (c == '{') {
      if (p.pos + 1 < utf8.size() && utf8[p.pos + 1] == '{') {
        keys.push_back(charKey('{'));
        p.pos += 2;
        p.column += 2;
        continue;
      }
      // The search also stops at a line end, so a forgotten "}" is reported at its own "{" instead
      // of running on to a brace further down.
      const size_t close = utf8.find_first_of("}\r\n", p.pos + 1);
      if (close == std::string_view::npos || utf8[close] != '}') {
        return p.error(p.column, "\"{\" without a closing \"}\" on its line (write {{ for a \"{\")");
      }
      // For "{Up}" at byte 0, `close` is 3 and the name is the 2 bytes from 1; `pos` then becomes
      // 4 and the column grows by 4.
      const std::string_view name = utf8.substr(p.pos + 1, close - p.pos - 1);
      const std::optional<Key> key = keyNamed(name);
      if (!key) return p.error(p.column, "unknown key name {" + std::string(name) + "}");
      keys.push_back(*key);
      // Names are ASCII, so their length in bytes is their length in characters.
      p.column += static_cast<int>(name.size()) + 2;
      p.pos = close + 1;
      continue;
    }
    // Moves p.pos past the character itself, so only the column is left to step below.
    const std::optional<char32_t> ch = decodeUtf8(utf8, p.pos);
    if (!ch) return p.error(p.column, "not valid UTF-8");
    if (*ch == 0) return p.error(p.column, "a NUL character is no key");
    if (*ch < 0x80) {
      // ASCII, control characters included, is its own code.
      keys.push_back(charKey(static_cast<uint8_t>(*ch)));
    } else if (const std::optional<uint8_t> code = unicodeToCp437(*ch)) {
      keys.push_back(charKey(*code));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(*ch));
      return p.error(p.column, std::string("character ") + buffer + " is not in code page 437");
    }
    // One column for each character, however many bytes it took.
    ++p.column;
  }
  return keys;
}

namespace {

std::string mebibytes(std::size_t bytes) {
  // 64 << 20 reads "64 MiB", while 1000000, no whole multiple, reads "1000000 bytes".
  return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::string> readKeyScriptFile(const std::filesystem::path& path, std::size_t byteLimit) {
  const std::string tooLarge = "it is larger than " + mebibytes(byteLimit) + ", more than anyone types";
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{std::strerror(errno), errno};

  // Takes the error by value, so errno is read before close() can change it. The descriptor is
  // gone afterwards, so each caller returns at once.
  auto failed = [fd](int error) {
    ::close(fd);
    return Failure{std::strerror(error), error};
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(errno);
  // A folder can be opened for reading, so it is refused here with its own reason.
  if (S_ISDIR(info.st_mode)) return failed(EISDIR);
  // A regular file says its size; a pipe or a device is read up to the limit.
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > byteLimit) {
    ::close(fd);
    return Failure{tooLarge, EFBIG};
  }

  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
    if (got == 0) break;
    // Checked before appending, so the text never grows past the limit; exactly the limit is
    // accepted. This also stops a regular file that grew after its size was taken.
    if (text.size() + static_cast<std::size_t>(got) > byteLimit) {
      ::close(fd);
      return Failure{tooLarge, EFBIG};
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace velquarin
