// Placeholder until this unit is written: the operations the ending steps use do
// nothing, every other one stops the program.
#include "services/keyboard.h"

#include <cstdlib>

void startKeyboard(KeySource, std::deque<Key>, Presenter*) {}
bool keyWaiting() { return false; }
KeyEvent waitKey() { return KeyEvent{KeyOutcome::SourceEnded, Key{}}; }
void discardKeys() {}
void beep() { std::abort(); }
void queueBreakKey(Key) { std::abort(); }
