// Editing the typed line: what each key does to the text and the cursor.
#include "services/line_editing.h"

#include <algorithm>
#include <string>

namespace velquarin {

namespace {

// Plain ASCII ranges, so the locale plays no part, and codes above 127 separate words just as
// blanks and punctuation do.
bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
// Whether the character at index `i` of the line belongs to a word.
bool wordAt(const EntryLine& line, int i) { return isWordChar(line.text[static_cast<size_t>(i)]); }

// The old length has to be taken before the text changes: after a deletion the display writes
// blanks from the new end up to it.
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

// A nonzero code decides alone; ext is looked at only when the code is 0. Both forms of a key meet
// here, so code 2 and CtrlLeft give the same Edit.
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
      // Codes without a case of their own, low ones such as 1 and 4 and also 127, go into the line
      // as text.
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

// Uses the same table as applyKey, so grouping and editing cannot disagree. Tab is not a character
// key, although it enters blanks.
bool isCharacterKey(const Key& key) { return editFor(key) == Edit::Character; }

// All or nothing: a group that would make the line too long beeps and leaves text and cursor as
// they were.
KeyEffect enterCharacters(EntryLine& line, std::string_view typed) {
  const int oldLength = static_cast<int>(line.text.size());
  if (typed.empty()) return just(KeyAction::Nothing, oldLength);
  const int count = static_cast<int>(typed.size());
  // Overwriting lengthens the line only past its end: "abc" with the cursor at 2 and "xyz" typed
  // gives max(3, 5) = 5, while inserting gives 6.
  const int newLength = line.insert ? oldLength + count : std::max(oldLength, line.cursor + count);
  if (newLength > kMaxLineLength) return just(KeyAction::Beep, oldLength);
  if (line.insert) {
    line.text.insert(static_cast<size_t>(line.cursor), typed);
  } else {
    // The replaced count stops at the end of the line. In "abc" at 2, "xyz" replaces one character
    // and gives "abxyz"; at the end it replaces none and appends.
    line.text.replace(static_cast<size_t>(line.cursor),
                      std::min(typed.size(), line.text.size() - static_cast<size_t>(line.cursor)), typed);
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
      // Insert mode ends even when the key then changes nothing, such as Left at index 0.
      // Backspace, Delete, Tab and characters keep it.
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
      // At index 0 the cursor stays and the character under it goes, as with Delete: "abc" becomes
      // "bc".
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
      // At the end of the line Right appends a blank, or beeps when the line is full.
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
      // Separators go first, then the word: in "ab, cd" the cursor moves from 6 to 4, then to 0.
      int i = line.cursor;
      while (i > 0 && !wordAt(line, i - 1)) --i;
      while (i > 0 && wordAt(line, i - 1)) --i;
      if (i == line.cursor) return just(KeyAction::Nothing, length);
      line.cursor = i;
      return movedOnly(length);
    }
    case Edit::WordRight: {
      // The reverse order, which lands on the start of the next word: in "ab, cd" from 0 to 4,
      // then to 6, the end.
      int i = line.cursor;
      while (i < length && wordAt(line, i)) ++i;
      while (i < length && !wordAt(line, i)) ++i;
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
      // Nothing needs redrawing: editLine picks the cursor shape from this flag before each wait.
      line.insert = !line.insert;
      return just(KeyAction::Nothing, length);
    case Edit::Tab:
      // Stops count from the start of the line, not the screen column: index 5 gets 3 blanks,
      // index 8 gets 8. From 248 on the next stop is 256, past the limit, so Tab beeps.
      return enterCharacters(line, std::string(static_cast<size_t>(8 - line.cursor % 8), ' '));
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

}  // namespace velquarin
