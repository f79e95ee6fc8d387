// Placeholder until this screen is written.
#include "screens/screens.h"

#include <cstdlib>

void parabolaEntry() { std::abort(); }
