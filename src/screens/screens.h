// The screens, one procedure each. A screen opens the next by calling it.
#pragma once

#include "services/types.h"

namespace velquarin {

void mainMenu();
void closingScreen();
void quickStudy();
void parabolaEntry();
void parabolaPlot(const ConcentratorSpec& spec);
void pointListScreen(const ConcentratorSpec& spec);
void printPointList(const ConcentratorSpec& spec);
void tipsScreen(const ConcentratorSpec& spec);

}  // namespace velquarin
