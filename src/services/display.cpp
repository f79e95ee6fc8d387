#include "services/display.h"

void resetDisplay() { display() = Display{}; }
