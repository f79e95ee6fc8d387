#include "services/font.h"

namespace {
Font theFont;
}

const Font& font() { return theFont; }

void setFont(const Font& loaded) { theFont = loaded; }
