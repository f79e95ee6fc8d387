// The design window as the command opens it: the GTK module, loaded on
// demand so that nothing else the program does loads GTK.
#pragma once

#include "design/command.h"

namespace velquarin::designer {

class ModuleDesignWindow : public design::DesignWindow {
 public:
  Status show(design::DesignSession& session) override;
};

}  // namespace velquarin::designer
