// The keyboard line input.
//
// inputInteger/inputSingle write the prompt and "? ", then edit one line in
// place: each key is applied to the EntryLine (applyKey, pure) and the change
// is shown by moving the screen cursor one cell at a time - forwards by
// rewriting the character under it, backwards by stepping to the previous cell.
// The field's cells are never recorded. After Enter the line is read as a
// number (readNumber, pure); an entry that is not acceptable is answered with
// "Redo from start" (after "Overflow" or "Type mismatch") and asked again.
#include "services/line_input.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/display.h"
#include "services/ending.h"
#include "services/fatal_error.h"
#include "services/snapshot.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

// ---------------------------------------------------------------------------
// Reading a number

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The number as read, before its type mark and conversion.
struct ReadValue {
  bool overflow = false;     // a decimal magnitude at or above the largest double
  bool whole = false;        // written without point or exponent (always for & numbers)
  bool hexOrOctal = false;
  int32_t hexValue = 0;      // & numbers: the 16-bit pattern or the 32-bit value
  std::string decimalText;   // decimal numbers: "[-]DIGITSe[-]N", at most 18 digits
  long double value = 0.0L;  // the value with a 64-bit mantissa
};

constexpr int kSignificantDigits = 18;
// Exponents beyond this are far outside every range the value is checked against.
constexpr long kExponentLimit = 1000000;

// "&H", "&O" or "&" and digits; `pos` is on the "&". No blanks inside.
ReadValue readHexOrOctal(std::string_view line, size_t& pos) {
  ReadValue read;
  read.hexOrOctal = true;
  read.whole = true;
  ++pos;
  unsigned base = 8;
  if (pos < line.size() && upper(line[pos]) == 'H') {
    base = 16;
    ++pos;
  } else if (pos < line.size() && upper(line[pos]) == 'O') {
    ++pos;
  }
  bool negative = false;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) {
    negative = line[pos] == '-';
    ++pos;
  }
  uint64_t digits = 0;
  for (; pos < line.size(); ++pos) {
    unsigned char c = upper(line[pos]);
    unsigned d = 0;
    if (isDigit(c)) {
      d = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    if (d >= base) break;
    digits = digits * base + d;
    // More than 32 bits cannot be a 16- or 32-bit value: refused, not wrapped.
    if (digits > 0xFFFFFFFFull) read.overflow = true;
    if (read.overflow) digits &= 0xFFFFFFFFull;
  }
  uint32_t bits = static_cast<uint32_t>(digits);
  if (negative) bits = 0u - bits;
  read.hexValue = bits <= 0xFFFF ? static_cast<int16_t>(static_cast<uint16_t>(bits))
                                 : static_cast<int32_t>(bits);
  read.value = read.hexValue;
  return read;
}

// A decimal number; blanks anywhere inside it are skipped. Stops on the first
// character that cannot continue it, with `pos` on it (blanks before it skipped).
ReadValue readDecimal(std::string_view line, size_t& pos) {
  ReadValue read;
  auto skipBlanks = [&] {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
  };
  auto at = [&](auto test) {
    skipBlanks();
    return pos < line.size() && test(static_cast<unsigned char>(line[pos]));
  };

  bool negative = false;
  if (at([](unsigned char c) { return c == '+' || c == '-'; })) {
    negative = line[pos] == '-';
    ++pos;
  }
  std::string kept;       // the significant digits used, at most 18
  long shift = 0;         // the power of ten the kept digits are scaled by
  bool anyDigit = false;
  bool point = false;
  bool exponent = false;
  for (;;) {
    if (at(isDigit)) {
      unsigned char d = line[pos++];
      anyDigit = true;
      bool significant = !kept.empty() || d != '0';
      if (!point) {
        if (!significant) continue;
        if (kept.size() < kSignificantDigits) {
          kept += static_cast<char>(d);
        } else if (shift < kExponentLimit) {
          ++shift;  // dropped, but still counts for the magnitude
        }
      } else {
        if (!significant) {
          if (shift > -kExponentLimit) --shift;
        } else if (kept.size() < kSignificantDigits) {
          kept += static_cast<char>(d);
          --shift;
        }
      }
    } else if (!point && at([](unsigned char c) { return c == '.'; })) {
      point = true;
      ++pos;
    } else {
      break;
    }
  }
  long exponentValue = 0;
  if (at([](unsigned char c) { return upper(c) == 'E' || upper(c) == 'D'; })) {
    exponent = true;
    ++pos;
    bool exponentNegative = false;
    if (at([](unsigned char c) { return c == '+' || c == '-'; })) {
      exponentNegative = line[pos] == '-';
      ++pos;
    }
    while (at(isDigit)) {
      exponentValue = std::min(exponentValue * 10 + (line[pos++] - '0'), kExponentLimit);
    }
    if (exponentNegative) exponentValue = -exponentValue;
  }
  skipBlanks();

  read.whole = !point && !exponent;
  if (!anyDigit || kept.empty()) {
    read.decimalText = "0";
    read.value = 0.0L;
    return read;
  }
  long power = std::clamp(shift + exponentValue, -2 * kExponentLimit, 2 * kExponentLimit);
  read.decimalText = (negative ? "-" : "") + kept + "e" + std::to_string(power);
  // The digit text holds no point, so the conversion does not depend on the locale.
  read.value = std::strtold(read.decimalText.c_str(), nullptr);
  read.overflow = std::fabs(read.value) >= static_cast<long double>(DBL_MAX);
  return read;
}

bool fitsInteger(long double v) { return v >= -32768.0L && v <= 32767.0L; }
bool fitsLong(long double v) { return v >= -2147483648.0L && v <= 2147483647.0L; }

// Nearest whole number, a half going to the even neighbour.
long double roundHalfEven(long double v) {
  long double low = std::floor(v);
  long double fraction = v - low;
  if (fraction > 0.5L) return low + 1.0L;
  if (fraction < 0.5L) return low;
  return std::fmod(low, 2.0L) == 0.0L ? low : low + 1.0L;
}

}  // namespace

NumberReading readNumber(std::string_view line, NumberKind kind) {
  NumberReading result;
  size_t pos = 0;
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  ReadValue read = (pos < line.size() && line[pos] == '&') ? readHexOrOctal(line, pos)
                                                           : readDecimal(line, pos);
  if (read.overflow) {
    result.reading = Reading::Overflow;
    return result;
  }

  if (pos < line.size()) {
    char mark = line[pos];
    if (mark == '%' || mark == '&') {
      bool fits = mark == '%' ? fitsInteger(read.value) : fitsLong(read.value);
      if (!read.whole || !fits) {
        result.reading = Reading::TypeMismatch;
        return result;
      }
      ++pos;
    } else if (mark == '!' || mark == '#') {
      ++pos;
    }
  }

  if (kind == NumberKind::Integer) {
    long double v = read.whole ? read.value : roundHalfEven(read.value);
    if (!fitsInteger(v)) {
      result.reading = Reading::Overflow;
      return result;
    }
    result.integer = static_cast<int16_t>(v);
  } else if (read.hexOrOctal) {
    result.single = static_cast<float>(read.hexValue);
  } else {
    // Rounded once, from the digits, straight to the nearest single.
    float single = std::strtof(read.decimalText.c_str(), nullptr);
    if (std::isinf(single)) {
      result.reading = Reading::Overflow;
      return result;
    }
    // Zero has one sign here: "-0" and values too small for a single read as +0.
    result.single = single == 0.0f ? 0.0f : single;
  }

  while (pos < line.size() && isBlank(line[pos])) ++pos;
  if (pos < line.size()) {
    result = NumberReading{};
    result.reading = Reading::RedoFromStart;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Editing the line

namespace {

bool isWordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

KeyEffect changedFrom(int first, int oldLength) {
  return KeyEffect{KeyAction::Edited, first, oldLength};
}
KeyEffect movedOnly(int oldLength) { return KeyEffect{KeyAction::Edited, -1, oldLength}; }
KeyEffect just(KeyAction action, int oldLength) { return KeyEffect{action, -1, oldLength}; }

// What a key stands for once its Ctrl-letter and ExtKey forms are merged.
enum class Edit {
  Enter, Character, Backspace, Delete, Left, Right, Home, End, WordLeft, WordRight,
  DeleteToEnd, Escape, Insert, Tab, CtrlEnter, Break, Beep, Silent,
};

Edit editFor(const Key& key) {
  if (key.code != 0) {
    switch (key.code) {
      case 13: return Edit::Enter;
      case 8: return Edit::Backspace;
      case 9: return Edit::Tab;
      case 10: return Edit::CtrlEnter;
      case 2: return Edit::WordLeft;
      case 6: return Edit::WordRight;
      case 5: return Edit::DeleteToEnd;
      case 11: return Edit::Home;
      case 14: return Edit::End;
      case 18: return Edit::Insert;
      case 21: case 27: return Edit::Escape;
      case 28: return Edit::Right;
      case 29: return Edit::Left;
      case 3: return Edit::Break;
      case 7: case 12: case 30: case 31: return Edit::Beep;
      case 20: return Edit::Silent;  // Ctrl-T: there are no function-key labels to switch
      default: return Edit::Character;
    }
  }
  switch (key.ext) {
    case ExtKey::Left: return Edit::Left;
    case ExtKey::Right: return Edit::Right;
    case ExtKey::Home: return Edit::Home;
    case ExtKey::End: return Edit::End;
    case ExtKey::Ins: return Edit::Insert;
    case ExtKey::Del: return Edit::Delete;
    case ExtKey::CtrlLeft: return Edit::WordLeft;
    case ExtKey::CtrlRight: return Edit::WordRight;
    case ExtKey::CtrlEnd: return Edit::DeleteToEnd;
    case ExtKey::CtrlBreak: return Edit::Break;
    case ExtKey::Up: case ExtKey::Down: case ExtKey::PgUp: case ExtKey::PgDn:
    case ExtKey::CtrlHome: case ExtKey::CtrlPgUp: case ExtKey::CtrlPgDn:
    case ExtKey::ShiftTab: case ExtKey::CtrlPrtSc: case ExtKey::Ctrl2:
    case ExtKey::ModifiedFunctionKey: case ExtKey::AltCombination:
      return Edit::Beep;
    case ExtKey::None: case ExtKey::FunctionKey: case ExtKey::Other:
      return Edit::Silent;
  }
  return Edit::Silent;
}

}  // namespace

bool isCharacterKey(const Key& key) { return editFor(key) == Edit::Character; }

KeyEffect enterCharacters(EntryLine& line, std::string_view typed) {
  const int oldLength = static_cast<int>(line.text.size());
  if (typed.empty()) return just(KeyAction::Nothing, oldLength);
  const int count = static_cast<int>(typed.size());
  const int newLength = line.insert ? oldLength + count : std::max(oldLength, line.cursor + count);
  if (newLength > kMaxLineLength) return just(KeyAction::Beep, oldLength);
  if (line.insert) {
    line.text.insert(static_cast<size_t>(line.cursor), typed);
  } else {
    line.text.replace(static_cast<size_t>(line.cursor),
                      std::min<size_t>(typed.size(), line.text.size() - line.cursor), typed);
  }
  const int first = line.cursor;
  line.cursor += count;
  return changedFrom(first, oldLength);
}

KeyEffect applyKey(EntryLine& line, const Key& key) {
  const int length = static_cast<int>(line.text.size());
  const Edit edit = editFor(key);
  switch (edit) {
    case Edit::Enter:
    case Edit::Left: case Edit::Right: case Edit::Home: case Edit::End:
    case Edit::WordLeft: case Edit::WordRight: case Edit::DeleteToEnd:
    case Edit::Escape: case Edit::CtrlEnter:
      line.insert = false;
      break;
    default:
      break;
  }
  switch (edit) {
    case Edit::Enter:
      return just(KeyAction::Enter, length);
    case Edit::Character:
      return enterCharacters(line, std::string(1, static_cast<char>(key.code)));
    case Edit::Backspace:
      if (length == 0) return just(KeyAction::Nothing, length);
      if (line.cursor > 0) --line.cursor;
      line.text.erase(static_cast<size_t>(line.cursor), 1);
      return changedFrom(line.cursor, length);
    case Edit::Delete:
      if (line.cursor >= length) return just(KeyAction::Nothing, length);
      line.text.erase(static_cast<size_t>(line.cursor), 1);
      return changedFrom(line.cursor, length);
    case Edit::Left:
      if (line.cursor == 0) return just(KeyAction::Nothing, length);
      --line.cursor;
      return movedOnly(length);
    case Edit::Right:
      if (line.cursor == length) return enterCharacters(line, " ");
      ++line.cursor;
      return movedOnly(length);
    case Edit::Home:
      if (line.cursor == 0) return just(KeyAction::Nothing, length);
      line.cursor = 0;
      return movedOnly(length);
    case Edit::End:
      if (line.cursor == length) return just(KeyAction::Nothing, length);
      line.cursor = length;
      return movedOnly(length);
    case Edit::WordLeft: {
      int i = line.cursor;
      while (i > 0 && !isWordChar(line.text[i - 1])) --i;
      while (i > 0 && isWordChar(line.text[i - 1])) --i;
      if (i == line.cursor) return just(KeyAction::Nothing, length);
      line.cursor = i;
      return movedOnly(length);
    }
    case Edit::WordRight: {
      int i = line.cursor;
      while (i < length && isWordChar(line.text[i])) ++i;
      while (i < length && !isWordChar(line.text[i])) ++i;
      if (i == line.cursor) return just(KeyAction::Nothing, length);
      line.cursor = i;
      return movedOnly(length);
    }
    case Edit::DeleteToEnd:
      if (line.cursor >= length) return just(KeyAction::Nothing, length);
      line.text.erase(static_cast<size_t>(line.cursor));
      return changedFrom(line.cursor, length);
    case Edit::Escape:
      if (length == 0 && line.cursor == 0) return just(KeyAction::Nothing, length);
      line.text.clear();
      line.cursor = 0;
      return changedFrom(0, length);
    case Edit::Insert:
      line.insert = !line.insert;
      return just(KeyAction::Nothing, length);
    case Edit::Tab:
      return enterCharacters(line, std::string(8 - line.cursor % 8, ' '));
    case Edit::CtrlEnter:
      return just(KeyAction::Nothing, length);
    case Edit::Break:
      return just(KeyAction::Break, length);
    case Edit::Beep:
      return just(KeyAction::Beep, length);
    case Edit::Silent:
      return just(KeyAction::Nothing, length);
  }
  return just(KeyAction::Nothing, length);
}

// ---------------------------------------------------------------------------
// The line on the screen, and asking for a number

namespace {

constexpr uint16_t kInputIntegerOperation = 1;
constexpr uint16_t kInputSingleOperation = 2;
constexpr int kPendingGroupLimit = 16;

// The screen cursor stands on the cell of line index `shown`. Indices past the
// end of the line show as blanks (the blanks that cover a shrunk line).
struct Field {
  const EntryLine* line = nullptr;
  int shown = 0;
  // The cell each index was last written to. Writing on past column 80 of the
  // scroll area's bottom row, or of the last row, scrolls the rows above the
  // last one up; the cells recorded there move with them. A field that begins
  // in column 80 of the last row (whose cells never scroll) goes on in the
  // scroll area: stepping back from there, and writing on past that first
  // cell again, use the recorded cells, so the line is neither scrolled again
  // nor left behind in a second copy.
  std::vector<std::pair<int16_t, int16_t>> cells{};

  uint8_t charAt(int index) const {
    return index < static_cast<int>(line->text.size())
               ? static_cast<uint8_t>(line->text[index]) : static_cast<uint8_t>(' ');
  }
  // One cell back, to where the previous index stands.
  void stepBack() {
    --shown;
    const auto [row, col] = cells[static_cast<size_t>(shown)];
    locate(std::max<int16_t>(row, 1), col);
  }
  void forward() {
    Display& d = display();
    if (d.cursorCol > kTextCols && static_cast<size_t>(shown) < cells.size()) {
      const auto [row, col] = cells[static_cast<size_t>(shown)];
      locate(std::max<int16_t>(row, 1), col);
    }
    const bool scrolls = d.cursorCol > kTextCols && d.cursorRow >= d.rows - 1;
    writeChar(charAt(shown));
    if (scrolls) {
      for (auto& cell : cells) {
        if (cell.first < d.rows) --cell.first;
      }
    }
    if (cells.size() <= static_cast<size_t>(shown)) cells.resize(static_cast<size_t>(shown) + 1);
    cells[static_cast<size_t>(shown)] = {d.cursorRow, static_cast<int16_t>(d.cursorCol - 1)};
    ++shown;
  }
  void moveTo(int index) {
    while (shown > index) stepBack();
    while (shown < index) forward();
  }
  // The cursor never rests behind column 80: the cell under it is rewritten,
  // which ends the line first, and the cursor steps back onto it.
  void leaveLineFull() {
    if (display().cursorCol > kTextCols) {
      forward();
      stepBack();
    }
  }
  void show(const KeyEffect& effect) {
    if (effect.firstChanged >= 0) {
      moveTo(effect.firstChanged);
      const int end = std::max(static_cast<int>(line->text.size()), effect.oldLength);
      while (shown < end) forward();
    }
    moveTo(line->cursor);
    leaveLineFull();
  }
};

CursorShape cursorShapeFor(const EntryLine& line) {
  if (line.insert) return CursorShape::LowerHalf;
  return display().mode == 12 ? CursorShape::WholeCell : CursorShape::Underline;
}

// Waits for a key with the cursor shown; the ends of the program leave from here.
Key awaitKey(const EntryLine& line, Field& field, uint16_t operation) {
  display().cursorShape = cursorShapeFor(line);
  KeyEvent event = waitKey();
  display().cursorShape = CursorShape::Hidden;
  switch (event.outcome) {
    case KeyOutcome::Pressed:
      return event.key;
    case KeyOutcome::SourceEnded:
      requestEnding(Ending::Normal);
    case KeyOutcome::InputEnded:
      field.moveTo(static_cast<int>(line.text.size()));
      field.leaveLineFull();
      fatalError(FatalCode::InputPastEndOfFile, FailureLocation{failure_unit::kLineInput, operation});
  }
  std::abort();
}

void writeText(std::string_view text) {
  for (char c : text) writeChar(static_cast<uint8_t>(c));
}

// Steps 1 to 6 of editing: returns the line taken by Enter.
std::string editLine(uint16_t operation) {
  EntryLine line;
  Field field{&line, 0};
  field.leaveLineFull();
  snapshotDisplay();
  for (;;) {
    Key key = awaitKey(line, field, operation);
    KeyEffect effect;
    if (isCharacterKey(key)) {
      // Characters already waiting join this one and are shown as one change.
      std::string group(1, static_cast<char>(key.code));
      while (static_cast<int>(group.size()) < kPendingGroupLimit) {
        std::optional<Key> next = peekKey();
        if (!next || !isCharacterKey(*next)) break;
        group += static_cast<char>(awaitKey(line, field, operation).code);
      }
      effect = enterCharacters(line, group);
    } else {
      effect = applyKey(line, key);
    }
    switch (effect.action) {
      case KeyAction::Edited:
        field.show(effect);
        break;
      case KeyAction::Beep:
        beep();
        break;
      case KeyAction::Break:
        field.moveTo(static_cast<int>(line.text.size()));
        field.leaveLineFull();
        breakProgram();
      case KeyAction::Enter:
        return line.text;
      case KeyAction::Nothing:
        break;
    }
  }
}

NumberReading askNumber(std::string_view prompt, NumberKind kind, uint16_t operation) {
  for (;;) {
    writeText(prompt);
    writeText("? ");
    std::string text = editLine(operation);
    endLine();
    NumberReading reading = readNumber(text, kind);
    switch (reading.reading) {
      case Reading::Accepted:
        return reading;
      case Reading::Overflow:
        endLine();
        writeText("Overflow");
        break;
      case Reading::TypeMismatch:
        endLine();
        writeText("Type mismatch");
        break;
      case Reading::RedoFromStart:
        break;
    }
    endLine();
    writeText("Redo from start");
    endLine();
  }
}

}  // namespace

int16_t inputInteger(std::string_view prompt) {
  return askNumber(prompt, NumberKind::Integer, kInputIntegerOperation).integer;
}

float inputSingle(std::string_view prompt) {
  return askNumber(prompt, NumberKind::Single, kInputSingleOperation).single;
}

}  // namespace velquarin
