// Placeholder until this unit is written: every operation stops the program.
#include "services/keyboard.h"

#include <cstdlib>

void startKeyboard(KeySource, std::deque<Key>, Presenter*) { std::abort(); }
bool keyWaiting() { std::abort(); }
KeyEvent waitKey() { std::abort(); }
void discardKeys() { std::abort(); }
void beep() { std::abort(); }
void queueBreakKey(Key) { std::abort(); }
