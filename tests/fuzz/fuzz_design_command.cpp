// Fuzz target: the design command's whole option line, run in-process as
// `velquarin design` runs it, values included: the input is the argument list,
// one argument per line (a NUL also ends one). Everything is worked out and written: the report to
// standard output (here /dev/null), the point table, the template and the cut
// files into a scratch folder of the target's own (a file name keeps its
// characters but cannot leave that folder; "-" and the names of standard
// output stay as they are), `--print` to a printer that takes the
// job, `--window` to none. Whatever the arguments:
//  - the status is 0, 1 or 2, every message is a line on standard error, and
//    a failure is one line (after a bare number's unit or the print job, if
//    the run said either);
//  - a usage error (2) or a failed output (1) leaves the folder empty;
//  - nothing but the files asked for is ever left: no temporary file.
// The template's sheets and the tracer's rays, threads and bins are capped,
// so that a run stays within libFuzzer's time limit.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "design/command.h"
#include "design/outputs/template_printer.h"

namespace {

using namespace velquarin;
namespace fs = std::filesystem;

fs::path scratch;

[[noreturn]] void fail(const std::string& what, const std::vector<std::string>& args, const std::string& err) {
  std::fprintf(stderr, "design_command: %s for the arguments", what.c_str());
  for (const std::string& arg : args) {
    std::fprintf(stderr, " \"");
    for (char ch : arg) {
      const auto c = static_cast<unsigned char>(ch);
      std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
    }
    std::fprintf(stderr, "\"");
  }
  std::fprintf(stderr, "\n--- standard error ---\n%s---\n", err.c_str());
  std::abort();
}

class AcceptingPrinter final : public design::TemplatePrinter {
 public:
  Result<design::PrintedJob> printPdf(const std::string&, std::string_view pdf, const design::Paper&,
                                      const std::string&) override {
    if (pdf.substr(0, 5) != "%PDF-") return Failure{"--print: not a PDF"};
    return design::PrintedJob{"fuzz", 1};
  }
};

// The window is not opened here: asked for, it is a failure of its own.
class NoWindow final : public design::DesignWindow {
 public:
  Status show(design::DesignSession&) override { return Failure{"--window: no display in the fuzz target"}; }
};

bool isFileOption(std::string_view name) {
  for (const char* file : {"--csv", "--pdf", "--svg", "--dxf", "--flux", "--flux-csv", "--from"}) {
    if (name == file) return true;
  }
  return false;
}

// The options whose values set how much work a run does, with the most this
// target lets them ask for, and whether a run without them gets them (only a
// trace takes the tracer's).
struct Cap {
  const char* name;
  long long most;
  bool for_trace;
};
constexpr Cap kCaps[] = {
    {"--max-sheets", 6, false},
    {"--rays", 2000, true},
    {"--threads", 2, true},
    {"--flux-bins", 40, true},
};

// A file name that stays in the scratch folder: "-", the standard
// descriptors' names and relative names without ".." as they are; in any
// other, every '/' made a '_'.
std::string confined(std::string name) {
  for (const char* kept : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    if (name == kept) return name;
  }
  if (!name.starts_with('/') && name.find("..") == std::string::npos) return name;
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  return name;
}

// The arguments as the command gets them: file names confined (and each
// kept in `files`), and the values of kCaps above their most brought down to
// it (or added when not given).
std::vector<std::string> prepared(std::vector<std::string> args, std::vector<std::string>& files) {
  bool given[std::size(kCaps)] = {};
  bool trace = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string& arg = args[i];
    if (arg == "--") break;
    trace = trace || arg == "--trace";
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool inline_value = equals != std::string::npos;
    std::string* value = inline_value ? nullptr : (i + 1 < args.size() ? &args[i + 1] : nullptr);
    const std::string inline_text = inline_value ? arg.substr(equals + 1) : std::string();
    if (isFileOption(name)) {
      if (inline_value) arg = name + "=" + confined(inline_text);
      if (value) *value = confined(*value);
      files.push_back(inline_value ? arg.substr(equals + 1) : (value ? *value : std::string()));
      continue;
    }
    for (std::size_t c = 0; c < std::size(kCaps); ++c) {
      if (name != kCaps[c].name) continue;
      given[c] = true;
      const std::string text = inline_value ? inline_text : (value ? *value : std::string());
      char* end = nullptr;
      const double asked = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !(asked > static_cast<double>(kCaps[c].most))) continue;
      const std::string most = std::to_string(kCaps[c].most);
      if (inline_value) arg = name + "=" + most;
      if (value) *value = most;
    }
  }
  for (std::size_t c = 0; c < std::size(kCaps); ++c) {
    if (given[c] || (kCaps[c].for_trace && !trace)) continue;
    args.insert(args.begin(), {kCaps[c].name, std::to_string(kCaps[c].most)});
  }
  return args;
}

// The program's messages during a run, through the stdio stream `stderr`
// (the sanitizers and libFuzzer write to descriptor 2 itself, unseen here).
class CaughtMessages {
 public:
  CaughtMessages() : stream_(open_memstream(&text_, &size_)), saved_(stderr) {
    if (stream_ != nullptr) stderr = stream_;
  }
  ~CaughtMessages() {
    restore();
    std::free(text_);
  }
  CaughtMessages(const CaughtMessages&) = delete;
  CaughtMessages& operator=(const CaughtMessages&) = delete;

  std::string take() {
    restore();
    return text_ == nullptr ? std::string() : std::string(text_, size_);
  }

 private:
  void restore() {
    if (stream_ == nullptr) return;
    stderr = saved_;
    std::fclose(stream_);
    stream_ = nullptr;
  }

  char* text_ = nullptr;
  std::size_t size_ = 0;
  FILE* stream_ = nullptr;
  FILE* saved_ = nullptr;
};

bool linesEachEnded(const std::string& text) { return text.empty() || text.back() == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/fuzz-design-command-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  scratch = pattern;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  });
  ::setenv("PAPERSIZE", "a4", 1);
  ::unsetenv("PAPERCONF");
  // The report goes nowhere.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || data[i] == '\0') {  // no argument of a real command line holds a NUL
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (args.size() == 1 && args[0].empty()) args.clear();
  std::vector<std::string> files;
  const std::vector<std::string> run_args = prepared(args, files);

  AcceptingPrinter printer;
  NoWindow window;
  // The run in the scratch folder, libFuzzer's own files outside it.
  const fs::path outside = fs::current_path();
  fs::current_path(scratch);
  int status = -1;
  std::string err;
  {
    CaughtMessages messages;
    try {
      status = design::runDesignCommand(run_args, printer, window);
    } catch (...) {
      fail("an exception", run_args, messages.take());
    }
    err = messages.take();
  }
  fs::current_path(outside);

  if (status < 0 || status > 2) fail("a status other than 0, 1 or 2", run_args, err);
  if (!linesEachEnded(err)) fail("a message without its line end", run_args, err);
  // A failure is one line, the last, after any the run gives along the way:
  // a bare number's assumed unit, the print job sent.
  if (status != 0) {
    std::string_view rest = err;
    while (rest.find('\n') + 1 < rest.size()) {
      const std::string_view line = rest.substr(0, rest.find('\n'));
      if (line.find(" read as ") == std::string_view::npos && !line.starts_with("velquarin design: sent ")) {
        fail("a failure that is not one line", run_args, err);
      }
      rest.remove_prefix(line.size() + 1);
    }
    if (rest.empty()) fail("a failure without a message", run_args, err);
  }
  bool any = false;
  for (const auto& entry : fs::directory_iterator(scratch)) {
    any = true;
    // Only the files asked for: anything else is a temporary left behind.
    const std::string name = entry.path().filename().string();
    bool asked = false;
    for (const std::string& file : files) asked = asked || fs::path(file).lexically_normal().filename() == name;
    if (!asked) fail("a file not asked for left: " + name, run_args, err);
  }
  if (status != 0 && any) fail("a failed run that left a file", run_args, err);
  if (any) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path(), ignored);
  }
  return 0;
}
