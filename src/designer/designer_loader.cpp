#include "designer/designer_loader.h"

#include <dlfcn.h>

#include "designer/designer_module.h"
#include "on_demand/libraries.h"
#include "platform/window_module.h"

namespace velquarin::designer {

Status ModuleDesignWindow::show(design::DesignSession& session) {
  // Loaded once and kept: GTK cannot be unloaded.
  Result<void*> module = loadProgramModule(VELQUARIN_DESIGNER_MODULE_FILE, SymbolBinding::AtLoad);
  if (!module) return Failure{"the design window cannot open: " + module.error()};
  auto run = reinterpret_cast<RunDesignerEntry>(::dlsym(*module, VELQUARIN_DESIGNER_ENTRY));
  if (run == nullptr) return Failure{"the design window's module has no entry " VELQUARIN_DESIGNER_ENTRY};
  // GTK shares cairo with the drawing and holds its fonts to the end.
  on_demand::keepFontsAtExit();
  std::string error;
  if (run(session, error) != 0) {
    // The window never opened, so GTK holds no fonts: fontconfig's are handed back.
    on_demand::releaseFontsAtExit();
    return Failure{error};
  }
  return Done{};
}

}  // namespace velquarin::designer
