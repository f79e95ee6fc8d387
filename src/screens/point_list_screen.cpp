// Placeholder until this screen is written.
#include "screens/screens.h"

#include <cstdlib>

void pointListScreen(const ConcentratorSpec&) { std::abort(); }
