#include "services/font.h"

namespace velquarin {

namespace {
Font theFont;  // read once at start-up and the same for every run
}

const Font& font() { return theFont; }

void setFont(const Font& loaded) { theFont = loaded; }

}  // namespace velquarin
