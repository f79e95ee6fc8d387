/*
 * Opens libcups at run time and collects the addresses of its functions in one table of typed
 * pointers. The table is handed out only when complete, so callers need not test single entries.
 * cupsLibrary() does the work on its first call and gives the same table, or the same failure,
 * from then on.
 */
#include "platform/cups_library.h"

#include <dlfcn.h>

#include <string>

namespace velquarin {

namespace {

constexpr const char* kLibraryFile = "libcups.so.2";

// Takes the pointer type from the table's member, so the cast always matches the declaration in
// the libcups headers. Only the first absent name is kept, for the message.
template <typename Function>
bool find(void* library, const char* name, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

Result<CupsLibrary> load() {
  // RTLD_NOW resolves the library's function references here, so an unresolved one is a failure to
  // report, not a crash in the middle of a job.
  void* library = ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return Failure{std::string("cannot load ") + kLibraryFile + ": " + (reason ? reason : "not found")};
  }
  CupsLibrary cups;
  std::string missing;
  find(library, "cupsGetNamedDest", cups.getNamedDest, missing);
  find(library, "cupsFreeDests", cups.freeDests, missing);
  find(library, "cupsGetOption", cups.getOption, missing);
  find(library, "cupsCopyDestInfo", cups.copyDestInfo, missing);
  find(library, "cupsFreeDestInfo", cups.freeDestInfo, missing);
  find(library, "cupsCreateDestJob", cups.createDestJob, missing);
  find(library, "cupsStartDestDocument", cups.startDestDocument, missing);
  find(library, "cupsWriteRequestData", cups.writeRequestData, missing);
  find(library, "cupsFinishDestDocument", cups.finishDestDocument, missing);
  find(library, "cupsCancelDestJob", cups.cancelDestJob, missing);
  find(library, "cupsLastError", cups.lastError, missing);
  find(library, "cupsLastErrorString", cups.lastErrorString, missing);
  find(library, "cupsAddOption", cups.addOption, missing);
  find(library, "cupsFreeOptions", cups.freeOptions, missing);
  find(library, "cupsGetDests2", cups.getDests2, missing);
  find(library, "cupsGetDest", cups.getDest, missing);
  find(library, "cupsCopyDest", cups.copyDest, missing);
  find(library, "cupsServer", cups.server, missing);
  find(library, "cupsEncryption", cups.encryption, missing);
  find(library, "ippPort", cups.ippPort, missing);
  find(library, "httpConnect2", cups.httpConnect2, missing);
  find(library, "httpSetTimeout", cups.httpSetTimeout, missing);
  find(library, "httpClose", cups.httpClose, missing);
  find(library, "cupsDoRequest", cups.doRequest, missing);
  find(library, "ippNewRequest", cups.ippNewRequest, missing);
  find(library, "ippAddString", cups.ippAddString, missing);
  find(library, "ippAddStrings", cups.ippAddStrings, missing);
  find(library, "ippAddInteger", cups.ippAddInteger, missing);
  find(library, "ippFindAttribute", cups.ippFindAttribute, missing);
  find(library, "ippGetInteger", cups.ippGetInteger, missing);
  find(library, "ippDelete", cups.ippDelete, missing);
  find(library, "pwgMediaForSize", cups.pwgMediaForSize, missing);
  find(library, "pwgFormatSizeName", cups.pwgFormatSizeName, missing);
  // Nothing has been called yet and the table is dropped, so the library can be closed. On success
  // the handle is never closed, which keeps the pointers valid.
  if (!missing.empty()) {
    ::dlclose(library);
    return Failure{std::string(kLibraryFile) + " has no " + missing};
  }
  return cups;
}

}  // namespace

Result<const CupsLibrary*> cupsLibrary() {
  // A static local is initialised once, even with several threads calling. A failure is kept too,
  // so a later call does not try again.
  static const Result<CupsLibrary> loaded = load();
  if (!loaded) return loaded.failure();
  // Points into the static, so the caller may keep the pointer but does not own it.
  return &loaded.value();
}

}  // namespace velquarin
