// The program's frame: start-up, the ending steps, and the room left for the
// nest of open screens.
#pragma once

enum class Ending { Normal, Abnormal };

// Thrown once the ending steps are done; the program entry catches it, so the
// nest of open screens is left behind without running any more of it.
struct ProgramEnd {
  int status = 0;
};

void startProgram();
[[noreturn]] void endProgram();
[[noreturn]] void closeDown(Ending ending);
// True from the moment the ending steps begin.
bool programEnding();
// Called first by every screen: "Out of memory" when the nest has no room left.
void checkNestRoom();

// For the entry: the state of the frame at program start.
void resetFrame();
// Whether the ending may pause before its key wait (not when headless).
enum class EndingPause { Short, None };
void setEndingPause(EndingPause pause);
