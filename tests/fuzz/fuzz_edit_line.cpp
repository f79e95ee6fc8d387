// Fuzz target: editing one entry line with any key sequence, on the display
// model in either mode, from any place on the screen.
//
// The input chooses the mode, the cursor, the prompt and the keys; the screen
// is first filled with a pattern. The keys arrive through a presenter of our
// own that stands in for the window: each key is either typed ahead (already
// waiting) or pressed while the program waits. Every time the program shows
// the display to wait for a key, while the line is being edited, it must hold:
// - the text cursor is on the screen and on a cell of the field;
// - every cell outside the field is as it was (allowing for the rows the field
//   scrolled up), so the line never grew past its 255 characters;
// - the cell behind the 255th character never shows a character of the line.
// The pure key model is run over the same keys: length at most 255, the cursor
// within the line, no character code 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/psf_font.h"
#include "screens/frame.h"
#include "services/display.h"
#include "services/font.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/presenter.h"
#include "services/standard_output.h"
#include "services/text_screen.h"

using namespace velquarin;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "edit_line: %s\n", what);
  std::abort();
}

struct Cell {
  int16_t row = 0;
  int16_t col = 0;
};

// The cells a line of 255 characters and the cell behind it take from `start`,
// by the text screen's rules for writing characters, after `scrolls` scrolls
// of the scrolling area (the field stops where one more scroll would happen).
std::vector<Cell> fieldCells(Cell start, int rows, int scrolls) {
  const int bottom = rows - 1;
  std::vector<Cell> cells;
  Cell at = start;
  int done = 0;
  for (int index = 0; index <= kMaxLineLength; ++index) {
    if (at.col > kTextCols) {
      at.col = 1;
      if (at.row < bottom) {
        ++at.row;
      } else {
        if (done == scrolls) break;
        ++done;
        for (Cell& cell : cells) {
          if (cell.row != rows) --cell.row;  // the last row never scrolls
        }
        std::erase_if(cells, [](const Cell& cell) { return cell.row < 1; });
        at.row = static_cast<int16_t>(bottom);
      }
    }
    cells.push_back(at);
    ++at.col;
  }
  return done == scrolls ? cells : std::vector<Cell>{};
}

// The field's cells after a number of scrolls, laid out for quick comparison.
struct FieldLayout {
  int scrolls = 0;
  std::vector<Cell> cells;         // empty when the field cannot scroll that often
  std::vector<bool> inField;       // by (row - 1) * 80 + column - 1
  std::vector<bool> rowHasField;   // by row - 1
};

FieldLayout layField(Cell start, int rows, int scrolls) {
  FieldLayout layout;
  layout.scrolls = scrolls;
  layout.cells = fieldCells(start, rows, scrolls);
  layout.inField.assign(static_cast<std::size_t>(rows * kTextCols), false);
  layout.rowHasField.assign(static_cast<std::size_t>(rows), false);
  for (const Cell& cell : layout.cells) {
    layout.inField[static_cast<std::size_t>((cell.row - 1) * kTextCols + cell.col - 1)] = true;
    layout.rowHasField[static_cast<std::size_t>(cell.row - 1)] = true;
  }
  return layout;
}

// One text row's bytes: its 80 cells in mode 0, its 16 pixel rows in mode 12.
const uint8_t* rowBytes(const Display& shown, int row) {
  if (shown.mode == 0) return reinterpret_cast<const uint8_t*>(&shown.cells[cellIndex(row - 1, 0)]);
  return &shown.pixels[pixelIndex(0, (row - 1) * kCellHeightPx)];
}
std::size_t rowSize(const Display& shown) {
  return shown.mode == 0 ? kTextCols * sizeof(TextCell) : std::size_t{kCellHeightPx} * kWidthPx;
}

bool sameCell(const Display& a, int rowA, const Display& b, int rowB, int col) {
  if (a.mode == 0) {
    const TextCell& x = a.cells[cellIndex(rowA - 1, col - 1)];
    const TextCell& y = b.cells[cellIndex(rowB - 1, col - 1)];
    return x.code == y.code && x.foreground == y.foreground && x.background == y.background;
  }
  for (int line = 0; line < kCellHeightPx; ++line) {
    const uint8_t* x = &a.pixels[pixelIndex((col - 1) * kCellWidthPx, (rowA - 1) * kCellHeightPx + line)];
    const uint8_t* y = &b.pixels[pixelIndex((col - 1) * kCellWidthPx, (rowB - 1) * kCellHeightPx + line)];
    if (std::memcmp(x, y, kCellWidthPx) != 0) return false;
  }
  return true;
}

bool blankCell(const Display& shown, int row, int col) {
  if (shown.mode == 0) {
    const TextCell& cell = shown.cells[cellIndex(row - 1, col - 1)];
    return cell.code == ' ' && cell.foreground == shown.foreground && cell.background == shown.background;
  }
  for (int line = 0; line < kCellHeightPx; ++line) {
    const uint8_t* px = &shown.pixels[pixelIndex((col - 1) * kCellWidthPx, (row - 1) * kCellHeightPx + line)];
    for (int x = 0; x < kCellWidthPx; ++x) {
      if (px[x] != 0) return false;
    }
  }
  return true;
}

bool blankRow(const Display& shown, int row) {
  for (int col = 1; col <= kTextCols; ++col) {
    if (!blankCell(shown, row, col)) return false;
  }
  return true;
}

// Whether `now` is `before` with the field edited and `layout.scrolls` scrolls done.
bool onlyFieldChanged(const Display& before, const Display& now, const FieldLayout& layout) {
  if (layout.cells.empty()) return false;
  const int rows = before.rows;
  const int bottom = rows - 1;

  bool cursorInField = false;
  for (const Cell& cell : layout.cells) cursorInField |= cell.row == now.cursorRow && cell.col == now.cursorCol;
  if (!cursorInField) return false;

  for (int row = 1; row <= rows; ++row) {
    const int from = row == rows ? row : row + layout.scrolls;  // where this row's content was before
    const bool scrolledIn = from > bottom && row != rows;       // a row the scrolling blanked
    if (!layout.rowHasField[static_cast<std::size_t>(row - 1)]) {
      const bool same = scrolledIn ? blankRow(now, row)
                                   : std::memcmp(rowBytes(before, from), rowBytes(now, row), rowSize(now)) == 0;
      if (!same) return false;
      continue;
    }
    for (int col = 1; col <= kTextCols; ++col) {
      if (layout.inField[static_cast<std::size_t>((row - 1) * kTextCols + col - 1)]) continue;
      if (!(scrolledIn ? blankCell(now, row, col) : sameCell(before, from, now, row, col))) return false;
    }
  }
  // The cell behind the 255th character: as it was, or the blank the editor writes there.
  if (layout.cells.size() == static_cast<std::size_t>(kMaxLineLength + 1)) {
    const Cell& behind = layout.cells.back();
    const int from = behind.row == rows ? behind.row : behind.row + layout.scrolls;
    const bool asBefore = (from <= bottom || behind.row == rows) && sameCell(before, from, now, behind.row, behind.col);
    if (!asBefore && !blankCell(now, behind.row, behind.col)) return false;
  }
  return true;
}

struct ScriptedKey {
  Key key;
  bool typedAhead = false;
};

class FuzzPresenter : public Presenter {
 public:
  FuzzPresenter(const RunState& run, std::vector<ScriptedKey> keys) : run_(&run), keys_(std::move(keys)) {}

  void present(const Display& shown) override {
    if (shown.cursorRow < 1 || shown.cursorRow > shown.rows || shown.cursorCol < 1 || shown.cursorCol > kTextCols + 1) {
      fail("the text cursor left the screen");
    }
    if (!editing_) return;
    begin();
    if (shown.mode != before_->mode || shown.rows != before_->rows) fail("the mode changed while editing");
    if (shown.cursorCol > kTextCols) fail("the cursor rests in the full-line state while a key is awaited");
    // The layout that matched last time is the likeliest; a scroll moves on to the next.
    for (std::size_t i = matched_; i < layouts_.size(); ++i) {
      if (onlyFieldChanged(*before_, shown, layouts_[i])) {
        matched_ = i;
        return;
      }
    }
    explain(shown);
    fail("a cell outside the field changed, or the cursor left the field");
  }

  std::optional<PresenterEvent> poll(int timeoutMs) override {
    if (editing_) begin();
    if (next_ == keys_.size()) {
      if (timeoutMs == 0) return std::nullopt;  // the keys typed ahead are all there
      editing_ = false;
      return PresenterEvent{PresenterEventKind::Closed, Key{}};
    }
    if (timeoutMs == 0 && !keys_[next_].typedAhead) return std::nullopt;
    const Key key = keys_[next_++].key;
    // After Enter or a break the entry is over; what follows is not editing.
    if (key == charKey(kEnterCode) || key == charKey(kCtrlCCode) || key == extKey(ExtKey::CtrlBreak)) {
      editing_ = false;
      next_ = keys_.size();
    }
    return PresenterEvent{PresenterEventKind::Key, key};
  }

  void beep() override {}

 private:
  // What the failure report shows: the field start, the cursor, and both screens.
  void explain(const Display& shown) const {
    std::fprintf(stderr, "mode %d, field from row %d column %d, cursor at row %d column %d\n", shown.mode,
                 layouts_[0].cells.front().row, layouts_[0].cells.front().col, shown.cursorRow, shown.cursorCol);
    if (shown.mode == 0) {
      for (int row = 1; row <= shown.rows; ++row) {
        std::string was, is;
        for (int col = 0; col < kTextCols; ++col) {
          was += static_cast<char>(before_->cells[cellIndex(row - 1, col)].code);
          is += static_cast<char>(shown.cells[cellIndex(row - 1, col)].code);
        }
        std::fprintf(stderr, "%2d was |%s|\n   is  |%s|\n", row, was.c_str(), is.c_str());
      }
    }
  }

  // The display as the editing begins (the prompt written, no key taken yet):
  // the first time the program looks for a key or shows the display.
  void begin() {
    if (before_) return;
    before_ = std::make_unique<Display>(run_->display);
    const Cell start{before_->cursorRow, before_->cursorCol};
    if (start.col > kTextCols) fail("the field begins in the full-line state");
    for (int scrolls = 0; scrolls <= 6; ++scrolls) layouts_.push_back(layField(start, before_->rows, scrolls));
  }

  const RunState* run_ = nullptr;
  std::vector<ScriptedKey> keys_;
  std::size_t next_ = 0;
  bool editing_ = true;
  std::unique_ptr<Display> before_;
  std::vector<FieldLayout> layouts_;
  std::size_t matched_ = 0;
};

Key decodeKey(uint8_t what, uint8_t how) {
  if (what >= 0xF0) {
    constexpr int kExtKeys = static_cast<int>(ExtKey::Other);
    return extKey(static_cast<ExtKey>(1 + (how & 0x7F) % kExtKeys));
  }
  // Enter and the break are kept rare, so that long lines get typed.
  if ((what == kEnterCode || what == kCtrlCCode) && (how & 0x40) == 0) return charKey('0' + what % 10);
  return what == 0 ? charKey(' ') : charKey(what);
}

void checkKeyModel(const std::vector<ScriptedKey>& keys) {
  EntryLine line;
  for (const ScriptedKey& scripted : keys) {
    const std::size_t before = line.text.size();
    const KeyEffect effect = applyKey(line, scripted.key);
    if (line.text.size() > static_cast<std::size_t>(kMaxLineLength)) fail("the line grew past 255 characters");
    if (line.cursor < 0 || line.cursor > static_cast<int>(line.text.size())) fail("the cursor left the line");
    if (line.text.find('\0') != std::string::npos) fail("a character code 0 in the line");
    if (effect.firstChanged < -1 || effect.firstChanged > static_cast<int>(std::max(before, line.text.size()))) {
      fail("the first changed index lies outside the line");
    }
    if (effect.action == KeyAction::Enter || effect.action == KeyAction::Break) break;
  }
}

const Font& consoleFont() {
  static const Font loaded = [] {
    auto read = readPsfFont(VELQUARIN_DEFAULT_FONT);
    if (!read) {
      std::fprintf(stderr, "edit_line: cannot read the console font: %s\n", read.error().c_str());
      std::exit(1);
    }
    return *read;
  }();
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const bool graphics = data[0] & 1;
  const bool single = data[0] & 2;
  const int16_t colour = static_cast<int16_t>(graphics ? 1 + (data[0] >> 2) % 15 : 10 + (data[0] >> 2) % 6);
  const int rows = graphics ? kMode12Rows : kMode0Rows;
  const auto row = static_cast<int16_t>(1 + data[1] % rows);
  const auto col = static_cast<int16_t>(1 + data[2] % kTextCols);
  const std::string prompt(data[3] % 100, 'p');

  std::vector<ScriptedKey> keys;
  for (std::size_t i = 4; i + 1 < size; i += 2) {
    keys.push_back(ScriptedKey{decodeKey(data[i], data[i + 1]), (data[i + 1] & 0x80) != 0});
  }
  checkKeyModel(keys);

  const auto owned = std::make_unique<RunState>();
  RunState& run = *owned;
  beginRun(run);
  setEndingPause(run, EndingPause::None);
  setFont(consoleFont());
  run.console = ConsoleFlags{true, true};
  FuzzPresenter presenter(run, std::move(keys));
  startKeyboard(run, KeySource::Window, {}, &presenter);

  setScreenMode(run, graphics ? 12 : 0);
  clearScreen(run);
  Display& shown = run.display;
  // A pattern everywhere, so that any stray write shows.
  for (int r = 0; r < kMode0Rows; ++r) {
    for (int c = 0; c < kTextCols; ++c) {
      shown.cells[cellIndex(r, c)] = TextCell{static_cast<uint8_t>(33 + (r * 7 + c) % 90), 3, 0};
    }
  }
  if (graphics) {
    for (int y = 0; y < kHeightPx; ++y) {
      for (int x = 0; x < kWidthPx; ++x) shown.pixels[pixelIndex(x, y)] = static_cast<uint8_t>((x * 3 + y * 5) % 16);
    }
  }
  locate(run, row, col);
  setColor(run, colour);

  try {
    if (single) {
      (void)inputSingle(run, prompt);
    } else {
      (void)inputInteger(run, prompt);
    }
  } catch (const ProgramEnd&) {
    // The window closed, or the entry was broken off: the ending ran.
  }
  startKeyboard(run, KeySource::None, {}, nullptr);
  return 0;
}
