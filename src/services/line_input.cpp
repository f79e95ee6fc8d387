// The keyboard line input: the field on the screen, and asking for a number.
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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/display.h"
#include "services/ending.h"
#include "services/fatal_error.h"
#include "services/run.h"
#include "services/snapshot.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

constexpr uint16_t kInputIntegerOperation = 1;
constexpr uint16_t kInputSingleOperation = 2;
constexpr int kPendingGroupLimit = 16;

// The screen cursor stands on the cell of line index `shown`. Indices past the
// end of the line show as blanks (the blanks that cover a shrunk line).
struct Field {
  RunState* run = nullptr;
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
               ? static_cast<uint8_t>(line->text[static_cast<size_t>(index)]) : static_cast<uint8_t>(' ');
  }
  // One cell back, to where the previous index stands.
  void stepBack() {
    --shown;
    const auto [row, col] = cells[static_cast<size_t>(shown)];
    locate(*run, std::max<int16_t>(row, 1), col);
  }
  void forward() {
    Display& d = run->display;
    if (d.cursorCol > kTextCols && static_cast<size_t>(shown) < cells.size()) {
      const auto [row, col] = cells[static_cast<size_t>(shown)];
      locate(*run, std::max<int16_t>(row, 1), col);
    }
    const bool scrolls = d.cursorCol > kTextCols && d.cursorRow >= d.rows - 1;
    writeChar(*run, charAt(shown));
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
    if (run->display.cursorCol > kTextCols) {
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

CursorShape cursorShapeFor(const Display& shown, const EntryLine& line) {
  if (line.insert) return CursorShape::LowerHalf;
  return shown.mode == 12 ? CursorShape::WholeCell : CursorShape::Underline;
}

// Waits for a key with the cursor shown; the ends of the program leave from here.
Key awaitKey(RunState& run, const EntryLine& line, Field& field, uint16_t operation) {
  run.display.cursorShape = cursorShapeFor(run.display, line);
  KeyEvent event = waitKey(run);
  run.display.cursorShape = CursorShape::Hidden;
  switch (event.outcome) {
    case KeyOutcome::Pressed:
      return event.key;
    case KeyOutcome::SourceEnded:
      requestEnding(run, Ending::Normal);
    case KeyOutcome::InputEnded:
      field.moveTo(static_cast<int>(line.text.size()));
      field.leaveLineFull();
      fatalError(run, FatalCode::InputPastEndOfFile, FailureLocation{failure_unit::kLineInput, operation});
  }
  std::abort();
}

void writeText(RunState& run, std::string_view text) {
  for (char c : text) writeChar(run, static_cast<uint8_t>(c));
}

// Steps 1 to 6 of editing: returns the line taken by Enter.
std::string editLine(RunState& run, uint16_t operation) {
  EntryLine line;
  Field field{&run, &line, 0};
  field.leaveLineFull();
  snapshotDisplay(run);
  for (;;) {
    Key key = awaitKey(run, line, field, operation);
    KeyEffect effect;
    if (isCharacterKey(key)) {
      // Characters already waiting join this one and are shown as one change.
      std::string group(1, static_cast<char>(key.code));
      while (static_cast<int>(group.size()) < kPendingGroupLimit) {
        std::optional<Key> next = peekKey(run);
        if (!next || !isCharacterKey(*next)) break;
        group += static_cast<char>(awaitKey(run, line, field, operation).code);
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
        beep(run);
        break;
      case KeyAction::Break:
        field.moveTo(static_cast<int>(line.text.size()));
        field.leaveLineFull();
        breakProgram(run);
      case KeyAction::Enter:
        return line.text;
      case KeyAction::Nothing:
        break;
    }
  }
}

NumberReading askNumber(RunState& run, std::string_view prompt, NumberKind kind, uint16_t operation) {
  for (;;) {
    writeText(run, prompt);
    writeText(run, "? ");
    std::string text = editLine(run, operation);
    endLine(run);
    NumberReading reading = readNumber(text, kind);
    switch (reading.reading) {
      case Reading::Accepted:
        return reading;
      case Reading::Overflow:
        endLine(run);
        writeText(run, "Overflow");
        break;
      case Reading::TypeMismatch:
        endLine(run);
        writeText(run, "Type mismatch");
        break;
      case Reading::RedoFromStart:
        break;
    }
    endLine(run);
    writeText(run, "Redo from start");
    endLine(run);
  }
}

}  // namespace

int16_t inputInteger(RunState& run, std::string_view prompt) {
  return askNumber(run, prompt, NumberKind::Integer, kInputIntegerOperation).integer;
}

float inputSingle(RunState& run, std::string_view prompt) {
  return askNumber(run, prompt, NumberKind::Single, kInputSingleOperation).single;
}

}  // namespace velquarin
