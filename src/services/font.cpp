#include "services/font.h"

namespace velquarin {

namespace {
Font theFont;
}

const Font& font() { return theFont; }

void setFont(const Font& loaded) { theFont = loaded; }

}  // namespace velquarin
