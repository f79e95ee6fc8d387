// Libraries a run may not need, loaded at their first call instead of at
// start. A unit for each library defines every function of it the program
// calls, with the library's own declaration (the compiler checks each one
// against it), and each definition hands its call on to the same function of
// the library, loaded then. A function the program begins to use is a link
// error until its unit lists it. A library that cannot be loaded is an
// installation fault: one line on standard error, and status 1.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace velquarin::on_demand {

struct Library {
  const char* file;  // its soname
  const char* use;   // what the program needs it for, for the message
  void* handle = nullptr;
};

inline void* handleOf(Library& library) {
  if (library.handle == nullptr) {
    library.handle = ::dlopen(library.file, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
      const char* reason = ::dlerror();
      std::fprintf(stderr, "velquarin: cannot load %s, which %s: %s\n", library.file, library.use,
                   reason ? reason : "not found");
      std::exit(1);
    }
  }
  return library.handle;
}

// The library's own function of that name (looked up in the library and those
// it loaded, never the program's stand-in), found once.
template <typename Function>
Function real(Library& library, const char* name, Function& found) {
  if (found == nullptr) {
    found = reinterpret_cast<Function>(::dlsym(handleOf(library), name));
    if (found == nullptr) {
      std::fprintf(stderr, "velquarin: %s has no %s\n", library.file, name);
      std::exit(1);
    }
  }
  return found;
}

}  // namespace velquarin::on_demand

// Defines `name` as handing its call on to the one in `library` (an
// on_demand::Library).
#define VELQUARIN_ON_DEMAND(library, result, name, parameters, arguments) \
  extern "C" result name parameters {                                    \
    static decltype(&::name) found = nullptr;                            \
    return velquarin::on_demand::real(library, #name, found) arguments;  \
  }
