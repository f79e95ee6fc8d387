// Finds and loads the window module: beside the program (the build folder),
// then where the installed program keeps it (VELQUARIN_MODULE_SUBDIR, relative
// to the program's own folder), then by the system's library search (the
// tests and benchmarks, whose run path names the build folder).
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/window_module.h"

namespace velquarin {

namespace {

std::filesystem::path programFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace

Result<void*> loadProgramModule(const std::string& file, SymbolBinding binding) {
  const int mode = (binding == SymbolBinding::AtLoad ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL;
  std::vector<std::string> candidates;
  if (const std::filesystem::path folder = programFolder(); !folder.empty()) {
    candidates.push_back((folder / file).string());
    candidates.push_back((folder / VELQUARIN_MODULE_SUBDIR / file).lexically_normal().string());
  }
  candidates.push_back(file);
  std::string firstFailure;
  for (const std::string& candidate : candidates) {
    // A path that is not there is the next place to look; one that is there but
    // will not load (SDL2 missing, a broken file) is the reason to give.
    if (candidate.find('/') != std::string::npos && ::access(candidate.c_str(), F_OK) != 0) continue;
    if (void* module = ::dlopen(candidate.c_str(), mode)) return module;
    if (firstFailure.empty()) firstFailure = ::dlerror();
  }
  return Failure{firstFailure.empty() ? "the module " + file + " is not installed" : firstFailure};
}

velquarin::Result<std::unique_ptr<Presenter>> openWindowPresenter(const WindowSettings& settings, const Font& glyphs) {
  // Loaded once and kept: SDL2 stays mapped for the rest of the process.
  static void* module = nullptr;
  if (module == nullptr) {
    // SDL2 and the libraries it brings (sound, X11, Wayland) have thousands
    // of functions the window never calls: binding each at its first call,
    // as a program linked to SDL2 does, spares start-up binding them all.
    auto loaded = loadProgramModule(VELQUARIN_WINDOW_MODULE_FILE, SymbolBinding::AtFirstCall);
    if (!loaded) return loaded.failure();
    module = *loaded;
  }
  auto open = reinterpret_cast<OpenWindowEntry>(::dlsym(module, VELQUARIN_WINDOW_ENTRY));
  if (open == nullptr) return velquarin::Failure{"the window module has no entry " VELQUARIN_WINDOW_ENTRY};
  std::string error;
  std::unique_ptr<Presenter> presenter(open(settings, glyphs, error));
  if (!presenter) return velquarin::Failure{error};
  return presenter;
}

}  // namespace velquarin
