// The screens, one procedure each. A screen opens the next by calling it,
// handing on the run it was given.
#pragma once

#include "services/types.h"

namespace velquarin {

struct RunState;

void mainMenu(RunState& run);
void closingScreen(RunState& run);
void quickStudy(RunState& run);
void parabolaEntry(RunState& run);
void parabolaPlot(RunState& run, const ConcentratorSpec& spec);
void pointListScreen(RunState& run, const ConcentratorSpec& spec);
void printPointList(RunState& run, const ConcentratorSpec& spec);
void tipsScreen(RunState& run, const ConcentratorSpec& spec);

}  // namespace velquarin
