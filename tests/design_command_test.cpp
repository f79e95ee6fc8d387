// `velquarin design` as a user runs it: refusals, help, the point table and
// what happens when an output cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "design/model/parabola.h"
#include "design/outputs/point_table.h"
#include "process_support.h"

using namespace velquarin;

namespace {

namespace fs = std::filesystem;

// Runs the program as a child process and hands back its exit state and what it wrote to each
// stream. By default standard output is read through a pipe and no file-size limit applies; the
// tests of failing writes change one or the other.
session::Outcome design(const std::vector<std::string>& args, session::Output output = session::Output::Pipe,
                        std::optional<rlim_t> file_size_limit = std::nullopt) {
  session::ProcessRun run;
  run.args = {"design"};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.output = output;
  run.fileSizeLimit = file_size_limit;
  return session::runProcess(run);
}

// Splits at white space alone, with no quoting, so a value holding a space cannot be written in a
// Refusal. An empty string gives no words.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The first line end must also be the last character, so empty text, text without a closing line
// end and text of two lines all fail.
bool oneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

struct Refusal {
  const char* args;
  std::vector<const char*> message_parts;  // each must be in the one line on standard error
};

// Each is refused with status 2, one line naming the option and the value,
// nothing on standard output and no point table written.
TEST(DesignCommand, RefusesBadInputWithOneLineAndStatusTwo) {
  // Two rows rest on a computed count. A 1 m trough reaches 500 mm from its vertex, and at 0.0001
  // mm a step that is about 5,000,000 rows, over the 1,000,000 allowed. Ribs 0.1 mm apart along 2
  // m come to 20,001, over 10,000.
  const Refusal cases[] = {
      {"", {"two of --width, --focal, --depth, --rim-angle and --f-ratio", "none"}},
      {"--width 1m", {"--width alone", "--focal, --depth, --rim-angle or --f-ratio"}},
      {"--f-ratio 0.3", {"--f-ratio alone"}},
      {"--width 1m --focal 30cm --depth 20cm", {"--width, --focal and --depth given", "exactly two"}},
      {"--width 1m --focal 1 --depth 1 --rim-angle 90 --f-ratio 1", {"--width, --focal, --depth, --rim-angle and --f-ratio"}},
      {"--rim-angle 90 --f-ratio 0.25", {"--rim-angle and --f-ratio", "only the shape"}},
      {"--width -1m --focal 30cm", {"--width -1m", "more than zero"}},
      {"--width 0 --focal 30cm", {"--width 0", "more than zero"}},
      {"--width 1m --focal 0mm", {"--focal 0mm", "more than zero"}},
      {"--width 1m --depth -2", {"--depth -2", "more than zero"}},
      {"--width 1m --focal inf", {"--focal inf", "not a length"}},
      {"--width 1m --focal nan", {"--focal nan", "not a length"}},
      {"--width 1e999 --focal 1", {"--width 1e999", "out of range"}},
      {"--width 1e308m --focal 1", {"--width 1e308m", "too large"}},
      {"--width 1yd --focal 30cm", {"--width 1yd", "unknown unit"}},
      {"--width 1m --focal 3/0in", {"--focal 3/0in", "0 below the line"}},
      {"--width 1m --focal 30cm --unit furlong", {"--unit furlong", "unknown unit"}},
      {"--width 1m --rim-angle 0", {"--rim-angle 0", "over 0 and under 180"}},
      {"--width 1m --rim-angle 180", {"--rim-angle 180", "over 0 and under 180"}},
      {"--width 1m --rim-angle -10", {"--rim-angle -10", "over 0 and under 180"}},
      {"--width 1m --rim-angle 90deg", {"--rim-angle 90deg", "not a number"}},
      {"--width 1m --f-ratio 0", {"--f-ratio 0", "more than zero"}},
      {"--width 1m --f-ratio -0.5", {"--f-ratio -0.5", "more than zero"}},
      {"--width 1m --focal 30cm --error -1", {"--error -1", "must not be negative"}},
      {"--width 1m --focal 30cm --error x", {"--error x", "not a number"}},
      {"--width 1m --focal 30cm --length 0", {"--length 0", "more than zero"}},
      {"--width 1m --focal 30cm --petals 8", {"--petals 8", "for a dish"}},
      {"--dish --width 1m --focal 30cm --length 2m", {"--length 2m", "for a trough"}},
      {"--dish --width 1m --focal 30cm --petals 2", {"--petals 2", "at least 3"}},
      {"--dish --width 1m --focal 30cm --petals 8.5", {"--petals 8.5", "not a whole number"}},
      {"--trough --dish --width 1m --focal 30cm", {"--trough and --dish"}},
      {"--width 1m --focal 30cm --step 0", {"--step 0", "more than zero"}},
      {"--width 1m --focal 30cm --csv points.csv --step 1e-4mm", {"--step", "more than 1000000 rows"}},
      {"--width 1m --focal 30cm --csv - --pdf -", {"--csv - and --pdf -", "both ask for standard output"}},
      {"--width 1m --focal 30cm --csv - --json", {"--csv - and --json", "standard output"}},
      {"--width 1m --focal 30cm --pattern ribs", {"--pattern ribs", "outline or petals"}},
      {"--width 1m --focal 30cm --print lp0", {"--print lp0", "cups:NAME"}},
      {"--width 1m --focal 30cm --max-sheets 0", {"--max-sheets 0", "at least 1"}},
      {"--width 1m --focal 30cm --margin -1mm", {"--margin -1mm", "must not be negative"}},
      {"--width 1m --focal 30cm --width 2m", {"--width: given more than once"}},
      {"--width 1m --focal 30cm --wdith 2m", {"--wdith: no such option; did you mean --width?"}},
      {"--widht=1m --focal 30cm", {"--widht=1m: no such option; did you mean --width?"}},
      {"--width 1m --focal 30cm --xyzzy", {"--xyzzy: no such option (see"}},
      {"--width 1m --focal 30cm stray", {"stray: not an option"}},
      {"--width", {"--width: needs a value"}},
      {"--width= --focal 2", {"--width: needs a value"}},
      {"--width 1m --focal 30cm -- 2", {"--: no such option"}},
      {"--width 1e200m --focal 1e-200mm", {"--width and --focal give a design too extreme"}},
      {"--width 1e300m --rim-angle 179.9999", {"--width and --rim-angle give a design too extreme"}},
      {"--width 1m --focal 30cm --ribs 4", {"--ribs 4", "needs --length"}},
      {"--width 1m --focal 30cm --rib-spacing 50cm", {"--rib-spacing 50cm", "needs --length"}},
      {"--dish --width 1m --focal 30cm --ribs 4", {"--ribs 4", "for a trough"}},
      {"--width 1m --focal 30cm --length 2m --ribs 4 --rib-spacing 1m", {"--ribs 4", "not both"}},
      {"--width 1m --focal 30cm --length 2m --ribs 1", {"--ribs 1", "at least 2"}},
      {"--width 1m --focal 30cm --length 2m --ribs 10001", {"--ribs 10001", "at most 10000"}},
      {"--width 1m --focal 30cm --length 2m --rib-spacing 0", {"--rib-spacing 0", "more than zero"}},
      {"--width 1m --focal 30cm --length 2m --rib-spacing 0.1mm", {"--rib-spacing 0.1mm", "more than 10000 ribs"}},
      {"--width 1m --focal 30cm --stock 2440mm", {"--stock 2440mm", "not a size"}},
      {"--width 1m --focal 30cm --stock 0x1220mm", {"--stock 0x1220mm", "more than zero"}},
      {"--width 1m --focal 30cm --stock 2440,5x1220mm", {"--stock 2440,5x1220mm", "decimal comma", "2440.5x1220mm"}},
      {"--width 1,2m --focal 30cm", {"--width 1,2m", "decimal comma", "(1.2m)"}},
      {"--width 1m --rim-angle 90,5", {"--rim-angle 90,5", "decimal comma"}},
      {"--width 1m --focal 30cm --pdf - --paper 8,5x11in", {"--paper 8,5x11in", "decimal comma", "(8.5x11in)"}},
  };
  for (const Refusal& c : cases) {
    // A new folder for each case, so that the emptiness check at the end speaks of this case
    // alone.
    session::Scratch scratch;
    std::vector<std::string> args = words(c.args);
    // The bare name stands for a path in the scratch folder. Left as it is, a table written by
    // mistake would land in the working directory, where the emptiness check does not look.
    for (std::string& arg : args) {
      if (arg == "points.csv") arg = (scratch / "points.csv").string();
    }
    // Cases that do not mention --csv are given a table to write, so that a refusal coming too
    // late would leave a file behind. It goes in front because some cases depend on how they end:
    // after a closing "--width" with no value, an added word could be taken as that value.
    if (std::string(c.args).find("--csv") == std::string::npos) {
      args.insert(args.begin(), {"--csv", (scratch / "points.csv").string()});
    }
    const session::Outcome outcome = design(args);
    SCOPED_TRACE(c.args);
    EXPECT_TRUE(outcome.exited) << session::describe(outcome);
    EXPECT_EQ(outcome.status, 2) << session::describe(outcome);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(oneLine(outcome.err)) << outcome.err;
    // The parts are looked for one by one anywhere in the message, so their order in the table
    // does not matter.
    for (const char* part : c.message_parts) EXPECT_NE(outcome.err.find(part), std::string::npos) << outcome.err;
    // Looks at the folder rather than at points.csv, so a temporary left under another name fails
    // as well.
    EXPECT_TRUE(fs::is_empty(scratch.dir())) << "something was written";
  }
}

// The value begins with a dash like an option does. The message has to object to the amount and
// quote it as typed, which shows that -3 was taken as the value of --focal.
TEST(DesignCommand, NegativeLengthIsReadAsAValueNotAnOption) {
  const session::Outcome outcome = design({"--focal", "-3", "--width", "1m"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--focal -3: must be more than zero"), std::string::npos) << outcome.err;
}

// A design of bare numbers far from any builder's size is warned of on
// standard error, and still runs; a unit written anywhere in it is taken as
// meant.
TEST(DesignCommand, BareNumbersOutOfRangeAreWarnedOfAndStillRun) {
  // The warning changes nothing in the design: the report still shows 1.20 mm. Standard error is
  // compared whole, so a second line would fail too.
  const session::Outcome warned = design({"--width", "1.2", "--rim-angle", "90"});
  EXPECT_EQ(warned.status, 0) << session::describe(warned);
  EXPECT_EQ(warned.err, "velquarin design: --width 1.2 read as mm; write 1.2m for metres\n");
  EXPECT_NE(warned.out.find("Aperture width                        1.20 mm"), std::string::npos) << warned.out;
  // Both lengths are bare and equally small, yet a single line is expected, naming --focal.
  const session::Outcome json = design({"--focal", "0.3", "--depth", "0.3", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "velquarin design: --focal 0.3 read as mm; write 0.3m for metres\n");
  // Four ways to stay quiet: a unit on the width itself, a unit on the other length only, a bare
  // number of a likely size, and --unit, which makes 1.2 mean metres.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--width", "1.2m", "--rim-angle", "90"},
           {"--width", "1.2", "--focal", "300mm"},
           {"--width", "1200", "--rim-angle", "90"},
           {"--width", "1.2", "--rim-angle", "90", "--unit", "m"}}) {
    const session::Outcome quiet = design(args);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "") << args[1];
  }
}

TEST(DesignCommand, HelpListsEveryOptionWithItsUnitAndDefault) {
  const session::Outcome outcome = design({"--help"});
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  for (const char* option :
       {"--trough", "--dish", "--unit", "--width", "--focal", "--depth", "--rim-angle", "--f-ratio", "--length",
        "--error", "--petals", "--json", "--csv", "--step", "--pdf", "--paper", "--margin", "--overlap", "--half",
        "--max-sheets", "--print", "--thickness", "--rib-depth", "--svg", "--dxf", "--kerf", "--pattern", "--hole",
        "--ribs", "--rib-spacing", "--stock"}) {
    // The two spaces in front look for the option at the start of its help entry, not in the
    // middle of a sentence, and the space behind keeps a longer name with the same beginning from
    // counting.
    EXPECT_NE(outcome.out.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  // "default 10 mm" is looked for twice with different endings. The closing bracket in the second
  // keeps it from being met by the text that goes on with "or 1/2 in", so both wordings must be
  // present.
  for (const char* text : {"(default mm)", "degrees", "milliradians, default 0", "default 10 mm, or 1/2 in",
                           "default 10 mm)", "default 500", "mm, cm, m, in or ft", "47-1/2in"}) {
    EXPECT_NE(outcome.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(outcome.err, "");
}

// The report, the JSON and a point table on standard output, into a full
// device or a closed pipe: one line and status 1, never a signal.
TEST(DesignCommand, FailedWritesToStandardOutputGiveOneLineAndStatusOne) {
  const std::vector<std::vector<std::string>> runs = {
      {"--width", "1m", "--focal", "30cm"},
      {"--width", "1m", "--focal", "30cm", "--json"},
      {"--width", "1m", "--focal", "30cm", "--csv", "-"},
      {"--help"},
  };
  for (const auto& args : runs) {
    for (session::Output output : {session::Output::DevFull, session::Output::ClosedPipe}) {
      const session::Outcome outcome = design(args, output);
      // The last word is enough to tell the runs apart: 30cm, --json, - or --help.
      SCOPED_TRACE(args.back());
      // Writing to a pipe with no reader raises SIGPIPE, which by default kills the process. This
      // check separates such a death from an ordinary exit, and only after an exit does the status
      // mean anything.
      EXPECT_TRUE(outcome.exited) << session::describe(outcome);
      EXPECT_EQ(outcome.status, 1) << session::describe(outcome);
      EXPECT_TRUE(oneLine(outcome.err)) << outcome.err;
      EXPECT_NE(outcome.err.find("cannot write standard output"), std::string::npos) << outcome.err;
    }
  }
}

// At 1 mm steps a 3 m trough has 1,501 rows, from 0 to the rim at 1500 mm. The shortest possible
// row, "0,0" and its line end, takes 4 bytes, so the table is over 6,000 bytes and cannot fit in
// the 4096 allowed.
TEST(DesignCommand, APointTableThatCannotBeWrittenLeavesNothingUnderItsName) {
  session::Scratch scratch;
  const std::string name = (scratch / "points.csv").string();
  // A file-size limit below the table's size: the write fails partway.
  const session::Outcome limited =
      design({"--width", "3m", "--focal", "1m", "--step", "1mm", "--csv", name}, session::Output::Pipe, 4096);
  // Growing a file past its size limit raises SIGXFSZ, which by default ends the process. The
  // program must get an error from the write instead, and exit by itself.
  EXPECT_TRUE(limited.exited) << session::describe(limited);
  EXPECT_EQ(limited.status, 1) << session::describe(limited);
  EXPECT_TRUE(oneLine(limited.err)) << limited.err;
  EXPECT_NE(limited.err.find(name), std::string::npos) << limited.err;
  EXPECT_EQ(limited.out, "") << "the report is not printed after a failed write";
  EXPECT_TRUE(fs::is_empty(scratch.dir()));

  // The folder "no" is never made, so the file cannot be opened. The options themselves are good,
  // hence status 1 and not the 2 of a refusal. Only the end of the path is compared, as the
  // scratch folder's own path is not fixed.
  const session::Outcome missing = design({"--width", "3m", "--focal", "1m", "--csv", (scratch / "no" / "p.csv").string()});
  EXPECT_EQ(missing.status, 1) << session::describe(missing);
  EXPECT_NE(missing.err.find("no/p.csv: No such file or directory"), std::string::npos) << missing.err;
}

// The template is drawn into its temporary as it goes: a limit that the first
// 64 KiB piece of the 80 KB PDF passes and the next does not fails the write
// partway, and nothing is left, neither the PDF nor the SVG beside it.
TEST(DesignCommand, ATemplateThatCannotBeWrittenWholeLeavesNothing) {
  session::Scratch scratch;
  const std::string pdf = (scratch / "template.pdf").string();
  const std::string svg = (scratch / "cut.svg").string();
  const std::vector<std::string> args = {"--width", "3m", "--rim-angle", "90", "--paper", "a4", "--pdf", pdf,
                                         "--svg", svg};
  // A first run without a limit shows that these options work and how large the PDF is, so the
  // failure of the second run can only come from the limit.
  const session::Outcome whole = design(args);
  ASSERT_EQ(whole.status, 0) << session::describe(whole);
  const auto pdf_bytes = fs::file_size(pdf);
  // The limit of 70,000 lies 4,464 bytes above the first 65,536-byte piece. Should the PDF ever
  // shrink to 70,000 bytes or less, the second run would no longer fail partway, and this stops
  // the test with that reason.
  ASSERT_GT(pdf_bytes, 70'000u);
  // Both files of the first run must go before the second, or the emptiness check at the end would
  // find them and say nothing about the limited run.
  fs::remove(pdf);
  fs::remove(svg);
  const session::Outcome limited = design(args, session::Output::Pipe, 70'000);
  EXPECT_EQ(limited.status, 1) << session::describe(limited);
  EXPECT_TRUE(oneLine(limited.err)) << limited.err;
  EXPECT_NE(limited.err.find(pdf), std::string::npos) << limited.err;
  EXPECT_EQ(limited.out, "");
  EXPECT_TRUE(fs::is_empty(scratch.dir()));
}

// With the bare 300 read as millimetres, y is x²/1200: 100 gives 8.3333 and 600 gives 300. The rim
// at 600 mm is itself a whole number of steps and must appear once. The file is compared whole,
// its last line end included.
TEST(DesignCommand, PointTableFileBesideTheReport) {
  session::Scratch scratch;
  const std::string name = (scratch / "points.csv").string();
  const session::Outcome outcome = design({"--width", "1.2m", "--focal", "300", "--step", "100", "--csv", name});
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  EXPECT_NE(outcome.out.find("Parabolic trough"), std::string::npos);
  EXPECT_EQ(session::readFile(name),
            "x_mm,y_mm\n0,0\n100,8.3333\n200,33.3333\n300,75\n400,133.3333\n500,208.3333\n600,300\n");
}

}  // namespace

namespace velquarin::design {
namespace {

// The lengths are in millimetres whatever the unit, which only decides how the table is written.
// The row count takes in both the vertex and the rim.
struct TableCase {
  double focal_mm;
  double half_width_mm;
  double step_mm;
  Unit unit;
  const char* header;
  std::size_t rows;  // after the header
};

// Each row read back as a spreadsheet reads it: x steps from 0 below the rim,
// then the rim, and y on the curve to well within 0.001 mm.
TEST(DesignPointTable, RowsFromTheVertexToTheRimInEachUnit) {
  // The counts are the steps that start below the rim, plus the rim. 600 by 10 gives 0 to 590, 60
  // rows, and the rim makes 61; 605 adds a row at 600, so 62. A half width of 5 is shorter than
  // one step and leaves only the vertex and the rim.
  const TableCase cases[] = {
      {300.0, 600.0, 10.0, Unit::Millimetre, "x_mm,y_mm", 61},
      {300.0, 605.0, 10.0, Unit::Millimetre, "x_mm,y_mm", 62},
      {300.0, 5.0, 10.0, Unit::Millimetre, "x_mm,y_mm", 2},
      {250.0, 500.0, 10.0, Unit::Centimetre, "x_cm,y_cm", 51},
      {1000.0, 1500.0, 100.0, Unit::Metre, "x_m,y_m", 16},
      {508.0, 603.25, 12.7, Unit::Inch, "x_in,y_in", 49},
      {1219.2, 1219.2, 12.7, Unit::Foot, "x_ft,y_ft", 97},
      {300.0, 600.0, 0.7, Unit::Millimetre, "x_mm,y_mm", 859},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.header);
    const Parabola parabola{c.focal_mm, c.half_width_mm};
    Result<std::string> table = pointTableCsv(parabola, c.step_mm, c.unit);
    ASSERT_TRUE(table) << table.error();
    std::istringstream in(*table);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, c.header);
    std::vector<std::pair<double, double>> rows;
    while (std::getline(in, line)) {
      // The permitted characters leave out the minus sign, the "e" of an exponent and a carriage
      // return, so a line holding one of these stops the test.
      ASSERT_EQ(line.find_first_not_of("0123456789.,"), std::string::npos) << "plain decimals: " << line;
      ASSERT_NE(line.find(','), std::string::npos);
      // Values are turned back into millimetres here, so that the tolerances below mean the same
      // length in each unit.
      rows.emplace_back(std::stod(line.substr(0, line.find(','))) * mmPerUnit(c.unit),
                        std::stod(line.substr(line.find(',') + 1)) * mmPerUnit(c.unit));
    }
    ASSERT_EQ(rows.size(), c.rows);
    // The last row is left out because the rim need not fall on a step. Those before it must lie
    // strictly below the rim, which catches a rim written twice when it is a whole number of
    // steps.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      EXPECT_NEAR(rows[i].first, static_cast<double>(i) * c.step_mm, 0.0005);
      EXPECT_LT(rows[i].first, c.half_width_mm);
    }
    EXPECT_NEAR(rows.back().first, c.half_width_mm, 0.0005);
    for (const auto& [x_mm, y_mm] : rows) {
      // The second term lets an error of 0.0005 mm in x pass through the slope x/(2F). At x = 600
      // and F = 300 the slope is 1, so y may be off by 0.001 mm in all.
      EXPECT_NEAR(y_mm, x_mm * x_mm / (4.0 * c.focal_mm), 0.0005 + x_mm / (2.0 * c.focal_mm) * 0.0005);
    }
  }
}

// Every number is x, or y = x²/(4F), in the unit, rounded half away from 0
// to its places (4 for mm, 5 for cm, 6 for in, 7 for m and ft) and written
// with its trailing zeros and a bare point dropped: here made again from the
// rounded whole number of the last place, digit by digit, for every row.
// The steps give every count of places, and the wide trough whole parts of
// five digits and more.
TEST(DesignPointTable, EveryNumberIsTheValueRoundedToItsPlaces) {
  struct Case {
    double focal_mm;
    double half_width_mm;
    double step_mm;
    Unit unit;
    int places;
  };
  // The third case has the largest numbers in millimetres: at its rim, y is 30000²/(4 × 1500) =
  // 150,000.
  const Case cases[] = {
      {300.0, 600.0, 0.0537, Unit::Millimetre, 4}, {5000.0, 9990.0, 0.731, Unit::Millimetre, 4},
      {1500.0, 30000.0, 2.9, Unit::Millimetre, 4}, {250.0, 500.0, 0.0413, Unit::Centimetre, 5},
      {508.0, 603.25, 0.0409, Unit::Inch, 6},      {1000.0, 1500.0, 0.0571, Unit::Metre, 7},
      {1219.2, 1219.2, 0.0427, Unit::Foot, 7},     {2000.0, 90000.0, 7.0, Unit::Foot, 7},
  };
  // Rounds once to a whole number and then works on digits only. With 4 places 8.33333 becomes
  // 83333, split into 8 and 3333; 75 becomes 750000, whose fraction is all zeros and vanishes with
  // its point. Meant for values of 0 or more, as x and y are here.
  auto written = [](double value, int places) {
    const long long units = std::llround(value * std::pow(10.0, places));
    std::string fraction = std::to_string(units % static_cast<long long>(std::llround(std::pow(10.0, places))));
    // The remainder has lost its leading zeros: 0.0003 leaves just "3", which has to become "0003"
    // before trailing zeros are dropped, or it would read as 0.3.
    fraction.insert(0, static_cast<std::size_t>(places) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string whole = std::to_string(units / std::llround(std::pow(10.0, places)));
    return fraction.empty() ? whole : whole + "." + fraction;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(unitName(c.unit));
    const Parabola parabola{c.focal_mm, c.half_width_mm};
    Result<std::string> table = pointTableCsv(parabola, c.step_mm, c.unit);
    ASSERT_TRUE(table) << table.error();
    std::istringstream in(*table);
    std::string line;
    std::getline(in, line);
    std::size_t rows = 0;
    while (std::getline(in, line)) {
      // Once the last line has been read nothing follows it, and that marks the rim row, whose x
      // is the half width itself and not a multiple of the step.
      const double x_mm = in.peek() == EOF ? c.half_width_mm : static_cast<double>(rows) * c.step_mm;
      // The height is worked out from the unrounded x in millimetres and converted afterwards.
      // Starting from the printed x would carry its rounding into y and could change the last
      // digit.
      const std::string want = written(toUnit(x_mm, c.unit), c.places) + "," +
                               written(toUnit(heightAtMm(parabola, x_mm), c.unit), c.places);
      // Stops at the first wrong row, since one mistake in rounding could otherwise report
      // thousands.
      ASSERT_EQ(line, want) << "row " << rows;
      ++rows;
    }
    // Guards against a table cut short, whose few rows might all agree.
    EXPECT_GT(rows, 2000u);
  }
}

// With a reflector thickness T the cut line's point on each row's normal
// stands beside the mirror's: T from it, away from the focus, to within the
// table's 0.0001 mm digits (and below the vertex, a minus sign).
TEST(DesignPointTable, TheCutLineBesideTheMirrorWithAThickness) {
  struct Case {
    double focal_mm;
    double half_width_mm;
    double thickness_mm;
    Unit unit;
    const char* header;
  };
  const Case cases[] = {
      {300.0, 600.0, 0.5, Unit::Millimetre, "x_mm,y_mm,cut_x_mm,cut_y_mm"},
      {250.0, 1250.0, 1.0, Unit::Metre, "x_m,y_m,cut_x_m,cut_y_m"},
      {508.0, 603.25, 3.175, Unit::Inch, "x_in,y_in,cut_x_in,cut_y_in"},
      {300.0, 600.0, 0.00004, Unit::Millimetre, "x_mm,y_mm,cut_x_mm,cut_y_mm"},  // rounds to the mirror: no "-0"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const Parabola parabola{c.focal_mm, c.half_width_mm};
    Result<std::string> table = pointTableCsv(parabola, 10.0, c.unit, c.thickness_mm);
    ASSERT_TRUE(table) << table.error();
    std::istringstream in(*table);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, c.header);
    // At the vertex the normal points straight down, so the cut point is (0, -T). A 0.5 mm sheet
    // starts "0,0,0,-0" and goes on with ".5", while 0.00004 mm rounds to nothing and must give a
    // plain 0 with the line end right after it. Both expected texts are 8 characters long.
    EXPECT_EQ(table->substr(table->find('\n') + 1, 8), c.thickness_mm < 0.0001 ? "0,0,0,0\n" : "0,0,0,-0");
    int rows = 0;
    // Starts below any real x, so a table without rows cannot pass the rim check after the loop.
    double last_x_mm = -1.0;
    // Half the last digit comes to 0.00005 mm for millimetres and metres and about 0.0000127 mm
    // for inches. The choice below covers only the units in the cases above; a case in another
    // unit needs its own number of places there.
    const double unit_mm = mmPerUnit(c.unit);
    // The table's own rounding, half its last digit, in millimetres.
    const double digit_mm = (c.unit == Unit::Metre ? 0.5e-7 : c.unit == Unit::Inch ? 0.5e-6 : 0.5e-4) * unit_mm;
    while (std::getline(in, line)) {
      ASSERT_EQ(line.find_first_not_of("0123456789.,-"), std::string::npos) << line;
      double v[4];
      // Stops unless all four numbers were read, because the array has no starting values.
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]), 4) << line;
      const double x = v[0] * unit_mm;
      last_x_mm = x;
      // With F = 300 and x = 600 the slope is 1 and the root √2, so a 0.5 mm sheet moves the point
      // by 0.3536 each way, from (600, 300) to (600.3536, 299.6464).
      const double u = x / (2.0 * c.focal_mm);  // the slope; the normal away from the focus is (u, -1)/√(1+u²)
      const double root = std::sqrt(1.0 + u * u);
      // Twice the half digit, because both the x read back from the table and the cut value itself
      // have been rounded.
      EXPECT_NEAR(v[2] * unit_mm, x + c.thickness_mm * u / root, 2 * digit_mm) << line;
      EXPECT_NEAR(v[3] * unit_mm, x * x / (4.0 * c.focal_mm) - c.thickness_mm / root, 2 * digit_mm) << line;
      ++rows;
    }
    // A half width of 600 gives 60 steps and the rim, 61 rows; 603.25 gives 61 and the rim, 62.
    // The 1e-9 keeps a quotient a hair above a whole number from counting as one more step.
    EXPECT_EQ(rows, static_cast<int>(std::ceil(c.half_width_mm / 10.0 - 1e-9)) + 1);
    EXPECT_NEAR(last_x_mm, c.half_width_mm, digit_mm);
  }
}

}  // namespace
}  // namespace velquarin::design
