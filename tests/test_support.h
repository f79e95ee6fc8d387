// Helpers shared by the test files.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/psf_font.h"
#include "services/font.h"

using namespace velquarin;

// Makes the configured console font the one text is painted with. The file is
// read on the first call only; later calls put the same glyphs back.
inline void loadTestFont() {
  static const Result<Font> loaded = [] {
    auto font = readPsfFont(VELQUARIN_DEFAULT_FONT);
    if (!font) ADD_FAILURE() << "no test font: " << font.error();
    return font;
  }();
  if (loaded) setFont(*loaded);
}
