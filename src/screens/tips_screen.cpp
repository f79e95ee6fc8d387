// Placeholder until this screen is written.
#include "screens/screens.h"

#include <cstdlib>

void tipsScreen(const ConcentratorSpec&) { std::abort(); }
