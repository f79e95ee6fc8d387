// Placeholder until this unit is written: every operation stops the program.
#include "platform/presenter.h"

#include <cstdlib>

std::unique_ptr<Presenter> openWindowPresenter(std::string&) { std::abort(); }
