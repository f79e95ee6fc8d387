// libpaper, loaded the first time the design command asks for a paper size
// rather than linked: only a template needs it (see on_demand.h).
#include <paper.h>

#include "on_demand/libraries.h"
#include "on_demand/on_demand.h"

namespace {
velquarin::on_demand::Library libpaper{"libpaper.so.1", "knows the system's paper sizes"};
}  // namespace

velquarin::Status velquarin::on_demand::loadPaper() { return load(libpaper); }

VELQUARIN_ON_DEMAND(libpaper, int, paperinit, (void), ())
VELQUARIN_ON_DEMAND(libpaper, int, paperdone, (void), ())
VELQUARIN_ON_DEMAND(libpaper, const char*, defaultpapername, (void), ())
VELQUARIN_ON_DEMAND(libpaper, const struct paper*, paperinfo, (const char* name), (name))
VELQUARIN_ON_DEMAND(libpaper, const char*, papername, (const struct paper* spaper), (spaper))
VELQUARIN_ON_DEMAND(libpaper, double, paperpswidth, (const struct paper* spaper), (spaper))
VELQUARIN_ON_DEMAND(libpaper, double, paperpsheight, (const struct paper* spaper), (spaper))
