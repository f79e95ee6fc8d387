// Reading a PSF1 or PSF2 console font (optionally gzip'd) with 8 x 16 glyphs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "services/font.h"

namespace velquarin {

std::optional<Font> readPsfFont(const std::filesystem::path& path, std::string& error);

}  // namespace velquarin
