// The program entry: reads the options, sets up the platform, and runs the
// screens on a stack of their own, large enough for a deep nest of open screens.
#include "app/program.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iterator>
#include <optional>
#include <new>

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

#include "app/run.h"
#include "platform/console.h"
#include "platform/dump_folder.h"
#include "platform/key_script.h"
#include "platform/presenters.h"
#include "platform/psf_font.h"
#include "platform/window_failure.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/display.h"
#include "services/font.h"
#include "services/fatal_error.h"
#include "services/keyboard.h"
#include "services/run.h"
#include "services/snapshot.h"
#include "services/standard_output.h"

namespace velquarin {

namespace {

// Enough for well over a million open screens; only the pages used are taken.
constexpr std::size_t kDefaultScreenStackBytes = std::size_t{16} << 30;
constexpr std::size_t kMinScreenStackBytes = std::size_t{1} << 20;
// How long the display may take to let the window open, and to let it close.
constexpr std::chrono::milliseconds kDisplayWaitLimit{10000};
constexpr std::chrono::milliseconds kWindowCloseLimit{2000};
// How long the screens' thread may take to end after an end signal before it
// counts as stuck, and how often that is looked at.
constexpr std::chrono::milliseconds kStuckAfterEndSignal{3000};
constexpr long kJoinStep_ns = 100'000'000L;

// The default reservation under a limit on the address space: a quarter of it,
// so the libraries, the window and the heap keep the rest.
std::size_t defaultScreenStackBytes() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kDefaultScreenStackBytes;
  const std::size_t quarter = static_cast<std::size_t>(limit.rlim_cur / 4) & ~std::size_t{0xFFFFF};
  return std::clamp(quarter, kMinScreenStackBytes, kDefaultScreenStackBytes);
}

std::optional<PrinterTarget> parsePrinter(const std::string& value) {
  if (value.empty()) return std::nullopt;
  if (value == "cups") return PrinterTarget{PrinterKind::Cups, ""};
  if (value.rfind("cups:", 0) == 0) return PrinterTarget{PrinterKind::Cups, value.substr(5)};
  return PrinterTarget{PrinterKind::Path, value};
}

void failLine(const std::string& message) { std::cerr << "velquarin: " << message << "\n"; }

// The arithmetic of the thread the screens run on.
void setArithmetic() {
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  // The x87 default: 64-bit mantissa, round to nearest even, every exception
  // masked (the program tests its own failure conditions).
  fpu_control_t word = _FPU_DEFAULT;
  _FPU_SETCW(word);
#endif
}

// The renderer named by VELQUARIN_RENDERER; the software one when unset.
std::optional<WindowRenderer> rendererFromEnvironment() {
  const char* named = std::getenv("VELQUARIN_RENDERER");
  if (named == nullptr || std::string_view(named) == "software") return WindowRenderer::Software;
  if (std::string_view(named) == "accelerated") return WindowRenderer::Accelerated;
  return std::nullopt;
}

// The begun run's screens on the current thread, shown by `presenter`;
// returns the exit status.
int session(RunState& run, const ProgramOptions& options, Presenter* presenter, std::deque<Key> scriptKeys,
            std::optional<velquarin::DumpFolder> dumpFolder, KeyWaitObserver observer) {
  run.keyboard.observer = observer;
  if (options.presentation == Presentation::Headless) setEndingPause(run, EndingPause::None);

  if (dumpFolder) startSnapshots(run, velquarin::snapshotWriterInto(std::move(*dumpFolder)));

  KeySource source = KeySource::None;
  ConsoleFlags flags;
  flags.outputIsConsole = standardOutputIsConsole();
  flags.shownInWindow = options.presentation == Presentation::Window;
  if (options.keysFile) {
    source = KeySource::Script;
    flags.inputIsConsole = true;
  } else if (!standardInputIsConsole()) {
    source = KeySource::Stdin;
    flags.inputIsConsole = false;
  } else if (options.presentation == Presentation::Window) {
    source = KeySource::Window;
  }
  run.console = flags;
  startKeyboard(run, source, std::move(scriptKeys), presenter);
  choosePrinter(run, options.printer);

  int status = runScreens(run);
  startKeyboard(run, KeySource::None, {}, nullptr);
  // The program's own ending is unchanged; the status still says the dump is incomplete.
  if (snapshotsFailed(run) && status == 0) status = 1;
  stopSnapshots(run);
  return status;
}

// Waits for the screens' thread to end. An end signal (SIGTERM, SIGHUP) ends
// the run at its next key wait; should the thread still be running a while
// after it, outside the printer, it is stuck where no signal reaches it
// (drawing into a display that no longer answers): the printer is then
// closed from here as the ending would close it, and the process ends as
// killed by the signal.
void joinScreens(pthread_t thread, RunState& run) {
  std::optional<std::chrono::steady_clock::time_point> endSeen;
  for (;;) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += kJoinStep_ns;
    if (deadline.tv_nsec >= 1'000'000'000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1'000'000'000L;
    }
    if (pthread_timedjoin_np(thread, nullptr, &deadline) == 0) return;
    if (!endRequested()) continue;
    const auto now = std::chrono::steady_clock::now();
    if (!endSeen) endSeen = now;
    if (now - *endSeen < kStuckAfterEndSignal) continue;
    if (!closePrinterFromOutside(run)) continue;
    if (pthread_tryjoin_np(thread, nullptr) == 0) {
      givePrinterBack(run);  // it ended meanwhile after all
      return;
    }
    endAsKilledBy(endSignal());
  }
}

// Runs `body`, the screens of `run`, on a thread whose stack is `bytes` long,
// reserved without committing memory, with a guard page at its far end.
template <typename Body>
bool runOnLargeStack(std::size_t bytes, RunState& run, Body body) {
  void* stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return false;
  mprotect(stack, 4096, PROT_NONE);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, bytes);
  pthread_t thread;
  auto entry = [](void* arg) -> void* {
    velquarin::takeProgramSignals();
    (*static_cast<Body*>(arg))();
    return nullptr;
  };
  // Breaks and end requests go to the screens' thread alone.
  sigset_t previous;
  pthread_sigmask(SIG_SETMASK, nullptr, &previous);
  velquarin::holdProgramSignals();
  const bool started = pthread_create(&thread, &attr, entry, &body) == 0;
  pthread_attr_destroy(&attr);
  if (started) joinScreens(thread, run);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  munmap(stack, bytes);
  return started;
}

// The screens' options: each one's names, whether it takes a value, and what
// it sets (or the usage error for a value it does not take).
enum class OptionTakes { Nothing, Value };
struct OptionRule {
  std::string_view name;
  std::string_view alias;  // empty when it has none
  OptionTakes takes = OptionTakes::Nothing;
  std::optional<UsageError> (*apply)(ProgramOptions& options, const std::string& value) = nullptr;
};
using Applied = std::optional<UsageError>;

Applied setStackSize(ProgramOptions& options, const std::string& value) {
  std::size_t mib = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mib);
  if (error != std::errc{} || end != value.data() + value.size() || mib == 0 || mib > (1u << 20)) {
    return UsageError{"--nest-stack-mib takes a whole number of MiB from 1 to 1048576"};
  }
  options.screenStackBytes = mib << 20;
  return std::nullopt;
}

Applied setScale(ProgramOptions& options, const std::string& value) {
  if (value != "sharp" && value != "integer") return UsageError{"--scale takes sharp or integer"};
  options.window.scale = value == "integer" ? WindowScale::Integer : WindowScale::Sharp;
  return std::nullopt;
}

const OptionRule kOptionRules[] = {
    {"--help", "-h", OptionTakes::Nothing,
     [](ProgramOptions& o, const std::string&) -> Applied { o.showHelp = true; return std::nullopt; }},
    {"--version", "", OptionTakes::Nothing,
     [](ProgramOptions& o, const std::string&) -> Applied { o.showVersion = true; return std::nullopt; }},
    {"--headless", "", OptionTakes::Nothing,
     [](ProgramOptions& o, const std::string&) -> Applied {
       o.presentation = Presentation::Headless;
       return std::nullopt;
     }},
    {"--keys", "", OptionTakes::Value,
     [](ProgramOptions& o, const std::string& v) -> Applied { o.keysFile = v; return std::nullopt; }},
    {"--dump", "", OptionTakes::Value,
     [](ProgramOptions& o, const std::string& v) -> Applied { o.dumpDir = v; return std::nullopt; }},
    {"--font", "", OptionTakes::Value,
     [](ProgramOptions& o, const std::string& v) -> Applied { o.fontFile = v; return std::nullopt; }},
    {"--printer", "", OptionTakes::Value,
     [](ProgramOptions& o, const std::string& v) -> Applied {
       o.printer = *parsePrinter(v);
       return std::nullopt;
     }},
    {"--nest-stack-mib", "", OptionTakes::Value, setStackSize},
    {"--scale", "", OptionTakes::Value, setScale},
};

}  // namespace

std::variant<ProgramOptions, UsageError> parseOptions(const std::vector<std::string>& args) {
  ProgramOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const auto rule = std::find_if(std::begin(kOptionRules), std::end(kOptionRules), [&](const OptionRule& r) {
      return name == r.name || (!r.alias.empty() && name == r.alias);
    });
    // A switch given a value is no option the program knows.
    if (rule == std::end(kOptionRules) || (rule->takes == OptionTakes::Nothing && inlineValue)) {
      return UsageError{"unknown option " + args[i]};
    }
    std::string given;
    if (rule->takes == OptionTakes::Value) {
      if (inlineValue) {
        given = *inlineValue;
      } else if (i + 1 < args.size()) {
        given = args[++i];
      }
      if (given.empty()) return UsageError{"option " + name + " needs a value"};
    }
    if (std::optional<UsageError> refused = rule->apply(options, given)) return *refused;
  }
  return options;
}

int screensCommand(const std::vector<std::string>& args) {
  auto parsed = parseOptions(args);
  if (auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "velquarin: " << error->message << " (try --help)\n";
    return 2;
  }
  const auto& options = std::get<ProgramOptions>(parsed);
  // A usage or version that cannot be written is an error, as for any GNU tool.
  if (options.showHelp || options.showVersion) {
    const bool usage = options.showHelp;
    if (auto written = velquarin::writeWhole(STDOUT_FILENO, usage ? usageText() : versionText()); !written) {
      failLine(std::string("cannot write the ") + (usage ? "usage: " : "version: ") + written.error());
      return 1;
    }
    return 0;
  }
  return runProgram(options);
}

std::string usageText() {
  return "Usage: velquarin [OPTIONS]\n"
         "Draws parabolic solar concentrators to scale and lists their plotting points.\n"
         "\n"
         "  --headless           run without a window (for scripts and tests)\n"
         "  --keys FILE          take the keystrokes from FILE (UTF-8; {Name} for named keys)\n"
         "  --dump DIR           write the screen as DIR/NNNN.png and NNNN.txt at every entry\n"
         "                       and at the end\n"
         "  --printer TARGET     where the printed point list goes: a device or file PATH,\n"
         "                       'cups' (the default CUPS printer) or 'cups:NAME'\n"
         "                       (default: /dev/lp0 if present, else the CUPS default)\n"
         "  --font PATH          the 8x16 PSF console font (default: " VELQUARIN_DEFAULT_FONT ")\n"
         "  --nest-stack-mib N   stack for the nest of open screens, in MiB (default 16384)\n"
         "  --scale MODE         how the picture fills the window: 'sharp' (the default:\n"
         "                       whole pixels, then smoothly to the largest 4:3 area) or\n"
         "                       'integer' (whole multiples only, black around them)\n"
         "  --version            show the name and the version\n"
         "  --help               show this text\n";
}

std::string versionText() { return "velquarin " VELQUARIN_VERSION "\n"; }

int runScreens(RunState& run) {
  setArithmetic();
  try {
    startProgram(run);
    mainMenu(run);
    endProgram(run);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;  // not reached: endProgram does not return
}

int runProgram(const ProgramOptions& options, KeyWaitObserver observer) {
  const auto run = std::make_unique<RunState>();
  return runProgram(options, *run, observer);
}

int runProgram(const ProgramOptions& options, RunState& run, KeyWaitObserver observer) {
  velquarin::setProcessSignalPolicy();
  const std::filesystem::path fontPath = options.fontFile.value_or(VELQUARIN_DEFAULT_FONT);
  auto loaded = readPsfFont(fontPath);
  if (!loaded) {
    failLine("cannot read the console font " + fontPath.string() + ": " + loaded.error() +
             " (install Debian's console-data package, or give --font PATH)");
    return 1;
  }
  setFont(*loaded);

  std::deque<Key> scriptKeys;
  if (options.keysFile) {
    auto text = velquarin::readKeyScriptFile(*options.keysFile);
    if (!text) {
      failLine("cannot read the key script " + options.keysFile->string() + ": " + text.error());
      return 2;
    }
    auto parsed = parseKeyScript(*text);
    if (!parsed) {
      failLine("key script " + options.keysFile->string() + ": " + parsed.error());
      return 2;
    }
    scriptKeys = std::move(*parsed);
  }

  std::optional<velquarin::DumpFolder> dumpFolder;
  if (options.dumpDir) {
    auto opened = velquarin::DumpFolder::open(*options.dumpDir);
    if (!opened) {
      failLine(opened.error());
      return 2;
    }
    dumpFolder.emplace(std::move(*opened));
  }

  const std::size_t stackBytes =
      options.screenStackBytes ? std::max(options.screenStackBytes, kMinScreenStackBytes) : defaultScreenStackBytes();
  // The window opens here on the main thread, before the screens' thread
  // starts: SDL's set-up then runs in a process of one thread, where the C
  // library takes no locks (it reads the X input method's Compose file a
  // character at a time).
  std::unique_ptr<Presenter> presenter;
  if (options.presentation == Presentation::Headless) {
    presenter = makeHeadlessPresenter();
  } else {
    WindowSettings settings = options.window;
    const std::optional<WindowRenderer> renderer = rendererFromEnvironment();
    if (!renderer) {
      failLine("VELQUARIN_RENDERER must be software or accelerated");
      return 2;
    }
    settings.renderer = *renderer;
    auto variable = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(value ? value : "");
    };
    const DisplayEnvironment names{variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("SDL_VIDEODRIVER")};
    auto window = [&] {
      // A display that takes connections but answers nothing (a stopped X
      // server) would hold the program here forever.
      const BoundedWait bounded(kDisplayWaitLimit, "velquarin: cannot open a window: " +
                                                       displayUnansweredReason(names, kDisplayWaitLimit.count() / 1000) +
                                                       " (use --headless to run without one)\n",
                                 1, EndSignals::EndAtOnce);
      return openWindowPresenter(settings, font());
    }();
    if (!window) {
      failLine("cannot open a window: " + window.error() + " (use --headless to run without one)");
      return 1;
    }
    presenter = std::move(*window);
  }

  // Begun here, before the screens' thread starts: this thread reaches its
  // printer should the screens' thread get stuck (joinScreens).
  beginRun(run);
  int status = 1;
  auto body = [&] {
    try {
      status = session(run, options, presenter.get(), std::move(scriptKeys), std::move(dumpFolder), observer);
    } catch (const std::bad_alloc&) {
      failLine("out of memory");
      status = 1;
    }
  };
  if (!runOnLargeStack(stackBytes, run, body)) {
    failLine("cannot reserve " + std::to_string(stackBytes >> 20) +
             " MiB of address space for the screen stack (give less with --nest-stack-mib N)");
    return 1;
  }
  if (options.presentation == Presentation::Window) {
    // The run is over; a display that stopped answering (a stopped X server)
    // must not keep the window's closing, and the program, waiting.
    const BoundedWait bounded(kWindowCloseLimit, "", status, EndSignals::AlreadyEnding);
    presenter.reset();
  }
  return status;
}

}  // namespace velquarin
