#include "services/display.h"

namespace {
Display theDisplay;
}

Display& display() { return theDisplay; }

void resetDisplay() { theDisplay = Display{}; }
