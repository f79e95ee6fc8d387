// The template through the program as a user runs it: what is refused (and
// then nothing written), the default paper from the system, the petal
// sheets of a dish, and --print as one CUPS job at actual size.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/model/numbers.h"
#include "design/model/parabola.h"
#include "design/option_parsing.h"
#include "design/outputs/full_size_template.h"
#include "pdf_support.h"
#include "process_support.h"

using namespace velquarin;

namespace {

using namespace velquarin::design;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

session::Outcome runDesign(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
  session::ProcessRun process;
  process.args = {"design"};
  process.args.insert(process.args.end(), args.begin(), args.end());
  process.environment = std::move(environment);
  return session::runProcess(process);
}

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

// Without --paper the sheets are the system's paper, as libpaper reads it
// from PAPERSIZE or /etc/papersize, else A4.
TEST(TemplateCommand, TheDefaultPaperIsTheSystems) {
  struct Case {
    std::vector<std::string> environment;
    const char* paper;
    double width_mm;
    double height_mm;
  };
  const Case cases[] = {
      {{"PAPERSIZE=letter"}, "Letter", 215.9, 279.4},
      {{"PAPERSIZE=a3"}, "A3", 297.0, 420.0},
      {{"PAPERSIZE=none-such", "PAPERCONF=/nonexistent"}, "A4", 210.0, 297.0},
  };
  for (const Case& c : cases) {
    session::Scratch scratch;
    const std::string file = (scratch / "t.pdf").string();
    const session::Outcome o = runDesign({"--width", "300", "--focal", "100", "--pdf", file, "--json"}, c.environment);
    ASSERT_EQ(o.status, 0) << session::describe(o);
    EXPECT_EQ(nlohmann::json::parse(o.out)["pages"]["paper"], c.paper);
    const std::string bytes = session::readFile(file);
    const pdf::Document document = pdf::load(bytes);
    const pdf::SizeMm size = pdf::pageSize(*document.page(0));
    EXPECT_NEAR(std::min(size.width_mm, size.height_mm), c.width_mm, 0.01) << c.paper;
    EXPECT_NEAR(std::max(size.width_mm, size.height_mm), c.height_mm, 0.01) << c.paper;
  }
}

// The text report names the pages as the JSON does, in words: the cover,
// the template's sheets printed and their grid, and the petal's.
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

  static inline std::optional<session::Scratch> scheduler_;
};

TEST_F(TemplatePrint, OneJobOfThePdfAtActualSizeOnThePaper) {
  session::Scratch scratch;
  const std::string file = (scratch / "t.pdf").string();
  for (const auto& [destination, queue] : {std::pair{"--print=cups:capture", "capture"}, std::pair{"--print", "capture"}}) {
    std::ofstream(dir() / (std::string(queue) + ".out"), std::ios::trunc);
    const session::Outcome o = runDesign({"--width", "400", "--focal", "150", "--paper", "a4", "--pdf", file, destination});
    ASSERT_EQ(o.status, 0) << session::describe(o);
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

}  // namespace
