/*
 * Turns what was typed for `--paper`, or what the system is set to, into a portrait sheet in
 * millimetres. Both routes try the built-in table first, then libpaper; `parsePaper` goes on to
 * read WxH, while `systemPaper` ends at A4 and so has no failure to report. The configuration file
 * is read here and its text handed to `paperNameInConfiguration`, which touches no files.
 */
#include "design/model/paper.h"

#include <fcntl.h>
#include <paper.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace velquarin::design {

namespace {

// `key` must be lower case, as it is compared with lowered text, and the width must not exceed the
// height, because `namedPaper` copies both without sorting them.
struct NamedPaper {
  std::string_view key;
  std::string_view shown;
  double width_mm;
  double height_mm;
};

// The sizes named in the help, exactly and by the names shown in the report.
constexpr std::array<NamedPaper, 5> kNamedPapers{{
    {"a4", "A4", 210.0, 297.0},
    {"a3", "A3", 297.0, 420.0},
    {"letter", "Letter", 215.9, 279.4},
    {"legal", "Legal", 215.9, 355.6},
    {"tabloid", "Tabloid", 279.4, 431.8},
}};

// Converts the points libpaper measures in, 72 to the inch.
constexpr double kMmPerPoint = 25.4 / 72.0;

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<Paper> libpaperSize(const std::string& key);

// The table goes before libpaper to keep its sizes exact: a width of 595 points, for instance,
// would come out as 209.90 mm, not 210.
std::optional<Paper> namedPaper(std::string_view text) {
  const std::string key = lowered(text);
  for (const NamedPaper& named : kNamedPapers) {
    if (key == named.key) return Paper{std::string(named.shown), named.width_mm, named.height_mm};
  }
  // An "x" may mean a written size, so "11x17" is left to the caller: `parsePaper` reads it as two
  // lengths, `systemPaper` asks libpaper for it by name.
  if (key.empty() || key.find('x') != std::string::npos) return std::nullopt;
  return libpaperSize(key);
}

// What libpaper knows by that name ("a5", "11x17", ...).
std::optional<Paper> libpaperSize(const std::string& key) {
  // The lookup has to sit between `paperinit` and `paperdone`; the name and both sides are copied
  // into `found` before the library is closed.
  paperinit();
  std::optional<Paper> found;
  if (const struct paper* info = paperinfo(key.c_str())) {
    const double a_mm = paperpswidth(info) * kMmPerPoint;
    const double b_mm = paperpsheight(info) * kMmPerPoint;
    found = Paper{papername(info), std::min(a_mm, b_mm), std::max(a_mm, b_mm)};
  }
  paperdone();
  return found;
}

}  // namespace

Result<Paper> parsePaper(std::string_view text, Unit bare_unit) {
  if (auto named = namedPaper(text)) return *named;
  const Failure bad{"--paper: '" + std::string(text) +
                    "' is not a paper size (a4, a3, letter, legal, tabloid, or WxH with a unit, e.g. 610x914mm)"};
  // Lowered because `parseUnit` matches case exactly: "610X914MM" has to reach it as "mm".
  const Result<SizeMm> size = parseSizeMm(lowered(text), bare_unit);
  if (!size && size.error().starts_with("a decimal comma")) return Failure{"--paper " + std::string(text) + ": " + size.error()};
  // Lengths may carry a sign, so zero and negative sides are refused here.
  if (!size || !(size->width_mm > 0.0) || !(size->height_mm > 0.0)) return bad;
  const double across_mm = size->width_mm;
  const double down_mm = size->height_mm;
  if (across_mm > kLargestPaperMm || down_mm > kLargestPaperMm) {
    return Failure{"--paper: " + std::string(text) + " is larger than a PDF page can be (200 in, 5080 mm, a side)"};
  }
  // The sides are sorted but the name stays as typed: "914x610mm" gives 610 by 914 under its own
  // name.
  return Paper{std::string(text), std::min(across_mm, down_mm), std::max(across_mm, down_mm)};
}

std::optional<std::string> paperNameInConfiguration(std::string_view text) {
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The smaller of the two keeps the cut inside the text when the last line has no newline.
    text.remove_prefix(std::min(end + 1, text.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    size_t length = 0;
    while (length < line.size() && std::isgraph(static_cast<unsigned char>(line[length]))) ++length;
    // The first line that is neither blank nor a comment decides; later lines are not tried.
    if (length == 0) return std::nullopt;
    return std::string(line.substr(0, length));
  }
  return std::nullopt;
}

namespace {

// The name in the paper configuration (PAPERCONF, else /etc/papersize), read
// here rather than by libpaper so that only its first few kilobytes are read,
// whatever the file is. Nothing when there is no such file; an empty name
// when the file names no paper.
std::optional<std::string> configuredPaperName() {
  constexpr size_t kReadLimit = 4096;
  const char* named = std::getenv("PAPERCONF");
  // An empty PAPERCONF counts as unset.
  const char* path = named != nullptr && *named != '\0' ? named : "/etc/papersize";
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text(kReadLimit, '\0');
  size_t got = 0;
  // A read may return less than asked, so it repeats until the limit, the end of the file or an
  // error, keeping what it has; an interrupted read is retried.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  // The empty name differs from no value: it tells `systemPaper` that a file exists, which then
  // settles on A4 without asking for libpaper's default.
  return paperNameInConfiguration(text).value_or("");
}

}  // namespace

Paper systemPaper() {
  const Paper a4{"A4", 210.0, 297.0};
  std::string name;
  if (const char* size = std::getenv("PAPERSIZE"); size != nullptr && *size != '\0') {
    name = size;
  } else if (std::optional<std::string> configured = configuredPaperName()) {
    name = *configured;
  } else {
    const char* fallback = defaultpapername();
    name = fallback ? fallback : "";
  }
  if (name.empty()) return a4;
  if (std::optional<Paper> named = namedPaper(name)) return *named;
  // Reached for names with an "x", which `namedPaper` turns away, as well as for unknown ones.
  return libpaperSize(lowered(name)).value_or(a4);
}

}  // namespace velquarin::design
