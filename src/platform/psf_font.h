// Reading a PSF1 or PSF2 console font (optionally gzip'd) with 8 x 16 glyphs.
#pragma once

#include <filesystem>

#include "result.h"
#include "services/font.h"

namespace velquarin {

// The font, or why it cannot be read (ready to follow "cannot read the console font FILE: ").
Result<Font> readPsfFont(const std::filesystem::path& path);

}  // namespace velquarin
