// The template through the program as a user runs it: what is refused (and
// then nothing written), the default paper from the system, the petal
// sheets of a dish, and --print as one CUPS job at actual size.
#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "design/model/numbers.h"
#include "design/model/parabola.h"
#include "design/option_parsing.h"
#include "design/outputs/full_size_template.h"
#include "design_run_support.h"
#include "pdf_support.h"
#include "platform/cups_template_printer.h"
#include "process_support.h"

using namespace velquarin;

namespace {

using namespace velquarin::design;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using design_run::runDesign;

TEST(TemplateCommand, RefusalsNameTheOptionAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // what standard error starts with
    bool with_table = true;  // a point table asked for too (not of a curve kilometres wide)
  };
  const Case cases[] = {
      {{"--width", "300", "--focal", "100", "--paper", "70x100mm"},
       "velquarin design: --paper: 70x100mm is too small for margins of 10 mm and an overlap of 10 mm: both sides must "
       "be at least 80 mm\n"},
      {{"--width", "300", "--focal", "100", "--paper", "a4", "--margin", "80"}, "velquarin design: --paper: A4 is too small"},
      {{"--width", "300", "--focal", "100", "--paper", "a9z"}, "velquarin design: --paper: 'a9z' is not a paper size"},
      {{"--width", "300", "--focal", "100", "--paper", "0x100mm"}, "velquarin design: --paper: '0x100mm' is not"},
      {{"--width", "300", "--focal", "100", "--paper", "5081x1000mm"},
       "velquarin design: --paper: 5081x1000mm is larger than a PDF page can be (200 in, 5080 mm, a side)\n"},
      {{"--width", "80m", "--rim-angle", "90"}, "velquarin design: --pdf: the template needs "},
      // Sheet counts past what an int holds, either way or both.
      {{"--width", "1e12m", "--focal", "1e11m"}, "velquarin design: --pdf: the template needs ", false},
      {{"--width", "300", "--focal", "1e12m"}, "velquarin design: --pdf: the template needs ", false},
      {{"--width", "3m", "--rim-angle", "90", "--paper", "a4", "--max-sheets", "21"},
       "velquarin design: --pdf: the template needs 22 sheets of A4, more than the limit of 21 (--max-sheets N raises "
       "it)\n"},
  };
  for (const Case& c : cases) {
    session::Scratch scratch;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--pdf", (scratch / "t.pdf").string()});
    if (c.with_table) args.insert(args.end(), {"--csv", (scratch / "t.csv").string()});
    const session::Outcome o = runDesign(args);
    EXPECT_EQ(o.status, 2) << session::describe(o);
    EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(fs::is_empty(scratch.dir())) << c.args[0];
  }
}

// Designs far too large for their sheets or cut files are refused from their
// numbers, before any outline is fitted: under a limit on the address space
// far below what fitting them took, each ends promptly with its usage error.
TEST(TemplateCommand, HugeDesignsAreRefusedBeforeAnyOutlineIsFitted) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot start under a limit on the address space";
#else
  struct Case {
    std::vector<std::string> args;
    const char* message;  // what standard error starts with
  };
  const Case cases[] = {
      {{"--dish", "--width", "1e14", "--f-ratio", "0.25", "--petals", "12", "--pdf", "p.pdf", "--max-sheets", "1"},
       "velquarin design: --pdf: the template needs over 1000000000 sheets of A4"},
      {{"--dish", "--width", "1e14", "--f-ratio", "0.25", "--petals", "12", "--half", "--pdf", "p.pdf"},
       "velquarin design: --pdf: the template needs over 1000000000 sheets of A4"},
      {{"--width", "1e14", "--f-ratio", "0.25", "--thickness", "1", "--pdf", "p.pdf", "--max-sheets", "1"},
       "velquarin design: --pdf: the template needs over 1000000000 sheets of A4"},
      {{"--width", "1e8", "--f-ratio", "0.25", "--thickness", "1", "--rib-depth", "5", "--pdf", "p.pdf"},
       "velquarin design: --pdf: the template needs over 100000 sheets of A4"},
      // The cut file's size is checked before the template's outline is fitted too.
      {{"--width", "1e14", "--f-ratio", "0.25", "--thickness", "1", "--pdf", "p.pdf", "--svg", "c.svg"},
       "velquarin design: --svg: the outline would measure 1e+14 mm"},
      {{"--dish", "--width", "1e14", "--f-ratio", "0.25", "--petals", "12", "--pattern", "petals", "--dxf", "c.dxf"},
       "velquarin design: --dxf: the outline would measure"},
  };
  for (const Case& c : cases) {
    session::Scratch scratch;
    session::ProcessRun run;
    run.args = {"design", "--paper", "a4"};
    for (const std::string& arg : c.args) {
      run.args.push_back(arg.find('.') != std::string::npos && !std::isdigit(static_cast<unsigned char>(arg[0]))
                             ? (scratch / arg).string()
                             : arg);
    }
    // Fitting the first of these took 9 GB and the third 3 GB.
    run.addressSpaceLimit = rlim_t{1} << 30;
    run.timeoutSeconds = 20;
    const session::Outcome o = session::runProcess(run);
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    EXPECT_TRUE(o.exited && o.status == 2) << session::describe(o);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(fs::is_empty(scratch.dir()));
  }
#endif
}

// 500 pages is the default limit; --max-sheets moves it either way, to the
// page, the cover counted.
TEST(TemplateCommand, MaxSheetsRaisesOrLowersTheLimit) {
  session::Scratch scratch;
  const std::string file = (scratch / "t.pdf").string();
  const session::Outcome refused = runDesign({"--width", "80m", "--rim-angle", "90", "--paper", "a4", "--pdf", file});
  ASSERT_EQ(refused.status, 2) << session::describe(refused);
  const size_t at = refused.err.find("needs ") + 6;
  const int needed = std::stoi(refused.err.substr(at));
  EXPECT_GT(needed, 500);
  EXPECT_NE(refused.err.find("more than the limit of 500"), std::string::npos) << refused.err;
  const session::Outcome allowed = runDesign({"--width", "80m", "--rim-angle", "90", "--paper", "a4", "--pdf", file,
                                              "--max-sheets", std::to_string(needed), "--json"});
  ASSERT_EQ(allowed.status, 0) << session::describe(allowed);
  EXPECT_EQ(nlohmann::json::parse(allowed.out)["pages"]["count"], needed);
  const std::string bytes = session::readFile(file);
  EXPECT_EQ(pdf::load(bytes).pages(), needed);
  const session::Outcome two = runDesign({"--width", "300", "--focal", "100", "--paper", "a4", "--pdf", file,
                                          "--max-sheets", "2", "--json"});
  ASSERT_EQ(two.status, 2) << session::describe(two);
  EXPECT_EQ(two.err, "velquarin design: --pdf: the template needs 3 sheets of A4, more than the limit of 2 (--max-sheets N raises it)\n");
}

// Without --paper the sheets are the system's paper: PAPERSIZE, else the
// paper configuration (PAPERCONF, else /etc/papersize), looked up by
// libpaper, else A4. Of the configuration only its first kilobytes are read,
// so an endless one (/dev/zero) costs neither time nor memory.
TEST(TemplateCommand, TheDefaultPaperIsTheSystems) {
  session::Scratch configurations;
  const std::string a5 = (configurations / "a5").string();
  std::ofstream(a5) << "# the office's paper\n\n   a5  (the small one)\nletter\n";
  struct Case {
    std::vector<std::string> environment;
    const char* paper;
    double width_mm;
    double height_mm;
  };
  const Case cases[] = {
      {{"PAPERSIZE=letter"}, "Letter", 215.9, 279.4},
      {{"PAPERSIZE=a3"}, "A3", 297.0, 420.0},
      {{"PAPERSIZE=11x17"}, "11x17", 279.4, 431.8},
      {{"PAPERSIZE=10x14"}, "10x14", 254.0, 355.6},
      {{"PAPERSIZE=none-such", "PAPERCONF=/nonexistent"}, "A4", 210.0, 297.0},
      {{"PAPERCONF=" + a5}, "a5", 148.0, 210.0},
      {{"PAPERCONF=/dev/zero"}, "A4", 210.0, 297.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.front());
    session::Scratch scratch;
    const std::string file = (scratch / "t.pdf").string();
    session::ProcessRun run;
    run.args = {"design", "--width", "300", "--focal", "100", "--pdf", file, "--json"};
    run.environment = c.environment;
    run.unsetEnvironment = {"PAPERSIZE"};
    if (c.environment.front().rfind("PAPERSIZE=", 0) == 0) run.unsetEnvironment.clear();
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer cannot start under a limit on the address space
    run.addressSpaceLimit = rlim_t{2} << 30;
#endif
    run.timeoutSeconds = 20;
    const session::Outcome o = session::runProcess(run);
    ASSERT_EQ(o.status, 0) << session::describe(o);
    EXPECT_EQ(nlohmann::json::parse(o.out)["pages"]["paper"], c.paper);
    const std::string bytes = session::readFile(file);
    const pdf::Document document = pdf::load(bytes);
    const pdf::SizeMm size = pdf::pageSize(*document.page(0));
    EXPECT_NEAR(std::min(size.width_mm, size.height_mm), c.width_mm, 0.01) << c.paper;
    EXPECT_NEAR(std::max(size.width_mm, size.height_mm), c.height_mm, 0.01) << c.paper;
  }
}

// The system's paper is looked up once a run: a configuration that can be
// read only once (a named pipe written once) gives its paper, and the run
// does not wait for a second reading that never comes.
TEST(TemplateCommand, TheSystemsPaperIsReadOnce) {
  session::Scratch scratch;
  const std::string fifo = (scratch / "papersize").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] { std::ofstream(fifo) << "a5\n"; });
  session::ProcessRun run;
  run.args = {"design", "--width", "300", "--focal", "100", "--pdf", (scratch / "t.pdf").string(), "--json"};
  run.environment = {"PAPERCONF=" + fifo};
  run.unsetEnvironment = {"PAPERSIZE"};
  run.timeoutSeconds = 10;
  const session::Outcome o = session::runProcess(run);
  // A run that never read the pipe leaves the writer waiting to open it: a
  // reader of the test's own lets it write and end.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  close(reader);
  ASSERT_TRUE(o.exited && o.status == 0) << session::describe(o);
  EXPECT_EQ(nlohmann::json::parse(o.out)["pages"]["paper"], "a5");
}

TEST(Paper, TheConfigurationNamesItsFirstWord) {
  const struct {
    std::string_view text;
    std::optional<std::string> name;
  } cases[] = {
      {"a4\n", "a4"},
      {"letter", "letter"},
      {"# comment\n\n \t legal  more\nA3\n", "legal"},
      {"#only comments\n#\n", std::nullopt},
      {"", std::nullopt},
      {std::string_view("\0\0\0\n", 4), std::nullopt},
      {"  \x01" "a4\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(paperNameInConfiguration(c.text), c.name) << c.text;
}

// The text report names the pages as the JSON does, in words: the cover,
// the template's sheets printed and their grid, and the petal's; the PDF
// has as many pages.
TEST(TemplateCommand, TheReportSaysHowManySheetsInWhatGrid) {
  struct Case {
    std::vector<std::string> args;
    const char* sentence;
    nlohmann::json pages;
  };
  const Case cases[] = {
      {{"--width", "3m", "--rim-angle", "90", "--paper", "a4"},
       "22 sheets of A4: a cover and 21 template sheets in 3 rows × 17 columns",
       {{"paper", "A4"}, {"count", 22}, {"rows", 3}, {"columns", 17},
        {"template", {{"rows", 3}, {"columns", 17}, {"sheets", 21}}}, {"petals", nullptr}}},
      {{"--width", "100", "--focal", "100", "--paper", "a4"}, "2 sheets of A4: a cover and 1 template sheet in 1 row × 1 column",
       {{"paper", "A4"}, {"count", 2}, {"rows", 1}, {"columns", 1},
        {"template", {{"rows", 1}, {"columns", 1}, {"sheets", 1}}}, {"petals", nullptr}}},
      {{"--dish", "--width", "600", "--focal", "300", "--petals", "8", "--paper", "a4"},
       "6 sheets of A4: a cover, 3 template sheets in 2 rows × 3 columns and 2 petal sheets in 2 rows × 1 column",
       {{"paper", "A4"}, {"count", 6}, {"rows", 2}, {"columns", 3},
        {"template", {{"rows", 2}, {"columns", 3}, {"sheets", 3}}},
        {"petals", {{"rows", 2}, {"columns", 1}, {"sheets", 2}}}}},
      // Paper too small for the cover on one page at a size that reads well.
      {{"--dish", "--width", "48in", "--f-ratio", "0.45", "--unit", "in", "--petals", "12", "--paper", "a5"},
       "20 sheets of a5: a cover on 2 sheets, 9 template sheets in 5 rows × 7 columns and 9 petal sheets in 4 rows × 3 "
       "columns",
       {{"paper", "a5"}, {"count", 20}, {"rows", 5}, {"columns", 7},
        {"template", {{"rows", 5}, {"columns", 7}, {"sheets", 9}}},
        {"petals", {{"rows", 4}, {"columns", 3}, {"sheets", 9}}}}},
  };
  for (const Case& c : cases) {
    session::Scratch scratch;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--pdf", (scratch / "t.pdf").string()});
    const session::Outcome text = runDesign(args);
    ASSERT_EQ(text.status, 0) << session::describe(text);
    EXPECT_NE(text.out.find(std::string("Template\n  ") + c.sentence + "\n"), std::string::npos) << text.out;
    args.push_back("--json");
    const session::Outcome json = runDesign(args);
    ASSERT_EQ(json.status, 0) << session::describe(json);
    EXPECT_EQ(nlohmann::json::parse(json.out)["pages"], c.pages) << c.sentence;
    const std::string bytes = session::readFile(scratch / "t.pdf");
    EXPECT_EQ(pdf::load(bytes).pages(), c.pages["count"]);
  }
  const session::Outcome json = runDesign({"--width", "3m", "--rim-angle", "90", "--json"});
  EXPECT_TRUE(nlohmann::json::parse(json.out)["pages"].is_null());
}

// A dish of N petals gets sheets of its own after the template's: one petal
// laid flat, its half-width at arc length s from the vertex π·x(s)/N.
TEST(TemplateCommand, PetalSheetsFollowTheTemplate) {
  session::Scratch scratch;
  const std::string file = (scratch / "t.pdf").string();
  const std::vector<std::string> args{"--dish", "--width", "600", "--focal", "300", "--petals", "8",
                                      "--paper", "a4", "--pdf", file, "--json"};
  const session::Outcome o = runDesign(args);
  ASSERT_EQ(o.status, 0) << session::describe(o);
  const std::string bytes = session::readFile(file);
  const pdf::Document document = pdf::load(bytes);

  const auto parsed = parseDesignOptions(args);
  ASSERT_TRUE(parsed.ok());
  const auto numbers = designNumbers(parsed->options);
  ASSERT_TRUE(numbers.ok());
  const TemplateContent content = templateContent(parsed->options, *numbers);
  const auto plan = planTemplate(content, sheetSettings(parsed->options, {"A4", 210.0, 297.0}), kDefaultMaxSheets);
  ASSERT_TRUE(plan.ok() && plan->petals);
  const int template_sheets = static_cast<int>(plan->drawing_sheets.size());
  const SheetTiling& petals = *plan->petals;
  ASSERT_EQ(document.pages(), 1 + template_sheets + static_cast<int>(plan->petal_sheets.size()));
  EXPECT_EQ(nlohmann::json::parse(o.out)["pages"]["count"], document.pages());
  EXPECT_NE(pdf::pageText(*document.page(1 + template_sheets)).find("petal A1"), std::string::npos);
  EXPECT_NE(pdf::pageText(*document.page(0)).find("cut 8 like it"), std::string::npos);

  const Parabola parabola{300.0, 300.0};
  const double rim_s_mm = arcLengthFromVertexMm(parabola, 300.0);
  int measured = 0;
  for (int index = 0; index < static_cast<int>(plan->petal_sheets.size()); ++index) {
    const int row = static_cast<int>(plan->petal_sheets[static_cast<size_t>(index)] / petals.grid.columns);
    const int column = static_cast<int>(plan->petal_sheets[static_cast<size_t>(index)] % petals.grid.columns);
    const RectMm window = sheetWindow(petals, row, column);
    const SheetFurniture furniture = templateFurniture(content, *plan, SheetSet::Petal, row, column);
    const pdf::Picture picture = pdf::render(*document.page(1 + template_sheets + index), 300.0);
    for (int i = 1; i < 100; ++i) {
      const double s_mm = rim_s_mm * i / 100.0;
      const double half_width_mm = std::acos(-1.0) * abscissaAtArcLengthMm(parabola, s_mm) / 8.0;
      for (const double x_mm : {-half_width_mm, half_width_mm}) {
        const PointMm on_sheet{10.0 + x_mm - window.left_mm, 10.0 + window.top_mm - s_mm};
        const bool shown = x_mm > window.left_mm + 3.0 && x_mm < window.right_mm - 3.0 &&
                           s_mm > window.bottom_mm + 3.0 && s_mm < window.top_mm - 3.0;
        const RectMm around = furnitureBounds(furniture, 100.0);
        const bool by_furniture = on_sheet.x_mm > around.left_mm - 3.0 && on_sheet.x_mm < around.right_mm + 3.0 &&
                                  on_sheet.y_mm > around.top_mm - 3.0 && on_sheet.y_mm < around.bottom_mm + 3.0;
        if (!shown || by_furniture || half_width_mm < 2.0) continue;
        const auto crossing = pdf::findCrossing(picture, on_sheet.x_mm, on_sheet.y_mm, false, 1.5);
        ASSERT_TRUE(crossing) << "s = " << s_mm;
        EXPECT_NEAR(crossing->offset_mm, 0.0, 0.1) << "s = " << s_mm << ", x = " << x_mm;
        ++measured;
      }
    }
  }
  EXPECT_GT(measured, 100);
}

// A scheduler of the tests' own (tests/printer/cups_scheduler.sh): its
// default queue "capture" appends each job's bytes to a file.
class TemplatePrint : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scheduler_.emplace();
    const int status = std::system(("bash '" + script() + "' start '" + dir().string() + "'").c_str());
    ASSERT_EQ(status, 0) << "the test scheduler did not start";
    setenv("CUPS_SERVER", (dir() / "cups.sock").c_str(), 1);
    setenv("CUPS_SERVERROOT", dir().c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }
  static void TearDownTestSuite() {
    std::system(("bash '" + script() + "' stop '" + dir().string() + "'").c_str());
    scheduler_.reset();
  }
  static std::string script() { return (fs::path(__FILE__).parent_path() / "printer" / "cups_scheduler.sh").string(); }
  static const fs::path& dir() { return scheduler_->dir(); }

  static std::string waitForOutput(const std::string& queue, size_t size) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
      bytes = session::readFile(dir() / (queue + ".out"));
      if (bytes.size() >= size) break;
      std::this_thread::sleep_for(50ms);
    }
    return bytes;
  }

  // The job template attributes of the newest job on the queue.
  static std::string newestJobAttribute(const std::string& queue, const char* name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    const std::string uri = "ipp://localhost/printers/" + queue;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    const char* wanted[] = {"job-id", name};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // Each job's attributes come as one group, the groups parted by a nameless separator.
    std::string value;
    int newest = -1;
    int job = -1;
    std::string found;
    const auto endGroup = [&] {
      if (job > newest && !found.empty()) {
        newest = job;
        value = found;
      }
      job = -1;
      found.clear();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      if (!ippGetName(a)) {
        endGroup();
        continue;
      }
      const std::string attribute = ippGetName(a);
      if (attribute == "job-id") job = ippGetInteger(a, 0);
      if (attribute == name) {
        char text[256];
        ippAttributeString(a, text, sizeof text);
        found = text;
      }
    }
    endGroup();
    ippDelete(response);
    return value;
  }

  // The scheduler itself: cupsd.pid names the time limit wrapped around it.
  static pid_t schedulerPid() {
    const std::string wrapper = session::readFile(dir() / "cupsd.pid");
    const std::string id = wrapper.substr(0, wrapper.find('\n'));
    std::istringstream children(session::readFile("/proc/" + id + "/task/" + id + "/children"));
    pid_t pid = 0;
    children >> pid;
    return pid;
  }

  static inline std::optional<session::Scratch> scheduler_;
};

// What a successful --print says on standard error.
const std::regex kSentLine("velquarin design: sent [0-9]+ sheets? of [A-Za-z0-9]+ to the printer capture as job [0-9]+\n");

TEST_F(TemplatePrint, OneJobOfThePdfAtActualSizeOnThePaper) {
  session::Scratch scratch;
  const std::string file = (scratch / "t.pdf").string();
  for (const auto& [destination, queue] : {std::pair{"--print=cups:capture", "capture"}, std::pair{"--print", "capture"}}) {
    std::ofstream(dir() / (std::string(queue) + ".out"), std::ios::trunc);
    const session::Outcome o = runDesign({"--width", "400", "--focal", "150", "--paper", "a4", "--pdf", file, destination});
    ASSERT_EQ(o.status, 0) << session::describe(o);
    EXPECT_TRUE(std::regex_match(o.err, kSentLine)) << o.err;
    const std::string written = session::readFile(file);
    ASSERT_GT(written.size(), 1000u);
    EXPECT_EQ(waitForOutput(queue, written.size()), written) << destination;
    EXPECT_EQ(newestJobAttribute(queue, "print-scaling"), "none");
    EXPECT_EQ(newestJobAttribute(queue, "media"), "iso_a4_210x297mm");
  }
  // Without --pdf the template is printed and no file is written.
  std::ofstream(dir() / "capture.out", std::ios::trunc);
  const session::Outcome o = runDesign({"--width", "400", "--focal", "150", "--paper", "letter", "--print=cups:capture"});
  ASSERT_EQ(o.status, 0) << session::describe(o);
  EXPECT_EQ(waitForOutput("capture", 1000).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(newestJobAttribute("capture", "media"), "na_letter_8.5x11in");
  // The job named is the one the scheduler holds; the sheets are the report's.
  const std::string json =
      runDesign({"--width", "400", "--focal", "150", "--paper", "letter", "--pdf", (scratch / "t.pdf").string(), "--json"})
          .out;
  EXPECT_EQ(o.err, "velquarin design: sent " + std::to_string(nlohmann::json::parse(json)["pages"]["count"].get<int>()) +
                       " sheets of Letter to the printer capture as job " + newestJobAttribute("capture", "job-id") + "\n");
}

TEST_F(TemplatePrint, AFailureIsOneLineAndNonZero) {
  const session::Outcome missing = runDesign({"--width", "400", "--focal", "150", "--print=cups:nowhere"});
  EXPECT_EQ(missing.status, 1) << session::describe(missing);
  EXPECT_EQ(missing.err, "velquarin design: --print: there is no CUPS printer named 'nowhere'\n");
  const session::Outcome no_server =
      runDesign({"--width", "400", "--focal", "150", "--print"}, {"CUPS_SERVER=" + (dir() / "no-such.sock").string()});
  EXPECT_EQ(no_server.status, 1) << session::describe(no_server);
  EXPECT_EQ(no_server.err,
            "velquarin design: --print: cannot reach the CUPS server at " + (dir() / "no-such.sock").string() + "\n");
}

// The scheduler stopped (SIGSTOP) just before one of the calls --print makes:
// each wait gives up after the limit, and the failure says what did not answer.
namespace stall {
CupsLibrary real;
pid_t scheduler = 0;

template <auto Member, typename Function>
struct StopFirst;
template <auto Member, typename Returned, typename... Arguments>
struct StopFirst<Member, Returned (*)(Arguments...)> {
  static Returned call(Arguments... arguments) {
    ::kill(scheduler, SIGSTOP);
    return (real.*Member)(arguments...);
  }
};

// `library` with its call `Member` stopping the scheduler first.
template <auto Member>
CupsLibrary stoppingAt(CupsLibrary library) {
  library.*Member = &StopFirst<Member, std::remove_reference_t<decltype(library.*Member)>>::call;
  return library;
}
}  // namespace stall

TEST_F(TemplatePrint, AStalledSchedulerIsAFailureSayingWhatDidNotAnswer) {
  const auto loaded = cupsLibrary();
  ASSERT_TRUE(loaded) << loaded.error();
  stall::real = **loaded;
  stall::scheduler = schedulerPid();
  ASSERT_GT(stall::scheduler, 0);
  struct Case {
    CupsLibrary library;
    const char* asked;  // the end of the message, after "when "
  };
  const Case cases[] = {
      {stall::stoppingAt<&CupsLibrary::getDests2>(stall::real), "asked for its printers"},
      {stall::stoppingAt<&CupsLibrary::copyDestInfo>(stall::real), "asked about the printer capture"},
      {stall::stoppingAt<&CupsLibrary::createDestJob>(stall::real), "asked to make a job on capture"},
      {stall::stoppingAt<&CupsLibrary::startDestDocument>(stall::real), "sent the template for job [0-9]+ on capture"},
      {stall::stoppingAt<&CupsLibrary::writeRequestData>(stall::real), "sent the template for job [0-9]+ on capture"},
      {stall::stoppingAt<&CupsLibrary::finishDestDocument>(stall::real), "asked to finish job [0-9]+ on capture"},
      {stall::stoppingAt<&CupsLibrary::doRequest>(stall::real), "asked about job [0-9]+ on capture"},
  };
  setenv("VELQUARIN_PRINT_WAIT", "1", 1);
  // More than the socket takes at once, so sending it waits on the scheduler.
  const std::string pdf = "%PDF-1.4\n" + std::string(4 << 20, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    CupsTemplatePrinter printer(&c.library);
    const auto start = std::chrono::steady_clock::now();
    const auto printed = printer.printPdf("capture", pdf, Paper{"A4", 210, 297}, "stalled");
    const auto took = std::chrono::steady_clock::now() - start;
    ::kill(stall::scheduler, SIGCONT);
    ASSERT_FALSE(printed);
    const std::string expected = "--print: the CUPS server at " + (dir() / "cups.sock").string() +
                                 " did not answer within 1 s when " + c.asked;
    EXPECT_TRUE(std::regex_match(printed.error(), std::regex(expected))) << printed.error();
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 5s);
  }
  unsetenv("VELQUARIN_PRINT_WAIT");
}

// SIGTERM while --print waits on a stalled scheduler ends the program at once,
// as killed by it, though the wait limit is far off.
TEST_F(TemplatePrint, TermWhileWaitingEndsTheRun) {
  const pid_t scheduler = schedulerPid();
  ASSERT_GT(scheduler, 0);
  ::kill(scheduler, SIGSTOP);
  session::ProcessRun run;
  run.args = {"design", "--width", "400", "--focal", "150", "--print"};
  run.unsetEnvironment = {"VELQUARIN_PRINT_WAIT"};
  session::RunningProcess program(run);
  std::this_thread::sleep_for(1s);
  const auto start = std::chrono::steady_clock::now();
  program.sendSignal(SIGTERM);
  const session::Outcome o = program.finish();
  const auto took = std::chrono::steady_clock::now() - start;
  ::kill(scheduler, SIGCONT);
  EXPECT_EQ(o.signal, SIGTERM) << session::describe(o);
  EXPECT_LT(took, 3s);
}

TEST(TemplatePrintWaitLimit, SecondsFromTheEnvironment) {
  const struct {
    const char* value;
    std::optional<std::chrono::milliseconds> limit;
  } cases[] = {
      {nullptr, 30s},   {"30", 30s},         {"1.5", 1500ms},       {"0.1", 100ms},        {"3600", 3600s},
      {"0.09", std::nullopt}, {"3601", std::nullopt}, {"", std::nullopt}, {"2s", std::nullopt},
      {"nan", std::nullopt},  {"-1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(templatePrintWaitLimit(c.value), c.limit) << (c.value ? c.value : "unset");
}

}  // namespace
