#include "on_demand/on_demand.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velquarin::on_demand {

Status load(Library& library) {
  if (library.tried) return library.loaded;
  library.tried = true;
  // Bound as each function is first called, as a library the program was
  // linked with would be: binding every symbol of the library and of those it
  // pulls in at once costs the run more than loading them.
  library.handle = ::dlopen(library.file, RTLD_LAZY | RTLD_LOCAL);
  if (library.handle == nullptr) {
    const char* reason = ::dlerror();
    library.loaded = Failure{std::string("cannot load ") + library.file + ", which " + library.use + ": " +
                             (reason ? reason : "not found")};
    return library.loaded;
  }
  // Looked up in the library and those it loaded, never the program's stand-in.
  for (const Library::Function& function : library.functions) {
    *function.found = ::dlsym(library.handle, function.name);
    if (*function.found == nullptr) {
      library.loaded = Failure{std::string(library.file) + " has no " + function.name};
      for (const Library::Function& each : library.functions) *each.found = nullptr;
      return library.loaded;
    }
  }
  if (library.atExit != nullptr) std::atexit(library.atExit);
  return library.loaded;
}

Listing::Listing(Library& library, const char* name, void** found) { library.functions.push_back({name, found}); }

void* addressOf(Library& library, void* const& found) {
  if (found == nullptr) {
    if (Status loaded = load(library); !loaded) {
      std::fprintf(stderr, "velquarin: %s\n", loaded.error().c_str());
      std::abort();
    }
  }
  return found;
}

}  // namespace velquarin::on_demand
