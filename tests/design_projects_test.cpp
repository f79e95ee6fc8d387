// The four builders' projects run as commands: what each report says about
// its ribs, the settings that shaped its outputs, its cut parts and the stock
// they are cut from. (Their template sheets are checked with the template's
// own tests, from the same table.)
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/builder_projects.h"
#include "pdf_support.h"
#include "process_support.h"

namespace {

using builder_projects::Project;
using nlohmann::json;

// Runs each builder project through the design command and checks the finished reports, not the
// code behind them. runProject runs a project once for text and once for JSON and keeps both in a
// ProjectRun; expectLines then looks for whole rows in the text, while the JSON is read field by
// field. Each test owns the scratch folder its outputs go to, so the folder has to live until the
// last file check. The last test skips the project table and varies only the stock on a fixed
// trough.
struct ProjectRun {
  session::Outcome text;
  json report;
};

// The project as given (its files into a scratch folder), then again with --json.
ProjectRun runProject(const Project& project, const session::Scratch& scratch) {
  ProjectRun out;
  // Both passes are given the same words and scratch folder, so they name the same output files.
  for (const bool as_json : {false, true}) {
    session::ProcessRun run;
    run.args = {"design"};
    const std::vector<std::string> words = builder_projects::withOutputs(project, scratch.dir());
    run.args.insert(run.args.end(), words.begin(), words.end());
    if (as_json) run.args.push_back("--json");
    run.output = session::Output::Pipe;
    session::Outcome outcome = session::runProcess(run);
    // EXPECT, because GoogleTest's ASSERT macros need a function returning void. After a failed
    // run the code goes on, and json::parse throws if the output is not JSON, which also fails the
    // test.
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << project.name << ": " << session::describe(outcome);
    // An exit status of 0 is not enough: a warning on standard error fails the project too.
    EXPECT_EQ(outcome.err, "") << project.name;
    if (as_json) {
      out.report = json::parse(outcome.out);
    } else {
      out.text = std::move(outcome);
    }
  }
  return out;
}

// Each line in the report, a row's text wrapped onto lines of its own read as one.
void expectLines(const std::string& report, const std::vector<std::string>& lines) {
  // Values start at column 30, so a wrapped row goes on after a newline and exactly 30 spaces.
  // Ordinary rows are indented by two spaces and are left alone.
  const std::string unwrapped = std::regex_replace(report, std::regex("\n {30}"), " ");
  for (const std::string& line : lines) {
    // The newlines on both sides force a match of the whole row, so a row ending in "fits" is not
    // found inside a longer verdict. The report's first line has no newline before it and cannot
    // be matched this way, and the order of the rows is not checked.
    EXPECT_NE(unwrapped.find("\n" + line + "\n"), std::string::npos) << line << "\nin\n" << report;
  }
}

TEST(BuilderProjects, TheCookerTroughsRibsAndWhatShapedThem) {
  session::Scratch scratch;
  const ProjectRun run = runProject(builder_projects::project("cooker trough"), scratch);
  // The rib follows the back of the sheet: for a 1200 mm trough with a 90 degree rim angle the
  // slope at the rim is 45 degrees, so 0.50 mm of thickness adds 2 x 0.5 x sin 45 = 0.71 mm to the
  // width. Three gaps of 600 mm in 1800 mm make four ribs.
  expectLines(run.text.out, {
                                "Settings",
                                "  Margin                               10.00 mm",
                                "  Overlap                              10.00 mm",
                                "  Reflector thickness                   0.50 mm",
                                "  Rib depth                            60.00 mm",
                                "Build list",
                                "  Ribs                                     4",
                                "  Rib spacing                         600.00 mm",
                                "  Rib positions from one end  0.00, 600.00, 1200.00 and 1800.00 mm",
                                "  Reflector sheet             1377.35 x 1800.00 mm (arc length x length)",
                                "  Rib, overall                1200.71 x 360.15 mm, cut 4",
                            });
  const json& ribs = run.report["ribs"];
  EXPECT_EQ(ribs["count"], 4);
  EXPECT_EQ(ribs["spacing"], 600.0);
  EXPECT_EQ(ribs["positions"], json::array({0.0, 600.0, 1200.0, 1800.0}));
  // The report is const here, and nlohmann's const operator[] needs the key to exist, so an unset
  // stock has to be written as null and not left out.
  EXPECT_TRUE(run.report["settings"]["stock"].is_null());
  EXPECT_TRUE(std::filesystem::exists(scratch / "cooker.pdf"));
}

TEST(BuilderProjects, ThePetalDishsHoleIsItsDiameterAndThePetalStartsAtItsEdge) {
  session::Scratch scratch;
  const ProjectRun run = runProject(builder_projects::project("48 in dish"), scratch);
  // Worked out apart: F = 0.45·48 = 21.6 in; the arc from the vertex to radius
  // x is (x/2)√(1+u²) + F·asinh(u), u = x/(2F): 25.18291 in to the rim at 24 in,
  // 1.00009 in to the hole's edge at 1 in.
  expectLines(run.text.out, {
                                "  Length, hole to rim                24.1828 in",
                                "  Hole diameter                       2.0000 in",
                                "  Petal, overall              12.5664 x 24.1828 in, cut 12",
                            });
  EXPECT_EQ(run.report["settings"]["hole_diameter"], 2.0);
  EXPECT_TRUE(run.report["ribs"].is_null());
  // The printed template says the same of the petal it lays out.
  const std::string bytes = session::readFile(scratch / "dish48.pdf");
  const pdf::Document document = pdf::load(bytes);
  std::string text;
  for (int page = 0; page < document.pages(); ++page) text += pdf::pageText(*document.page(page)) + " ";
  // Text taken from a PDF can break a sentence anywhere, so each run of white space becomes one
  // space before the search.
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  EXPECT_NE(text.find("from the edge of the 2.0000 in hole to the rim: 24.1828 in"), std::string::npos) << text;
  // With a hole the petal no longer begins at the vertex, so the wording for a whole petal must be
  // gone.
  EXPECT_EQ(text.find("vertex to rim"), std::string::npos);
}

TEST(BuilderProjects, TheLaserCutPetalsAndTheirStock) {
  session::Scratch scratch;
  const ProjectRun run = runProject(builder_projects::project("acrylic dish"), scratch);
  // The overall sizes include the kerf: an eighth of a 300 mm circle is 117.81 mm, and 0.20 mm
  // more gives 118.01.
  expectLines(run.text.out, {
                                "  Kerf                                  0.20 mm",
                                "  Cut files hold                      petals",
                                "  Petal, overall              118.01 x 156.23 mm, cut 8",
                                "  Stock                       600.00 x 400.00 mm",
                                "  Petal on the stock          fits",
                            });
  EXPECT_EQ(run.report["cut_parts"][0]["on_stock"], "fits");
  EXPECT_TRUE(std::filesystem::exists(scratch / "petals.svg"));
}

TEST(BuilderProjects, TheRoutedTroughsRibIsLargerThanItsStockAndItsHalfFits) {
  session::Scratch scratch;
  const ProjectRun run = runProject(builder_projects::project("2.5 m trough"), scratch);
  // Six ribs in two halves make 12 pieces. Half of 2504.46 is 1252.23 mm, and the cut along the
  // axis adds half a kerf, 1.59 mm, giving 1253.82. The kerf is 1/8 in, 3.175 mm, whose double
  // lies just below that and so prints as 3.17.
  expectLines(run.text.out, {
                                "  Drawn                             one half (vertex to rim)",
                                "  Reflector thickness                   1.00 mm",
                                "  Rib depth                           100.00 mm",
                                "  Kerf                                  3.17 mm",
                                "  Ribs                                     6",
                                "  Rib positions from one end  0.00, 600.00, 1200.00, 1800.00, 2400.00 and 3000.00 mm",
                                "  Rib, overall                2504.46 x 627.85 mm, cut 6",
                                "  Half rib, overall           1253.82 x 627.85 mm (axis to rim), cut 12",
                                "  Stock                       2440.00 x 1220.00 mm",
                                "  Rib on the stock            larger than the stock either way; the half the cut "
                                "files hold fits",
                            });
  // JSON gives the verdict as a short code where the text has a sentence, and the half has a
  // verdict of its own.
  const json& rib = run.report["cut_parts"][0];
  EXPECT_EQ(rib["on_stock"], "too_large");
  EXPECT_EQ(rib["half"]["on_stock"], "fits");
  EXPECT_EQ(run.report["ribs"]["count"], 6);
  EXPECT_TRUE(std::filesystem::exists(scratch / "rib.dxf"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "trough.pdf"));
}

// Without --half the same trough is told to use it; a stock too small even
// for the half says so.
TEST(BuilderProjects, ARibLargerThanTheStockIsAdvisedToBeHalved) {
  struct Case {
    const char* stock;
    const char* verdict;
  };
  // The rib is 2504.46 x 627.85 mm and its half 1253.82 x 627.85 mm. A 2440 mm side is too short
  // for the rib but not for the half, 2600 x 700 takes the whole rib, and 1200 mm is too short
  // even for the half.
  const Case cases[] = {
      {"2440x1220mm", "larger than the stock either way: use --half to cut it in two halves, which fit"},
      {"1220x2440mm", "larger than the stock either way: use --half to cut it in two halves, which fit"},
      {"2600x700mm", "fits"},
      {"700x2600mm", "fits turned by 90 degrees"},
      {"1200x1200mm", "larger than the stock either way, even in halves"},
  };
  for (const Case& c : cases) {
    session::ProcessRun run;
    run.args = {"design", "--width", "2.5m", "--rim-angle", "80", "--length", "3m", "--thickness", "1mm",
                "--rib-depth", "100mm", "--kerf", "1/8in", "--ribs", "6", "--stock", c.stock};
    run.output = session::Output::Pipe;
    const session::Outcome outcome = session::runProcess(run);
    ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
    // The label is padded to the 30 columns where values begin; expectLines joins a long verdict
    // that was wrapped.
    expectLines(outcome.out, {std::string("  Rib on the stock            ") + c.verdict});
  }
}

}  // namespace
