// Placeholder until the frame is written.
#include "screens/frame.h"

#include <cstdlib>

void startProgram() { std::abort(); }
void endProgram() { std::abort(); }
void closeDown(Ending) { std::abort(); }
void checkNestRoom() {}
