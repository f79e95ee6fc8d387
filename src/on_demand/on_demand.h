// Libraries a run may not need, loaded when first needed instead of at start.
// A unit for each library defines every function of it the program calls,
// with the library's own declaration (the compiler checks each one against
// it), and each definition hands its call on to the same function of the
// library. A function the program begins to use is a link error until its
// unit lists it.
//
// Whoever needs a library asks for it first (libraries.h): the library and
// every function its unit lists are found then, and a library that cannot be
// loaded comes back as a failure to report. A call made without asking loads
// the library then; should that fail there is no way to report it to the
// caller, and the program stops (abort) with one line.
#pragma once

#include <vector>

#include "result.h"

namespace velquarin::on_demand {

struct Library {
  const char* file = nullptr;  // its soname
  const char* use = nullptr;   // what the program needs it for, for the message
  struct Function {
    const char* name = nullptr;
    void** found = nullptr;  // where its address goes once the library is loaded
  };
  std::vector<Function> functions{};  // every function its unit lists
  void (*atExit)() = nullptr;         // what to hand back when the process ends, once loaded
  void* handle = nullptr;
  bool tried = false;
  Status loaded = Done{};  // the outcome, once tried
};

// Loads the library and finds every function listed for it, once; later calls
// give the same outcome.
Status load(Library& library);

// Adds a function to its library's list (one object for each, made at start).
struct Listing {
  Listing(Library& library, const char* name, void** found);
};

// The function's address, loading the library first when nobody asked for it.
void* addressOf(Library& library, void* const& found);

}  // namespace velquarin::on_demand

// Defines `name` as handing its call on to the one in `library` (an
// on_demand::Library defined before it in the same unit).
#define VELQUARIN_ON_DEMAND(library, result, name, parameters, arguments) \
  VELQUARIN_ON_DEMAND_AFTER(library, (void)0, result, name, parameters, arguments)

// The same, doing `first` (a statement) before each call.
#define VELQUARIN_ON_DEMAND_AFTER(library, first, result, name, parameters, arguments)                     \
  namespace {                                                                                              \
  void* name##_found = nullptr;                                                                            \
  const velquarin::on_demand::Listing name##_listing{library, #name, &name##_found};                       \
  }                                                                                                        \
  extern "C" result name parameters {                                                                      \
    first;                                                                                                 \
    return reinterpret_cast<decltype(&::name)>(velquarin::on_demand::addressOf(library, name##_found)) arguments; \
  }
