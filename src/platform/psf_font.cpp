// Placeholder until this unit is written: every operation stops the program.
#include "platform/psf_font.h"

#include <cstdlib>

std::optional<Font> readPsfFont(const std::filesystem::path&, std::string&) { std::abort(); }
