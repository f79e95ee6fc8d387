// The keyboard: keys as the line input sees them, the queue of waiting keys,
// and the beep. Keys come from the window, a key script or redirected
// standard input, chosen once at start-up.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace velquarin {

// Keys that are not a character code. Character keys, Enter (13), Backspace (8),
// Tab (9), Esc (27), Ctrl letters (1..26), Ctrl-Enter (10), Ctrl-Backspace (127)
// and Alt-keypad codes travel as their code instead.
enum class ExtKey : uint8_t {
  None,
  Left, Right, Up, Down, Home, End, PgUp, PgDn, Ins, Del,
  CtrlLeft, CtrlRight, CtrlHome, CtrlEnd, CtrlPgUp, CtrlPgDn,
  ShiftTab, CtrlBreak, CtrlPrtSc, Ctrl2,
  FunctionKey,          // F1..F12 alone: nothing, no beep
  ModifiedFunctionKey,  // F1..F12 with Shift, Ctrl or Alt: beep
  AltCombination,       // Alt with a letter, a top-row digit, minus or equals: beep
  Other,                // anything else: ignored
};

struct Key {
  uint8_t code = 0;  // 1..255 for a character code, 0 for an ExtKey
  ExtKey ext = ExtKey::None;
  bool operator==(const Key&) const = default;
};

inline constexpr Key charKey(uint8_t code) { return Key{code, ExtKey::None}; }
inline constexpr Key extKey(ExtKey ext) { return Key{0, ext}; }
inline constexpr uint8_t kEnterCode = 13;
inline constexpr uint8_t kCtrlCCode = 3;

enum class KeySource { Window, Script, Stdin, None };

enum class KeyOutcome {
  Pressed,
  SourceEnded,  // the key script is used up, or the window was closed
  InputEnded,   // redirected standard input is at its end
};
struct KeyEvent {
  KeyOutcome outcome = KeyOutcome::Pressed;
  Key key{};
};

class Presenter;
struct RunState;

// A measuring point for the benchmarks, unset unless one sets it: told when a
// key wait puts the display on view, when it begins to wait (the display on
// view) and when it hands out a key.
enum class KeyWaitPoint { Presenting, Waiting, KeyTaken };
using KeyWaitObserver = void (*)(KeyWaitPoint);

// The keyboard's part of a run.
struct KeyboardState {
  KeySource source = KeySource::None;
  Presenter* presenter = nullptr;
  std::deque<Key> script;   // script keys not yet pressed
  std::deque<Key> waiting;  // keys typed and not yet taken
  bool closed = false;      // the window was closed
  bool inputEnded = false;  // standard input is at its end
  bool afterCarriageReturn = false;  // a LF right after a CR is the same Enter
  KeyWaitObserver observer = nullptr;
};

// Chooses where keys come from; script keys are given whole.
void startKeyboard(RunState& run, KeySource source, std::deque<Key> scriptKeys, Presenter* presenter);

// Whether a key is already waiting (a key script never types ahead).
bool keyWaiting(RunState& run);
// The key that waitKey would return next, when one is already waiting.
std::optional<Key> peekKey(RunState& run);
// Shows the display as it stands and waits for the next key.
KeyEvent waitKey(RunState& run);
void discardKeys(RunState& run);
void beep(RunState& run);
// Called from the SIGINT handler's flag check: a Ctrl-C joins the queue.
void queueBreakKey(RunState& run, Key key);
// For this run.
void setKeyWaitObserver(RunState& run, KeyWaitObserver observer);

}  // namespace velquarin
