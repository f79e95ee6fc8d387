// Fuzz target: whole sessions of the program, in-process and headless, from
// key scripts built out of the input: menu answers, widths and focal lengths,
// stray keys, long lines and bursts that deepen the nest of open screens.
// Standard output is the console or a file, the printer takes everything or
// refuses every byte. Whatever the keys, the run must end through the ending
// steps with exit status 0, and never with a report of the program's own
// arithmetic or of a screen's call out of range (the entry screen lets through
// only values the drawing can take); a crash, a sanitizer report or a hang
// (libFuzzer's -timeout) is a failure.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/program.h"
#include "platform/key_script.h"
#include "screens/frame.h"
#include "services/code_page.h"
#include "services/fatal_error.h"

using namespace velquarin;

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& script) {
  std::fprintf(stderr, "session: %s\n--- key script ---\n%s\n---\n", what.c_str(), script.c_str());
  std::abort();
}

std::vector<std::string> namedKeys;
std::filesystem::path keysFile;
std::filesystem::path outputFile;
int consoleOutput = -1;     // /dev/null: a character device, so it counts as the console
int redirectedOutput = -1;  // a regular file

// The named keys of the editing table that the key scripts know.
void chooseNamedKeys() {
  const char* candidates[] = {
      "Esc", "Tab", "Backspace", "Del", "Ins", "Left", "Right", "Up", "Down", "Home", "End",
      "PgUp", "PgDn", "Ctrl-Left", "Ctrl-Right", "Ctrl-Home", "Ctrl-End", "Ctrl-PgUp", "Ctrl-PgDn",
      "Ctrl-Enter", "Ctrl-Backspace", "Shift-Tab", "Ctrl-T", "Ctrl-G", "Ctrl-R", "Ctrl-U", "F1",
      "F12", "Shift-F3", "Alt-X", "Alt-5", "Ctrl-Break", "Ctrl-C", "Code-001", "Code-200",
  };
  for (const char* name : candidates) {
    std::string text = std::string("{") + name + "}";
    if (parseKeyScript(text).ok()) namedKeys.push_back(text);
  }
  if (namedKeys.empty()) {
    std::fprintf(stderr, "session: the key scripts know none of the named keys\n");
    std::exit(1);
  }
}

std::string numberText(uint8_t a, uint8_t b) {
  switch (a % 6) {
    case 0: return std::to_string(b % 180);               // around the accepted widths
    case 1: return std::to_string(b % 60) + "." + std::to_string(a % 10);
    case 2: return std::to_string(1 + b % 3);             // the menu values 1 and 2, and 3
    case 3: return std::to_string(1 + a % 9) + "E" + std::to_string(b % 90 - 45);  // tiny to huge
    case 4: return "-" + std::to_string(b);
    default: return "&H" + std::to_string(b * 257);
  }
}

// The key script for one input, two bytes per step.
std::string buildScript(const uint8_t* data, std::size_t size) {
  std::string script;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = data[i];
    const uint8_t arg = data[i + 1];
    switch (op % 10) {
      case 0:
      case 1:
      case 2:
        script += static_cast<char>('0' + arg % 6);  // a menu answer 0..5
        script += '\n';
        break;
      case 3:
      case 4:
        script += numberText(op >> 4, arg) + "\n";   // a width or a focal length
        break;
      case 5:
        if (arg >= 32 && arg < 127 && arg != '{') {
          script += static_cast<char>(arg);
        } else if (arg == '{') {
          script += "{{";
        } else if (arg >= 128) {
          script += cp437ToUtf8(arg);
        } else {
          script += '\n';
        }
        break;
      case 6:
        script += namedKeys[arg % namedKeys.size()];
        break;
      case 7:
        for (int n = 0; n < arg % 40; ++n) script += "3\n1\n";  // main menu 3, closing screen 1
        break;
      case 8:
        script += std::string(200 + arg % 80, static_cast<char>('0' + op % 10)) + "\n";
        break;
      default:
        script += "2\n48\n12\n";  // straight to the plot of width 48 and focal length 12
        break;
    }
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  chooseNamedKeys();
  const auto dir = std::filesystem::temp_directory_path();
  keysFile = dir / ("velquarin-fuzz-" + std::to_string(getpid()) + ".keys");
  consoleOutput = open("/dev/null", O_WRONLY);
  outputFile = dir / ("velquarin-fuzz-" + std::to_string(getpid()) + ".out");
  redirectedOutput = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (consoleOutput < 0 || redirectedOutput < 0) {
    std::perror("session: cannot open the output files");
    std::exit(1);
  }
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove(keysFile, ignored);
    std::filesystem::remove(outputFile, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t setting = data[0];
  const std::string script = buildScript(data + 1, size - 1);
  {
    std::ofstream out(keysFile, std::ios::binary | std::ios::trunc);
    out << script;
  }

  ProgramOptions options;
  options.presentation = Presentation::Headless;
  options.keysFile = keysFile;
  options.printer = PrinterTarget{PrinterKind::Path, (setting & 1) ? "/dev/full" : "/dev/null"};
  options.screenStackBytes = std::size_t{256} << 20;

  // Standard output is the program's own for the run; libFuzzer writes to standard error.
  std::fflush(stdout);
  const int savedOutput = dup(STDOUT_FILENO);
  if (setting & 2) {
    (void)ftruncate(redirectedOutput, 0);
    (void)lseek(redirectedOutput, 0, SEEK_SET);
    dup2(redirectedOutput, STDOUT_FILENO);
  } else {
    dup2(consoleOutput, STDOUT_FILENO);
  }
  const auto owned = std::make_unique<RunState>();
  RunState& run = *owned;
  const int status = runProgram(options, run);
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);

  if (status != 0) fail("exit status " + std::to_string(status), script);
  if (!programEnding(run)) fail("the run ended without its ending steps", script);
  if (const auto code = lastFatalCode(run)) {
    if (*code == FatalCode::IllegalFunctionCall || *code == FatalCode::Overflow || *code == FatalCode::DivisionByZero) {
      fail("the report \"" + std::string(fatalMessage(*code)) + "\"", script);
    }
  }
  return 0;
}
