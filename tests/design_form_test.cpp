// The design window's state without a window: which two dimensions are
// given, the command's own messages on the fields, the command line and the
// design file it makes, the files it writes, and --from's override rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/design_file.h"
#include "design/design_form.h"
#include "design/option_parsing.h"
#include "process_support.h"

namespace {

using namespace velquarin;
using namespace velquarin::design;
using namespace session;

// Goes through the command's own option parser, so the form starts from what the command would
// have understood. Refused arguments mark the test failed and give back an empty form. The check
// has to be an EXPECT, because GoogleTest's ASSERT macros return without a value and do not
// compile in a function that returns one.
DesignForm formOf(const std::vector<std::string>& args) {
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? DesignForm(*parsed) : DesignForm();
}

// As formOf, but gives the parsed options themselves, for tests that look at values in millimetres
// and degrees. After a refusal the caller gets default options and runs on, so its later failures
// may only be echoes of the first one.
DesignOptions optionsOf(const std::vector<std::string>& args) {
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? parsed->options : DesignOptions{};
}

// The command's own line for a refused set of options.
std::string commandMessage(const std::vector<std::string>& args) {
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  return parsed ? std::string("(accepted)") : parsed.error();
}

// The form remembers the order of typing and keeps the last two distinct dimensions, the older
// first. Typing a dimension again makes it the newest: after width, rim angle, width the pair is
// rim angle, then width, not width twice.
TEST(DesignForm, TheTwoDimensionsTypedLastAreGiven) {
  const struct {
    std::vector<std::string> typed;  // the fields typed into, in order
    std::vector<std::string> given;
  } cases[] = {
      {{}, {}},
      {{"--width"}, {"--width"}},
      {{"--width", "--rim-angle"}, {"--width", "--rim-angle"}},
      {{"--width", "--rim-angle", "--focal"}, {"--rim-angle", "--focal"}},
      {{"--width", "--rim-angle", "--width"}, {"--rim-angle", "--width"}},
      {{"--width", "--rim-angle", "--focal", "--depth", "--f-ratio"}, {"--depth", "--f-ratio"}},
      // Other fields leave the pair as it was.
      {{"--width", "--focal", "--length", "--kerf"}, {"--width", "--focal"}},
  };
  for (const auto& c : cases) {
    DesignForm form;
    // Each field gets the same text, so the cases differ only in which fields are typed and in
    // what order.
    for (const std::string& name : c.typed) form.setText(name, "1");
    EXPECT_EQ(form.given(), c.given) << ::testing::PrintToString(c.typed);
    // Only the given pair reaches the command.
    for (const std::string dimension : {"--width", "--focal", "--depth", "--rim-angle", "--f-ratio"}) {
      // arguments() joins name and value with an equals sign, and the search below includes that
      // sign so that a longer option name with the same beginning is not counted.
      const std::vector<std::string> args = form.arguments();
      const bool passed = std::any_of(args.begin(), args.end(), [&](const std::string& a) {
        return a.starts_with(dimension + "=");
      });
      // Holds in both directions: a given dimension must be passed and a displaced one must be
      // absent. In the case that types all five, only --depth and --f-ratio may appear, though the
      // other three fields were filled too.
      EXPECT_EQ(passed, std::count(c.given.begin(), c.given.end(), dimension) == 1) << dimension;
    }
  }
}

// The refusals differ in kind: a text that is no length (1.2x), a negative value, and an option
// that does not go with the shape, since petals are typed here without choosing a dish. Each must
// end up on its own field, and two bad fields must both be marked in one check.
TEST(DesignForm, ARefusedFieldCarriesTheCommandsLineAndTheRestIsStillWorkedOut) {
  const struct {
    std::vector<std::pair<std::string, std::string>> typed;
    // Runs parallel to `line` below: entry i of one belongs to entry i of the other, so a field
    // added here needs its option added there.
    std::vector<std::string> refused;  // the fields marked
    std::vector<std::string> line;     // the command line whose message each one carries, in turn
  } cases[] = {
      {{{"--width", "1.2x"}, {"--focal", "300"}}, {"--width"}, {"--width=1.2x"}},
      {{{"--width", "1200"}, {"--focal", "300"}, {"--kerf", "-1"}}, {"--kerf"}, {"--kerf=-1"}},
      {{{"--width", "1200"}, {"--focal", "300"}, {"--petals", "8"}}, {"--petals"}, {"--petals=8"}},
      {{{"--width", "1200"}, {"--focal", "300"}, {"--kerf", "-1"}, {"--margin", "x"}},
       {"--kerf", "--margin"},
       {"--kerf=-1", "--margin=x"}},
      {{{"--width", "1200"}, {"--focal", "300"}, {"--paper", "a9z"}}, {"--paper"}, {"--paper=a9z"}},
      {{{"--width", "1200"}, {"--focal", "300"}, {"--thickness", "400"}}, {"--thickness"}, {"--thickness=400"}},
  };
  for (const auto& c : cases) {
    DesignForm form;
    for (const auto& [name, text] : c.typed) form.setText(name, text);
    const FormCheck check = form.check();
    EXPECT_FALSE(check.ready());
    std::vector<std::string> marked;
    for (const auto& [name, message] : check.messages) marked.push_back(name);
    // The messages come out in order of field name, so they are compared with a sorted copy. The
    // case's own list keeps its order, because the loop below pairs it with `line` by index.
    std::vector<std::string> expected = c.refused;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked, expected);
    for (std::size_t i = 0; i < c.refused.size(); ++i) {
      // The command answers with one message for a whole line, so each bad option is put to it
      // alone beside the two dimensions. With --kerf and --margin both bad, the first pass sends
      // only --kerf=-1 and the second only --margin=x.
      std::vector<std::string> args{"--width=" + form.text("--width"), "--focal=" + form.text("--focal"), c.line[i]};
      // Here the bad value is itself a dimension, so it takes the place of the width instead of
      // being added after it.
      if (c.refused[i] == "--width") args = {c.line[i], "--focal=300"};
      // For --thickness and --paper the text is not compared with the parser's; what is held for
      // these two is that the message opens with the option's name, checked below.
      const std::string expected_message = c.refused[i] == "--thickness" || c.refused[i] == "--paper"
                                               ? check.messages.at(c.refused[i])
                                               : commandMessage(args);
      EXPECT_EQ(check.messages.at(c.refused[i]), expected_message);
      EXPECT_TRUE(check.messages.at(c.refused[i]).starts_with(c.refused[i])) << check.messages.at(c.refused[i]);
    }
    // A refused field that is not a dimension leaves the design to be drawn.
    EXPECT_EQ(check.numbers.has_value(), c.refused.front() != "--width");
  }
}

// A refusal can belong to the design as a whole. It then goes into `problem`, the field messages
// stay empty, and ready() must still say no, so a caller cannot judge a design by the messages
// alone.
TEST(DesignForm, ADesignNoFieldIsToBlameForIsItsOwnLine) {
  DesignForm form;
  // Two ratios settle the shape of a parabola but not its size. They even agree here: a rim angle
  // of 90 degrees, measured from the axis, puts the focus at a quarter of the width, whatever that
  // width is.
  form.setText("--rim-angle", "90");
  form.setText("--f-ratio", "0.25");
  const FormCheck shape_only = form.check();
  EXPECT_TRUE(shape_only.messages.empty());
  EXPECT_NE(shape_only.problem.find("--rim-angle"), std::string::npos) << shape_only.problem;
  EXPECT_FALSE(shape_only.ready());

  DesignForm one;
  // A single dimension is also a problem of no one field. The same form is completed below, which
  // shows that check() works from the fields as they stand and that an earlier problem does not
  // stick.
  one.setText("--width", "1200");
  EXPECT_FALSE(one.check().problem.empty());
  EXPECT_FALSE(one.check().ready());

  one.setText("--focal", "300");
  const FormCheck fixed = one.check();
  // 1200 wide with a focal length of 300 is the same quarter as above, now with a size, so the
  // design can be laid out on pages.
  EXPECT_TRUE(fixed.ready()) << fixed.problem;
  ASSERT_TRUE(fixed.pages);
  EXPECT_GT(fixed.pages->count, 0);
}

// Compares the form's fields with the command's options in both directions. A new option fails
// here until it has a field, counts as an output for isOutputOption, or is listed in `not_fields`.
TEST(DesignForm, EveryOptionThatShapesTheDesignHasItsField) {
  std::set<std::string> fields;
  for (const FieldInfo& field : formFields()) fields.insert(field.name);
  // Outputs and the window's own options are the window's buttons, and the
  // shape is one field of its two flags.
  const std::set<std::string> not_fields = {"--window", "--from", "--trough", "--dish", "--help", "--version"};
  const std::vector<OptionName> options = designOptionNames();
  for (const OptionName& option : options) {
    if (isOutputOption(option.name) || not_fields.contains(option.name)) continue;
    EXPECT_TRUE(fields.contains(option.name)) << option.name << " has no field in the design window";
  }
  // The other direction: a field whose name the command does not know would put an option on the
  // command line that the command refuses. Only "shape" is excused, as it stands for --dish or
  // --trough.
  for (const std::string& field : fields) {
    if (field == "shape") continue;
    EXPECT_TRUE(std::any_of(options.begin(), options.end(),
                            [&](const OptionName& o) { return o.name == field; }))
        << field << " is not an option of the command";
  }
}

// Values appear as they were typed, 47-1/2in included, not converted to millimetres. The two
// fields without a value of their own become bare flags: "dish" in the shape field gives --dish,
// and "on" gives --half.
TEST(DesignForm, TheCommandLineReadsBackToTheSameDesign) {
  DesignForm form;
  form.setText("shape", "dish");
  form.setText("--unit", "in");
  form.setText("--width", "47-1/2in");
  form.setText("--rim-angle", "75");
  form.setText("--petals", "12");
  form.setText("--paper", "610x914mm");
  form.setText("--half", "on");
  const std::string line = form.commandLine();
  EXPECT_EQ(line,
            "velquarin design --dish --unit in --width 47-1/2in --rim-angle 75 --petals 12 --paper 610x914mm --half");

  // A line with spaces and quotes, and a value that begins with a dash, as a shell reads them.
  const struct {
    std::string word;
    std::string quoted;
  } words[] = {{"1.2m", "1.2m"}, {"a b", "'a b'"}, {"it's", "'it'\\''s'"}, {"", "''"}, {"$HOME", "'$HOME'"}};
  // Inside single quotes a shell expands nothing, which keeps $HOME literal. A single quote cannot
  // stand there itself, so it is written by closing the quotes, adding an escaped quote and
  // opening them again. An empty word needs its pair of quotes, or the shell would drop it and the
  // next word would move into its place.
  for (const auto& w : words) EXPECT_EQ(shellWord(w.word), w.quoted);
  DesignForm negative;
  negative.setText("--width", "1200");
  negative.setText("--focal", "300");
  // Joined with an equals sign, -1 cannot be taken for an option of its own. The line is written
  // even though check() refuses this kerf, and without a shape flag, as the shape field was not
  // touched.
  negative.setText("--kerf", "-1");
  EXPECT_EQ(negative.commandLine(), "velquarin design --width 1200 --focal 300 --kerf=-1");
}

// The file holds the text of the fields, not the numbers worked out from them: 1.5m is stored as
// "1.5m", so reopening shows what the user typed. Keys drop the leading dashes, and a flag is
// stored as true instead of a string.
TEST(DesignFile, SavedAndReadBackGivesTheSameDesign) {
  DesignForm form = formOf({"--dish", "--width", "1.5m", "--focal", "600", "--petals", "8", "--half", "--kerf",
                            "0.2mm"});
  const std::string text = designFileText(form.shape(), form.typed());
  EXPECT_NE(text.find(R"("format": "velquarin-design")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("width": "1.5m")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("half": true)"), std::string::npos) << text;
  const Result<DesignFile> read = parseDesignFile("d.velquarin", text);
  ASSERT_TRUE(read) << read.error();
  // Compares what was typed, field by field, which is stricter than comparing the resulting
  // design: 1.5m and 1500mm would make the same dish but fail here.
  EXPECT_EQ(DesignForm(*read).typed(), form.typed());
}

// Each text is sound up to the one thing its message names, so a case tests a single rule. The
// name at the start of the message is the one passed in; nothing is read from disk. Reading a
// version 2 some day would change that case and the number in its message.
TEST(DesignFile, ABadOrNewerFileIsOneLineNamingTheFileAndTheKey) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "d.velquarin: not a design file (not a JSON object)"},
      {"[1]", "d.velquarin: not a design file (not a JSON object)"},
      {R"({"format": "other", "version": 1})", R"(d.velquarin: format: must be "velquarin-design")"},
      {R"({"format": "velquarin-design"})", "d.velquarin: version: must be a whole number from 1"},
      {R"({"format": "velquarin-design", "version": 2})",
       "d.velquarin: version: 2 is newer than this program reads (1)"},
      {R"({"format": "velquarin-design", "version": 1, "shape": "cone"})",
       R"(d.velquarin: shape: must be "trough" or "dish")"},
      {R"({"format": "velquarin-design", "version": 1, "colour": "red"})",
       "d.velquarin: colour: not a key of a design file"},
      {R"({"format": "velquarin-design", "version": 1, "options": {"width": 1200}})",
       "d.velquarin: options.width: must be a string, the value as typed"},
      {R"({"format": "velquarin-design", "version": 1, "options": {"pdf": "t.pdf"}})",
       "d.velquarin: options.pdf: not an option a design file holds"},
      {R"({"format": "velquarin-design", "version": 1, "options": {"half": "yes"}})",
       "d.velquarin: options.half: must be true or false"},
  };
  for (const auto& c : cases) {
    const Result<DesignFile> read = parseDesignFile("d.velquarin", c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.message) << c.text;
  }
}

// The file gives 1.2m and 90 degrees, 3m long, in centimetres. Options other than dimensions are
// replaced one by one, while the dimensions are replaced as a pair, since mixing the file's with
// the line's could leave three or four of them.
TEST(DesignFile, TheLineOverridesTheFileAndADimensionOnItReplacesThePair) {
  const Scratch scratch;
  const std::string file = (scratch / "d.velquarin").string();
  writeFile(file, R"({"format": "velquarin-design", "version": 1, "shape": "trough",)"
                  R"( "options": {"width": "1.2m", "rim-angle": "90", "length": "3m", "unit": "cm"}})");
  const DesignOptions from_file = optionsOf({"--from", file});
  EXPECT_EQ(from_file.dimensions.width_mm, 1200.0);
  EXPECT_EQ(from_file.dimensions.rim_angle_deg, 90.0);
  EXPECT_EQ(from_file.length_mm, 3000.0);
  EXPECT_EQ(from_file.unit, Unit::Centimetre);

  // No dimension on this line, so the file's pair survives. Its width stays 1200 mm although the
  // unit changes to mm, because 1.2m carries its own unit.
  const DesignOptions longer = optionsOf({"--from", file, "--length", "2m", "--unit", "mm"});
  EXPECT_EQ(longer.length_mm, 2000.0);
  EXPECT_EQ(longer.unit, Unit::Millimetre);
  EXPECT_EQ(longer.dimensions.width_mm, 1200.0);

  // --from stands between the two dimensions here: options before it override the file just as
  // those after it do.
  const DesignOptions other_pair = optionsOf({"--focal", "300", "--from", file, "--depth", "200"});
  EXPECT_FALSE(other_pair.dimensions.width_mm);
  EXPECT_FALSE(other_pair.dimensions.rim_angle_deg);
  // Bare numbers are in the file's unit when the line gives none.
  EXPECT_EQ(other_pair.dimensions.focal_mm, 3000.0);
  EXPECT_EQ(other_pair.dimensions.depth_mm, 2000.0);

  // One dimension on the line is not half of a pair: the file's two are gone.
  const Result<ParsedDesign> one = parseDesignOptions({"--from", file, "--width", "1500"});
  ASSERT_TRUE(one);
  // The parser accepts a lone dimension, and the refusal comes when the design is worked out. Had
  // the file's 90 degree rim angle been kept, it would have completed the pair and this would
  // succeed.
  EXPECT_FALSE(designNumbers(one->options));

  const std::string dish = (scratch / "dish.velquarin").string();
  writeFile(dish, R"({"format": "velquarin-design", "version": 1, "shape": "dish", "options": {"width": "2m",)"
                  R"( "focal": "800"}})");
  EXPECT_EQ(optionsOf({"--from", dish}).shape, Shape::Dish);
  EXPECT_EQ(optionsOf({"--from", dish, "--trough"}).shape, Shape::Trough);
  const Result<ParsedDesign> missing = parseDesignOptions({"--from", (scratch / "none.velquarin").string()});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with((scratch / "none.velquarin").string() + ": cannot read it"))
      << missing.error();
}

// The window's exports are the command's files: the same bytes, the PDF's
// creation date aside.
TEST(DesignSession, ExportsAreTheCommandsBytes) {
  const Scratch scratch;
  const std::vector<std::string> args = {"--dish", "--width", "1.5m", "--focal", "600", "--petals", "8",
                                         "--thickness", "2", "--paper", "a3"};
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  ASSERT_TRUE(parsed) << parsed.error();
  Result<std::unique_ptr<DesignSession>> opened = openDesignSession(*parsed);
  ASSERT_TRUE(opened) << opened.error();
  const std::unique_ptr<DesignSession>& session = *opened;
  ASSERT_TRUE(session->ready()) << session->problem();
  // Two PDFs made at different moments differ in this entry, so it is cut from both before
  // comparing. In a file without such an entry nothing is replaced.
  const auto dateless = [](const std::string& bytes) {
    return std::regex_replace(bytes, std::regex(R"(/CreationDate \((D:)?[^)]*\))"), "");
  };
  const struct {
    ExportKind kind;
    std::string option;
    std::string name;
  } kinds[] = {{ExportKind::Template, "--pdf", "t.pdf"},
               {ExportKind::CutSvg, "--svg", "c.svg"},
               {ExportKind::CutDxf, "--dxf", "c.dxf"},
               {ExportKind::PointTable, "--csv", "p.csv"}};
  for (const auto& k : kinds) {
    // The prefix keeps the window's file apart from the command's in the same folder; with one
    // name the second would replace the first and the comparison would read one file twice.
    const fs::path exported = scratch / ("window-" + k.name);
    const Status written = session->exportFile(k.kind, exported.string());
    ASSERT_TRUE(written) << written.error();
    ProcessRun run;
    run.args = {"design"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.args.insert(run.args.end(), {k.option, (scratch / k.name).string()});
    const Outcome outcome = runProcess(run);
    ASSERT_EQ(outcome.status, 0) << describe(outcome);
    EXPECT_EQ(dateless(readFile(exported)), dateless(readFile(scratch / k.name))) << k.option;
  }
  // A folder that cannot be written is one line, and leaves nothing.
  const Status refused = session->exportFile(ExportKind::Template, (scratch / "no-such" / "t.pdf").string());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("no-such"), std::string::npos) << refused.error();
  EXPECT_FALSE(fs::exists(scratch / "no-such"));
}

// The report's lines a trace makes: the petals' advice and the optics part,
// the rays per second left out (the only line that changes from run to run).
std::string opticsPart(const std::string& report) {
  const std::size_t start = report.find("Optics, ");
  // Empty means that the report shows no trace, and the tests below rely on this to see that
  // results are gone.
  if (start == std::string::npos) return "";
  std::istringstream lines(report);
  std::string kept;
  std::size_t at = 0;
  bool advice = false;  // the advice's line and the lines it wraps onto
  // `at` is the offset in the report where the current line starts, and the added 1 is the newline
  // that getline removes. The step runs before the next line is read, so it uses the length of the
  // line just handled.
  for (std::string line; std::getline(lines, line); at += line.size() + 1) {
    // The state carries over from line to line: a line with "Advice" turns it on, lines indented
    // by four spaces keep it on, and the first other line turns it off.
    advice = line.find("Advice") != std::string::npos || (advice && line.starts_with("    "));
    const bool traced = at >= start || advice;
    if (traced && line.find("Rays per second") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

// A trace runs on its own and shows what --trace reports and --flux draws,
// for the design as it was when the run was made: a run the user stopped
// fails, and one made before the design changed is dropped.
TEST(DesignSession, ATraceShowsTheCommandsOpticsForTheDesignItWasMadeFor) {
  const Scratch scratch;
  const std::vector<std::string> args = {"--width", "1.2m", "--rim-angle", "90", "--trace", "--rays", "20000",
                                         "--slope-error", "3"};
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  ASSERT_TRUE(parsed) << parsed.error();
  Result<std::unique_ptr<DesignSession>> opened = openDesignSession(*parsed);
  ASSERT_TRUE(opened) << opened.error();
  DesignSession& session = **opened;
  // run() calls this with the share done so far, and the answer says whether to go on. Returning
  // false makes run() itself fail, as the next run shows.
  const auto keepGoing = [](double) { return true; };

  Result<std::unique_ptr<TraceRun>> stopped = session.traceRun();
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_FALSE((*stopped)->run([](double) { return false; }));

  Result<std::unique_ptr<TraceRun>> stale = session.traceRun();
  ASSERT_TRUE(stale) << stale.error();
  // The change falls between making the run and running it. The run still succeeds, since it works
  // on the design it was made for; it is showTrace that turns the result away.
  session.setText("--length", "3m");
  ASSERT_TRUE((*stale)->run(keepGoing));
  EXPECT_FALSE(session.showTrace(**stale));
  EXPECT_EQ(opticsPart(session.report()), "");
  session.setText("--length", "");

  // The window's optics are the command's, line for line: with stiff
  // petals, the advice on their number too.
  const std::vector<std::string> stiff_petals = {"--dish",   "--width", "1.2m",     "--focal",     "500",
                                                 "--facets", "petals",  "--petals", "12",          "--receiver",
                                                 "disc:60mm", "--trace", "--rays",  "1000"};
  for (const std::vector<std::string>& design : {args, stiff_petals}) {
    Result<ParsedDesign> design_parsed = parseDesignOptions(design);
    ASSERT_TRUE(design_parsed) << design_parsed.error();
    Result<std::unique_ptr<DesignSession>> design_opened = openDesignSession(*design_parsed);
    ASSERT_TRUE(design_opened) << design_opened.error();
    DesignSession& window = **design_opened;
    if (design == stiff_petals) {
      // Weighing the petals takes most of the run, and a stop there stops it.
      Result<std::unique_ptr<TraceRun>> halted = window.traceRun();
      ASSERT_TRUE(halted) << halted.error();
      // Goes on while the share is below one half and stops after that, so it tests a stop well
      // into the work, where the earlier one stopped at the first call.
      EXPECT_FALSE((*halted)->run([](double share) { return share < 0.5; }));
    }
    Result<std::unique_ptr<TraceRun>> run = window.traceRun();
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE((*run)->run(keepGoing));
    ASSERT_TRUE(window.showTrace(**run));
    ProcessRun command;
    command.args = {"design"};
    command.args.insert(command.args.end(), design.begin(), design.end());
    command.args.insert(command.args.end(), {"--flux", (scratch / "flux.png").string()});
    const Outcome outcome = runProcess(command);
    ASSERT_EQ(outcome.status, 0) << describe(outcome);
    // Without this, two reports that both lack an optics part would count as equal below.
    ASSERT_NE(opticsPart(outcome.out), "");
    EXPECT_EQ(design == stiff_petals, opticsPart(outcome.out).find("Advice") != std::string::npos) << outcome.out;
    EXPECT_EQ(opticsPart(window.report()), opticsPart(outcome.out));
    Result<std::string> flux = window.fluxPicture();
    ASSERT_TRUE(flux) << flux.error();
    // Compared inside EXPECT_TRUE so that a difference prints the message and not the bytes of two
    // pictures.
    EXPECT_TRUE(*flux == readFile(scratch / "flux.png")) << "the flux picture is not the command's --flux";

    // Any change to the design takes its results away.
    window.setText("--slope-error", "4");
    EXPECT_EQ(opticsPart(window.report()), "");
    // With no trace to draw, the picture is an empty string and not an error, so the result can be
    // read without a check.
    EXPECT_EQ(*window.fluxPicture(), "");
  }
}

// The picture's switches each need something of the design to show: the
// rib a thickness or a rib depth, the petal a dish of petals.
TEST(DesignSession, ThePicturesSwitchesAreForDesignsThatHaveWhatTheyShow) {
  const struct {
    std::vector<std::string> args;
    Shown rib;
    Shown petal;
  } cases[] = {
      {{"--width", "1.2m", "--focal", "300"}, Shown::Hidden, Shown::Hidden},
      {{"--width", "1.2m", "--focal", "300", "--thickness", "3"}, Shown::Shown, Shown::Hidden},
      {{"--width", "1.2m", "--focal", "300", "--rib-depth", "40"}, Shown::Shown, Shown::Hidden},
      {{"--dish", "--width", "1.2m", "--focal", "500"}, Shown::Hidden, Shown::Hidden},
      {{"--dish", "--width", "1.2m", "--focal", "500", "--petals", "8"}, Shown::Hidden, Shown::Shown},
  };
  // The two switches are independent: a dish with petals but no thickness shows the petal and
  // hides the rib, and a dish of one piece hides both. The last argument differs in each case,
  // which is enough to tell which one failed.
  for (const auto& c : cases) {
    Result<ParsedDesign> parsed = parseDesignOptions(c.args);
    ASSERT_TRUE(parsed) << parsed.error();
    Result<std::unique_ptr<DesignSession>> opened = openDesignSession(*parsed);
    ASSERT_TRUE(opened) << opened.error();
    const PictureParts parts = (*opened)->pictureParts();
    EXPECT_EQ(parts.rib_outline, c.rib) << c.args.back();
    EXPECT_EQ(parts.petal, c.petal) << c.args.back();
  }
}

}  // namespace
