/*
 * Turns the words of a `design` command line into a ParsedDesign: what to do, the typed options,
 * and the options as they were given. A Parser declares the options to CLI11, which stores their
 * text; takeDesignFile then fills in what the line left out from a --from file, and readOptions
 * converts the text into lengths, numbers and choices through an OptionReader. The order matters:
 * the file must be merged before anything is read, and the unit must be known before any length.
 * Errors travel back as Failure values whose message is a single sentence for the user, and
 * CLI11's exceptions are caught here. The same declarations also supply the help text and the list
 * of option names.
 */
#include "design/option_parsing.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <CLI/CLI.hpp>

#include "design/design_file.h"

namespace velquarin::design {

namespace {

constexpr const char* kLengthNote =
    "\nLengths are a number with a unit, mm, cm, m, in or ft (1.2m, 47.5in, 47-1/2in, 3/8in, \"1.2 m\",\n"
    "2inches, 8'); a bare number is in --unit. Angles are in degrees.";

// Every option as CLI11 hands it over: text, read into its type afterwards
// so that each message can name the option and the value as given.
struct RawOptions {
  // Both shapes are kept as separate flags so that giving the two together can be refused; neither
  // set means a trough.
  bool trough = false;
  bool dish = false;
  std::string unit;
  // CLI11 keeps a reference to each value in this map, so the container must not move its elements
  // as later options are added. A std::map guarantees that; a vector or a flat map would not.
  std::map<std::string, std::string> text;  // option name (with dashes) to its value
  bool json = false;
  bool half = false;
  std::string print;
  bool window = false;
  std::string from;
  bool trace = false;
};

// CLI11's layout with one blank line between groups rather than two.
class HelpFormatter : public CLI::Formatter {
 public:
  // Builds a group's text from CLI11's own make_option lines and drops the last line end, because
  // a second one there would bring back the double blank line.
  std::string make_group(std::string group, bool is_positional, std::vector<const CLI::Option*> opts) const override {
    // CLI11 puts a line end between groups itself.
    std::string text = "\n" + group + ":\n";
    for (const CLI::Option* option : opts) text += make_option(option, is_positional);
    if (text.ends_with('\n')) text.pop_back();
    return text;
  }
};

// The declared options together with the storage CLI11 writes to. The app holds references into
// `raw`, and `flags` holds pointers into it, so a Parser has to stay where it was built: create it
// as a local and pass it by reference.
struct Parser {
  std::unique_ptr<CLI::App> app = std::make_unique<CLI::App>(
      "Designs a parabolic trough or dish from any two of its dimensions and reports every number\n"
      "a builder needs; writes a point table, a full-size PDF template and cut files on request.",
      "velquarin design");
  RawOptions raw;
  // Holds the options made by addText and no others. Flags, --unit, --print and --from are absent,
  // which is why they are looked up in other ways and why takeDesignFile can use this map to
  // decide what a file may set.
  std::map<std::string, CLI::Option*> options;
  CLI::Option* print = nullptr;
  CLI::Option* from = nullptr;
  // Every option in the order of the usage.
  std::vector<OptionName> order;
  // Lets a design file switch a flag on, and typedOptions read its state, by name. --window is
  // added without addFlag, so it is not in here and a design file cannot set it.
  std::map<std::string, bool*> flags;  // each flag by name, to what it sets
  // The options a --from file gives that the line does not.
  std::set<std::string> from_file;

  // Creates the empty entry in raw.text and binds CLI11 to it, so value() finds a string even for
  // an option that was not given. The new entry in `order` is what makes typedOptions report the
  // option.
  void addText(const std::string& name, const std::string& value_name, const std::string& help) {
    options[name] = app->add_option(name, raw.text[name], help)->option_text(value_name);
    order.push_back({name, true});
  }
  // Returns the CLI11 option so that the caller can put it in a group; unlike the addText options,
  // a flag cannot be found again through `options`.
  CLI::Option* addFlag(const std::string& name, bool& flag, const std::string& help) {
    order.push_back({name, false});
    flags[name] = &flag;
    return app->add_flag(name, flag, help);
  }

  // Declares the options in the order of the usage, which is also the order typedOptions reports
  // them in. Each group loop has to follow the addText calls it names: options[name] for a name
  // not yet added would insert a null pointer and then use it.
  Parser() {
    app->set_help_flag("-h,--help", "Show this help and exit");
    // Unknown words are collected and named in order after parsing.
    app->allow_extras();
    app->set_version_flag("--version", designVersionText(), "Show the name and the version and exit");
    app->footer(kLengthNote);
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(30);
    app->formatter(formatter);

    const std::string shapes = "Shape and unit";
    addFlag("--trough", raw.trough, "A cylindrical trough; the curve is its rib (the default)")->group(shapes);
    addFlag("--dish", raw.dish, "A paraboloid dish; the curve is its profile")->group(shapes);

    app->add_option("--unit", raw.unit, "Unit of bare numbers and of everything printed: mm, cm, m, in or ft (default mm)")
        ->option_text("U")
        ->group(shapes);
    // Recorded by hand because --unit has its own field, raw.unit, and does not pass through
    // addText. For the same reason given() and value() cannot be used on it.
    order.push_back({"--unit", true});
    const std::string parabola = "The parabola (give exactly two)";
    addText("--width", "W", "Aperture width, rim to rim (length; no default)");
    addText("--focal", "F", "Focal length, vertex to focus (length; no default)");
    addText("--depth", "H", "Depth, vertex to the rim plane (length; no default)");
    addText("--rim-angle", "DEG", "Rim angle at the focus, between the axis and the rim (degrees, over 0 and under 180; no default)");
    addText("--f-ratio", "R", "Focal length over aperture width, F/W (a number over 0; no default)");
    for (const char* name : {"--width", "--focal", "--depth", "--rim-angle", "--f-ratio"}) options[name]->group(parabola);

    const std::string design = "The design";
    addText("--length", "L", "The trough's length, for its areas (length; default none: no areas)");
    addText("--error", "MRAD", "Optical error, a half-angle added to the sun's 4.65 mrad (milliradians, default 0)");
    addText("--petals", "N", "Dish only: made of N flat petals (gores), N at least 3 (default none)");
    addText("--facets", "KIND:SIZE", "The mirror as built: strip:W, flat strips of width W on a trough's ribs; tile:S, square flat tiles of side S on a dish; petals, a dish's --petals N stiff across (default none: the exact curve)");
    addText("--tile-gap", "G", "With tile:S, the least gap between tiles seen along the axis (length, 0 or more and under S, default 1 mm)");
    for (const char* name : {"--length", "--error", "--petals", "--facets", "--tile-gap"}) options[name]->group(design);

    const std::string report = "The report and the point table";
    addFlag("--json", raw.json, "The report as one JSON object (default: the text report)")->group(report);
    addText("--csv", "FILE", "The point table x,y from the vertex to the rim (- for standard output; default none)");
    addText("--step", "S", "Spacing of the point table (length; default 10 mm, or 1/2 in when --unit is in or ft)");
    for (const char* name : {"--csv", "--step"}) options[name]->group(report);

    const std::string tmpl = "The full-size template";
    addText("--pdf", "FILE", "The template at full size, tiled over sheets of paper (- for standard output; default none)");
    addText("--paper", "SIZE", "a4, a3, letter, legal, tabloid or WxH with units, e.g. 610x914mm (default the system's, else a4)");
    addText("--margin", "L", "Strip around each sheet a printer cannot reach (length, default 10 mm)");
    addText("--overlap", "L", "Strip printed on both neighbouring sheets, for lining them up (length, default 10 mm)");
    for (const char* name : {"--pdf", "--paper", "--margin", "--overlap"}) options[name]->group(tmpl);
    addFlag("--half", raw.half, "Draw one half of the curve, vertex to rim (default the whole, rim to rim)")->group(tmpl);
    addText("--max-sheets", "N", "Refuse a template needing more sheets than this (default 500)");
    options["--max-sheets"]->group(tmpl);
    // Takes no value or one, so a bare --print is valid and leaves raw.print empty. Whether it was
    // given must therefore be asked of count(), not of the text.
    print = app->add_option("--print", raw.print,
                            "Send the template to a CUPS printer at actual size: the default one, or cups:NAME (default: no printing)")
                ->option_text("[cups:NAME]")
                ->expected(0, 1)
                ->group(tmpl);
    order.push_back({"--print", true});

    const std::string cut = "The rib and the cut files";
    addText("--thickness", "T", "Reflector thickness: the rib's cut line sits T below the mirror (length, default none)");
    addText("--rib-depth", "D", "Make the rib a closed outline, D deep below the cut line (length, default none)");
    addText("--svg", "FILE", "The cut outline as SVG at full size (- for standard output; default none)");
    addText("--dxf", "FILE", "The cut outline as DXF at full size (- for standard output; default none)");
    addText("--kerf", "K", "Cutter width: the outline is moved out by K/2 (length, default 0)");
    addText("--pattern", "WHAT", "What the cut files hold: outline (the rib or curve, default) or petals (one petal, all of them on --stock)");
    addText("--hole", "D", "Dish: a round hole of diameter D at the centre; petals start at its edge (length, default none)");
    for (const char* name : {"--thickness", "--rib-depth", "--svg", "--dxf", "--kerf", "--pattern", "--hole"}) {
      options[name]->group(cut);
    }

    const std::string build = "The build list";
    addText("--ribs", "N", "Trough with --length: N ribs, one at each end and the rest evenly between (default none)");
    addText("--rib-spacing", "L", "Trough with --length: the fewest ribs spaced at most L apart (length, default none)");
    addText("--stock", "WxH", "The sheets parts are cut from, e.g. 2440x1220mm: the report says whether each fits (default none)");
    for (const char* name : {"--ribs", "--rib-spacing", "--stock"}) options[name]->group(build);

    const std::string optics = "Optics by ray tracing";
    addFlag("--trace", raw.trace, "Trace the design under the sun: intercept, shading, flux, power (default off)")
        ->group(optics);
    addText("--sun", "SHAPE", "pillbox[:MRAD] (half-angle, default 4.65), gaussian:MRAD (per axis) or buie:CSR (0 to 0.4)");
    addText("--tracking-error", "MRAD", "The sun off the axis, in a trough's cross-section (milliradians, default 0)");
    addText("--slope-error", "MRAD", "Gaussian error of the surface normal, per axis (milliradians, default 0)");
    addText("--specular-error", "MRAD", "Gaussian error of the reflected ray, per axis (milliradians, default 0)");
    addText("--reflectance", "R", "The mirror's reflectance, 0 to 1 (default 1)");
    addText("--receiver", "KIND:SIZE",
            "tube:D or flat:W (trough), disc:D or sphere:D (dish) (default the report's tube, disc or sphere)");
    addText("--receiver-shift", "L", "Moves the receiver along the axis, positive away from the vertex (length, or best: the plane catching most; default 0)");
    addText("--rays", "N", "Rays to trace, 1000 to 10000000000 (default 1000000)");
    addText("--seed", "S", "Seed of the random numbers; the same seed gives the same results (default 1)");
    addText("--threads", "N", "Threads to trace on (default every core)");
    addText("--flux-bins", "N", "Bins of the flux map: across a disc or strip (50), around a tube (72), a sphere's polar rows (36)");
    addText("--dni", "W/M2", "Direct normal irradiance, for the power and the flux (W/m2, default 1000)");
    addText("--flux", "FILE.png", "The flux on the receiver as a PNG picture (- for standard output; default none)");
    addText("--flux-csv", "FILE", "The flux map as CSV (- for standard output; default none)");
    for (const char* name : kTraceOptions) options[name]->group(optics);

    const std::string window = "The window";
    app->add_flag("--window", raw.window,
                  "Open the design in a window: the other options fill its fields (no output options)")
        ->group(window);
    // Left out of `order`, so typedOptions does not list the file itself, only the options taken
    // from it. designOptionNames adds the name separately.
    from = app->add_option("--from", raw.from,
                           "Start from a design saved as a .velquarin file; options given here override its own")
               ->option_text("FILE")
               ->group(window);
  }

  // Serves two purposes: it groups these options in the help, and it is the list readOptions goes
  // through to refuse them when --trace is missing. A new optics option has to be added here too,
  // or it would be ignored silently without --trace.
  static constexpr std::array<const char*, 14> kTraceOptions = {
      "--sun",     "--tracking-error", "--slope-error", "--specular-error", "--reflectance",
      "--receiver", "--receiver-shift", "--rays",        "--seed",           "--threads",
      "--flux-bins", "--dni",           "--flux",        "--flux-csv"};

  // Looks at the command line alone, where given() also counts what a design file supplied.
  // takeDesignFile needs this distinction to let the line win.
  bool onLine(const std::string& name) const { return app->count(name) > 0; }
  // Valid for addText options only: `at` throws for a flag, --unit, --print or --from.
  bool given(const std::string& name) const { return options.at(name)->count() > 0 || from_file.contains(name); }
  // Empty both for an option not given and for one given an empty text, so callers ask given()
  // first.
  const std::string& value(const std::string& name) const { return raw.text.at(name); }
};

// Puts the message together as "--width 0: must be more than zero". With an empty value the space
// before it goes too, giving "--width: ...".
Failure badValue(const std::string& name, const std::string& value, const std::string& why) {
  return Failure{name + (value.empty() ? "" : " " + value) + ": " + why};
}

// The signs a length may have. Neither choice admits a negative one, so --receiver-shift, which
// may be negative, is read without OptionReader::length.
enum class Allowed { Positive, ZeroOrMore };

// Reads the options given into their types, one at a time. The first one
// refused is kept (its message names it and its value), so the caller reads
// on and asks once at the end.
class OptionReader {
 public:
  // Takes the unit once, at construction, so it must be built after --unit has been read; every
  // bare length it reads afterwards is in that unit.
  OptionReader(const Parser& parser, Unit unit) : parser_(parser), unit_(unit) {}

  // A length, read with its unit and checked for sign.
  std::optional<double> length(const std::string& name, Allowed allowed) {
    // None stands for "not given" and for "refused" alike. Callers may fall back on a default in
    // both cases, because a refusal is remembered in failure_ and stops the run at the end of
    // readOptions.
    if (!parser_.given(name)) return std::nullopt;
    const std::string& text = parser_.value(name);
    Result<double> length_mm = parseLengthMm(text, unit_);
    if (!length_mm) return refuse(name, length_mm.error());
    // Written as a negated comparison so that a NaN, which compares false with everything, is
    // refused as well.
    if (allowed == Allowed::Positive && !(*length_mm > 0.0)) return refuse(name, "must be more than zero");
    if (allowed == Allowed::ZeroOrMore && *length_mm < 0.0) return refuse(name, "must not be negative");
    return *length_mm;
  }

  // A plain number (degrees, milliradians, a ratio); `what` names its kind in the message.
  std::optional<double> number(const std::string& name, const std::string& what) {
    if (!parser_.given(name)) return std::nullopt;
    Result<double> value = parseNumber(parser_.value(name));
    // `what` is glued straight onto the parser's message, so it brings its own leading space, as
    // in " (degrees)", or is empty for a plain ratio.
    if (!value) return refuse(name, value.error() + what);
    return *value;
  }

  // A whole number inside [least, most].
  std::optional<long long> count(const std::string& name, long long least, long long most) {
    // Both bounds are allowed values. The callers that narrow the result to int rely on `most` to
    // keep the cast in range.
    if (!parser_.given(name)) return std::nullopt;
    Result<long long> value = parseCount(parser_.value(name));
    if (!value) return refuse(name, value.error());
    if (*value < least) return refuse(name, "must be at least " + std::to_string(least));
    if (*value > most) return refuse(name, "must be at most " + std::to_string(most));
    return *value;
  }

  // A name returned from here is never empty: an empty one is kept as a failure and reads as not
  // given.
  std::optional<std::string> file(const std::string& name) {
    if (!parser_.given(name)) return std::nullopt;
    if (parser_.value(name).empty()) {
      keep(Failure{name + ": needs a file name"});
      return std::nullopt;
    }
    return parser_.value(name);
  }

  // Refuses the option `name` as given, and reads as not given.
  std::nullopt_t refuse(const std::string& name, const std::string& why) {
    return refuse(name, parser_.value(name), why);
  }
  // Returns std::nullopt_t rather than an optional of one type, so the same call can end a
  // function returning any optional, or be assigned to an option to clear it. The form with three
  // arguments is for --print, whose text is not in raw.text.
  std::nullopt_t refuse(const std::string& name, const std::string& value, const std::string& why) {
    keep(badValue(name, value, why));
    return std::nullopt;
  }

  // To be asked after the last read; until then a missing value may be a refused one.
  const std::optional<Failure>& failure() const { return failure_; }
  Unit unit() const { return unit_; }

 private:
  // Later failures are dropped, so the order of the reads in readOptions decides which message the
  // user sees: with both --width 0 and --depth 0, the width is named because it is read first.
  void keep(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
  }

  // A reference, not a copy: the parser must outlive the reader.
  const Parser& parser_;
  Unit unit_;
  std::optional<Failure> failure_;
};

// An angle in milliradians, zero or more and under 1000.
std::optional<double> errorMrad(OptionReader& read, const std::string& name) {
  const std::optional<double> value = read.number(name, " (milliradians)");
  if (!value) return std::nullopt;
  if (*value < 0.0) return read.refuse(name, "must not be negative");
  // The negated test also turns away a NaN, which would pass the check for negatives above.
  if (!(*value < 1000.0)) return read.refuse(name, "must be under 1000 milliradians");
  return value;
}

// The number after "kind:" in --sun's and --receiver's values.
std::optional<double> numberAfterColon(const std::string& text, std::size_t colon) {
  // A missing colon and an unreadable number both give none, so the caller words one message that
  // covers the two.
  if (colon == std::string::npos) return std::nullopt;
  Result<double> value = parseNumber(std::string_view(text).substr(colon + 1));
  if (!value) return std::nullopt;
  return *value;
}

// `--receiver KIND:SIZE`, for the shape.
std::optional<ReceiverChoice> readReceiver(const Parser& parser, OptionReader& read, Shape shape) {
  std::optional<ReceiverChoice> receiver;
  // Called from readTraceOptions and, for a faceted mirror without --trace, directly from
  // readOptions. None means either not given or refused; the reader's failure tells them apart.
  if (parser.given("--receiver")) {
    const std::string& text = parser.value("--receiver");
    const std::size_t colon = text.find(':');
    // Without a colon, `colon` is npos and the whole text becomes the kind. A plain "tube" thus
    // passes the checks of kind and shape and gets the message that asks for a size, "tube:30mm",
    // while "tube:30mm" splits into "tube" and "30mm".
    const std::string kind = text.substr(0, colon);
    const std::map<std::string, ReceiverKind> kinds = {{"tube", ReceiverKind::Tube},
                                                       {"flat", ReceiverKind::Flat},
                                                       {"disc", ReceiverKind::Disc},
                                                       {"sphere", ReceiverKind::Sphere}};
    const auto found = kinds.find(kind);
    if (found == kinds.end()) {
      read.refuse("--receiver", "use tube:D or flat:W for a trough, disc:D or sphere:D for a dish");
    } else if (const bool for_trough = found->second == ReceiverKind::Tube || found->second == ReceiverKind::Flat;
               for_trough != (shape == Shape::Trough)) {
      // Reached when kind and shape disagree, so for_trough being true means that the design is a
      // dish.
      read.refuse("--receiver", for_trough ? "a " + kind + " is for a trough (a dish takes disc:D or sphere:D)"
                                           : "a " + kind + " is for a dish (a trough takes tube:D or flat:W)");
    } else if (colon == std::string::npos) {
      read.refuse("--receiver", "give the size after the kind, e.g. " + kind + ":30mm");
    } else {
      Result<double> size_mm = parseLengthMm(std::string_view(text).substr(colon + 1), read.unit());
      if (!size_mm) {
        read.refuse("--receiver", size_mm.error());
      } else if (!(*size_mm > 0.0)) {
        read.refuse("--receiver", "the size must be more than zero");
      } else {
        receiver = ReceiverChoice{found->second, *size_mm};
      }
    }
  }
  return receiver;
}

// A refused value leaves a default in the result. That is harmless because readOptions checks the
// reader's failure before it hands the options on.
TraceOptions readTraceOptions(const Parser& parser, OptionReader& read, Shape shape) {
  TraceOptions trace;
  if (parser.given("--sun")) {
    const std::string& text = parser.value("--sun");
    const std::size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const std::optional<double> value = numberAfterColon(text, colon);
    // The text is stored as typed, before it is checked, for every kind of sun.
    trace.sun.text = text;
    // A bare "pillbox" keeps the half-angle TraceOptions starts with. The other two kinds have no
    // such fallback: "gaussian" or "buie" without a number leaves `value` empty and is refused
    // below.
    if (kind == "pillbox" && colon == std::string::npos) {
      trace.sun.shape = SunShape::Pillbox;
    } else if (kind == "pillbox" || kind == "gaussian") {
      // A pillbox of 0 is a point sun, its rays parallel.
      const bool allowed = value && (kind == "pillbox" ? *value >= 0.0 : *value > 0.0) && *value < 1000.0;
      // `allowed` tests `value` before it reads the number, so a missing one is refused rather
      // than dereferenced. The lower end differs by kind: pillbox:0 passes, gaussian:0 does not,
      // since its spread must be over zero.
      if (!allowed) {
        read.refuse("--sun", "the " + kind + "'s milliradians must be " + (kind == "pillbox" ? "from" : "over") +
                                 " 0 and under 1000");
      } else if (kind == "pillbox") {
        trace.sun.shape = SunShape::Pillbox;
        trace.sun.half_angle_mrad = *value;
      } else {
        trace.sun.shape = SunShape::Gaussian;
        trace.sun.sigma_mrad = *value;
      }
    } else if (kind == "buie") {
      // The empty case must be tested first, as the range check dereferences the value. Both ends
      // count as valid: buie:0 and buie:0.4 are accepted.
      if (!value || !(*value >= 0.0 && *value <= 0.4)) {
        read.refuse("--sun", "buie's circumsolar ratio must be from 0 to 0.4");
      } else {
        trace.sun.shape = SunShape::Buie;
        trace.sun.csr = *value;
      }
    } else {
      read.refuse("--sun", "use pillbox, pillbox:MRAD, gaussian:MRAD or buie:CSR");
    }
  }
  trace.tracking_error_mrad = errorMrad(read, "--tracking-error").value_or(0.0);
  trace.slope_error_mrad = errorMrad(read, "--slope-error").value_or(0.0);
  trace.specular_error_mrad = errorMrad(read, "--specular-error").value_or(0.0);
  // Both ends are allowed, so a mirror that reflects nothing can be traced as well as a perfect
  // one.
  if (const std::optional<double> reflectance = read.number("--reflectance", "")) {
    if (*reflectance >= 0.0 && *reflectance <= 1.0) {
      trace.reflectance = *reflectance;
    } else {
      read.refuse("--reflectance", "must be from 0 to 1");
    }
  }
  trace.receiver = readReceiver(parser, read, shape);
  // "best" is a word, not a length, so it has to be recognised before the text reaches
  // parseLengthMm. It sets only the flag and leaves the shift in millimetres at its default.
  if (parser.given("--receiver-shift") && parser.value("--receiver-shift") == "best") {
    trace.best_receiver_shift = true;
  } else if (parser.given("--receiver-shift")) {
    // Parsed directly instead of through read.length, because a negative shift, towards the
    // vertex, is valid here.
    Result<double> shift_mm = parseLengthMm(parser.value("--receiver-shift"), read.unit());
    if (shift_mm) {
      trace.receiver_shift_mm = *shift_mm;
    } else {
      read.refuse("--receiver-shift", shift_mm.error());
    }
  }
  trace.rays = read.count("--rays", 1000, 10'000'000'000LL).value_or(trace.rays);
  // The count is read as a signed number, so the largest seed is 2^63 - 1. The default makes the
  // round trip through the signed type only to match value_or.
  trace.seed = static_cast<unsigned long long>(
      read.count("--seed", 0, std::numeric_limits<long long>::max()).value_or(static_cast<long long>(trace.seed)));
  // Zero stands for "not given", which leaves the choice of every core to the run. It cannot be
  // typed: --threads 0 is under the least count and is refused.
  trace.threads = static_cast<int>(read.count("--threads", 1, 4096).value_or(0));
  if (const std::optional<long long> bins = read.count("--flux-bins", 1, 500)) trace.flux_bins = static_cast<int>(*bins);
  if (const std::optional<double> dni = read.number("--dni", " (W/m2)")) {
    if (*dni > 0.0 && *dni < 1e6) {
      trace.dni_w_m2 = *dni;
    } else {
      read.refuse("--dni", "must be more than zero (W/m2)");
    }
  }
  trace.flux_png_file = read.file("--flux");
  trace.flux_csv_file = read.file("--flux-csv");
  return trace;
}

// The most ribs a trough is given: far more than any trough has.
constexpr long long kMostRibs = 10000;

// Relies on options.shape, options.unit and options.length_mm, so it must run after readOptions
// has set them.
void readBuildList(const Parser& parser, OptionReader& read, DesignOptions& options) {
  for (const char* name : {"--ribs", "--rib-spacing"}) {
    if (!parser.given(name)) continue;
    if (options.shape == Shape::Dish) {
      // The shape is tested before the length because a dish never has a length here: asking for
      // --length would send the user to an option that is refused next.
      read.refuse(name, "ribs along a length are for a trough (a dish has none)");
    } else if (!options.length_mm && !parser.given("--length")) {
      // A --length that was given but refused has already left its own failure, so it is not
      // reported as missing.
      read.refuse(name, "needs --length, the trough's length the ribs are spread over");
    }
  }
  if (parser.given("--ribs") && parser.given("--rib-spacing")) {
    read.refuse("--ribs", "give --ribs or --rib-spacing, not both");
  }
  // At least two, since one rib stands at each end of the trough.
  if (const std::optional<long long> ribs = read.count("--ribs", 2, kMostRibs)) options.ribs = static_cast<int>(*ribs);
  options.rib_spacing_mm = read.length("--rib-spacing", Allowed::Positive);
  // N ribs leave N - 1 gaps, hence the limit of 9999. A ratio under it rounds up to at most 9999
  // gaps, or 10000 ribs. A 10 m trough with ribs 1 mm apart gives 10000 and is refused; 2 mm apart
  // gives 5000 and passes.
  if (options.rib_spacing_mm && options.length_mm &&
      !(*options.length_mm / *options.rib_spacing_mm < static_cast<double>(kMostRibs - 1))) {
    options.rib_spacing_mm = read.refuse("--rib-spacing", "gives more than " + std::to_string(kMostRibs) + " ribs");
  }
  if (parser.given("--stock")) {
    const std::string& text = parser.value("--stock");
    Result<SizeMm> stock = parseSizeMm(text, options.unit);
    if (!stock) {
      read.refuse("--stock", stock.error());
    } else if (!(stock->width_mm > 0.0 && stock->height_mm > 0.0)) {
      read.refuse("--stock", "both sides must be more than zero");
    } else {
      options.stock_mm = *stock;
    }
  }
}

// Needs options.shape and options.petals already read. The branches go from the kind to the size,
// so that a kind meant for the other shape is named before anything is said about its size.
void readFacets(const Parser& parser, OptionReader& read, DesignOptions& options) {
  const std::string text = parser.given("--facets") ? parser.value("--facets") : "";
  const std::size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  // Read before the early return below, so that --tile-gap without --facets is still refused:
  // `kind` is then empty, which is not "tile".
  const std::optional<double> gap_mm = read.length("--tile-gap", Allowed::ZeroOrMore);
  if (parser.given("--tile-gap") && kind != "tile") read.refuse("--tile-gap", "is for tiles (add --facets tile:S)");
  if (!parser.given("--facets")) return;
  const bool dish_kind = kind == "tile" || kind == "petals";
  if (dish_kind && options.shape == Shape::Trough) {
    read.refuse("--facets", std::string(kind == "tile" ? "tiles are" : "petals are") + " for a dish (a trough takes strip:W)");
  } else if (kind == "petals") {
    if (colon != std::string::npos) {
      read.refuse("--facets", "petals take no size (their number is --petals N)");
    } else if (!options.petals) {
      // options.petals is set only for a dish with a valid --petals, and the wrong shape was
      // handled above, so here the number itself is what is absent.
      read.refuse("--facets", "stiff petals need their number: add --petals N");
    } else {
      // Petals carry no size or gap of their own; their number stays in options.petals.
      options.facets = FacetChoice{FacetKind::Petals, 0.0, 0.0};
    }
  } else if (kind != "strip" && kind != "tile") {
    read.refuse("--facets", "use strip:W (trough), tile:S or petals (dish)");
  } else if (kind == "strip" && options.shape == Shape::Dish) {
    read.refuse("--facets", "a strip is for a trough (add --trough)");
  } else if (colon == std::string::npos) {
    read.refuse("--facets", kind == "strip" ? "give the strip's width after the kind, e.g. strip:50mm"
                                            : "give the tile's side after the kind, e.g. tile:20mm");
  } else {
    Result<double> size_mm = parseLengthMm(std::string_view(text).substr(colon + 1), read.unit());
    if (!size_mm) {
      read.refuse("--facets", size_mm.error());
    } else if (!(*size_mm > 0.0)) {
      read.refuse("--facets", kind == "strip" ? "the width must be more than zero" : "the side must be more than zero");
    } else if (kind == "strip") {
      options.facets = FacetChoice{FacetKind::Strip, *size_mm};
    } else if (gap_mm && !(*gap_mm < *size_mm)) {
      // The gap must be strictly smaller than the tile. With tile:20mm a gap of 20mm is refused
      // and one of 19mm is accepted.
      read.refuse("--tile-gap", "must be smaller than the tile");
    } else if (!gap_mm && !(kDefaultTileGapMm < *size_mm)) {
      // With no gap typed, the default one is compared and the blame goes to --facets, the option
      // the user did write. So tile:1mm alone is refused, while tile:1mm with --tile-gap 0.5mm is
      // accepted.
      read.refuse("--facets", "the tile must be larger than the 1 mm default gap (or give a smaller --tile-gap)");
    } else {
      options.facets = FacetChoice{FacetKind::Tile, *size_mm, gap_mm.value_or(kDefaultTileGapMm)};
    }
  }
}

// Expects a design file, if there is one, to be merged into the parser already. Shape and unit
// errors return at once because the rest depends on them; later errors are gathered by the reader
// and asked for at the end.
Result<DesignOptions> readOptions(const Parser& parser) {
  DesignOptions options;
  const RawOptions& raw = parser.raw;
  if (raw.trough && raw.dish) return Failure{"--trough and --dish: give one shape"};
  options.shape = raw.dish ? Shape::Dish : Shape::Trough;
  options.format = raw.json ? ReportFormat::Json : ReportFormat::Text;
  options.extent = raw.half ? Extent::Half : Extent::Full;
  // The unit first: bare numbers in every other option are in it.
  if (parser.app->count("--unit") > 0 || parser.from_file.contains("--unit")) {
    Result<Unit> unit = parseUnit(raw.unit);
    // Worded with badValue directly, since the reader that normally does it cannot exist before
    // the unit is known.
    if (!unit) return badValue("--unit", raw.unit, unit.error());
    options.unit = *unit;
  }
  OptionReader read(parser, options.unit);

  Dimensions& dimensions = options.dimensions;
  dimensions.width_mm = read.length("--width", Allowed::Positive);
  dimensions.focal_mm = read.length("--focal", Allowed::Positive);
  dimensions.depth_mm = read.length("--depth", Allowed::Positive);
  // Remembers one dimension typed without a unit, but only if none of those given has one. Later
  // names overwrite earlier ones, so the width is preferred to the focal length and that to the
  // depth: "--width 1200 --depth 300" keeps the width. "--width 1.2m --depth 300" first keeps the
  // depth, then the written "m" clears it and ends the loop.
  for (const char* name : {"--depth", "--focal", "--width"}) {
    if (!parser.given(name)) continue;
    const Result<LengthRead> read_length = readLength(parser.value(name), options.unit);
    if (read_length && read_length->source == UnitSource::Written) {
      options.bare_dimension.reset();
      break;
    }
    options.bare_dimension = GivenOption{name, parser.value(name)};
  }
  dimensions.rim_angle_deg = read.number("--rim-angle", " (degrees)");
  if (dimensions.rim_angle_deg && !(*dimensions.rim_angle_deg > 0.0 && *dimensions.rim_angle_deg < 180.0)) {
    // Assigning what refuse() returns clears the value, so a refused angle does not remain in the
    // dimensions.
    dimensions.rim_angle_deg = read.refuse("--rim-angle", "must be over 0 and under 180 degrees");
  }
  dimensions.f_ratio = read.number("--f-ratio", "");
  if (dimensions.f_ratio && !(*dimensions.f_ratio > 0.0)) {
    dimensions.f_ratio = read.refuse("--f-ratio", "must be more than zero");
  }

  options.length_mm = read.length("--length", Allowed::Positive);
  if (options.length_mm && options.shape == Shape::Dish) {
    // Cleared for a dish, so later code that looks at length_mm sees a length for a trough only.
    options.length_mm = read.refuse("--length", "a length is for a trough (a dish has none)");
  }
  if (const std::optional<double> error_mrad = read.number("--error", " (milliradians)")) {
    // The acceptance half-angle θ = 4.65 mrad + error must stay well below a right angle.
    if (*error_mrad < 0.0) {
      read.refuse("--error", "must not be negative");
    } else if (!(*error_mrad < 1000.0)) {
      read.refuse("--error", "must be under 1000 milliradians");
    } else {
      options.error_mrad = *error_mrad;
    }
  }
  if (const std::optional<long long> petals = read.count("--petals", 3, 100000)) {
    if (options.shape == Shape::Dish) {
      options.petals = static_cast<int>(*petals);
    } else {
      read.refuse("--petals", "petals are for a dish (add --dish)");
    }
  }

  options.csv_file = read.file("--csv");
  // 12.7 mm is the 1/2 in promised in the help. The default follows --unit, not the units written
  // in other options.
  options.step_mm = read.length("--step", Allowed::Positive).value_or(isImperial(options.unit) ? 12.7 : 10.0);

  options.pdf_file = read.file("--pdf");
  if (parser.given("--paper")) {
    // Passed on as text; only an empty size is refused here.
    options.paper = parser.value("--paper");
    if (options.paper.empty()) read.refuse("--paper", "needs a paper size");
  }
  options.margin_mm = read.length("--margin", Allowed::ZeroOrMore).value_or(options.margin_mm);
  options.overlap_mm = read.length("--overlap", Allowed::ZeroOrMore).value_or(options.overlap_mm);
  options.max_sheets = read.count("--max-sheets", 1, std::numeric_limits<int>::max()).value_or(options.max_sheets);
  // The destination has three states: none for no printing, empty for the default printer, and a
  // name. "cups:Office" gives "Office", whereas "cups:" alone is no longer than the prefix and is
  // refused rather than taken for the default printer.
  if (parser.print->count() > 0) {
    const std::string& text = raw.print;
    constexpr std::string_view kPrefix = "cups:";
    if (text.empty()) {
      options.print_destination = "";
    } else if (text.starts_with(kPrefix) && text.size() > kPrefix.size()) {
      options.print_destination = text.substr(kPrefix.size());
    } else {
      read.refuse("--print", text, "name a printer as cups:NAME, or give --print alone for the default one");
    }
  }

  options.thickness_mm = read.length("--thickness", Allowed::Positive);
  options.rib_depth_mm = read.length("--rib-depth", Allowed::Positive);
  options.svg_file = read.file("--svg");
  options.dxf_file = read.file("--dxf");
  options.kerf_mm = read.length("--kerf", Allowed::ZeroOrMore).value_or(options.kerf_mm);
  if (parser.given("--pattern")) {
    const std::string& text = parser.value("--pattern");
    if (text == "outline") {
      options.pattern = CutPattern::Outline;
    } else if (text == "petals") {
      options.pattern = CutPattern::Petals;
    } else {
      read.refuse("--pattern", "use outline or petals");
    }
  }
  options.hole_diameter_mm = read.length("--hole", Allowed::Positive);

  // These two come after --length, --petals and the shape, which they check against.
  readBuildList(parser, read, options);
  readFacets(parser, read, options);

  if (raw.trace) {
    options.trace = readTraceOptions(parser, read, options.shape);
    // The receiver is also stored beside the facets, so that code working on them finds it in one
    // place whether or not the design is traced.
    if (options.facets) options.facets_receiver = options.trace->receiver;
  } else {
    for (const char* name : Parser::kTraceOptions) {
      // Without --trace an optics option is refused, except --receiver when a facet choice was
      // accepted. The name is wrapped in a string_view because comparing a const char* with a
      // literal would compare addresses.
      if (options.facets && std::string_view(name) == "--receiver") {
        options.facets_receiver = readReceiver(parser, read, options.shape);
      } else if (parser.given(name)) {
        read.refuse(name, "is for the optics: add --trace");
        // Only the first failure is kept, so looking for further ones would change nothing.
        break;
      }
    }
  }

  // The single place where the reader's failure is asked for; a read added below it would have its
  // refusal ignored.
  if (read.failure()) return *read.failure();
  return options;
}

// Lays the options of the design file under those of the line: the line's
// own win, and a line that gives any of the five dimensions gives the pair.
Status takeDesignFile(Parser& parser) {
  Result<DesignFile> file = readDesignFile(parser.raw.from);
  if (!file) return file.failure();
  // The dimensions are taken or left as a whole because exactly two define the curve. If the file
  // holds a width and a focal length and the line gives --depth, adding the file's two would make
  // three, so both are dropped.
  const bool line_has_dimensions = std::any_of(kDimensionOptions.begin(), kDimensionOptions.end(),
                                               [&](const char* name) { return parser.onLine(name); });
  // The file's shape counts only if the line names none; otherwise a trough in the file would
  // clash with --dish on the line. It is not entered in from_file, as typedOptions reads flags by
  // their state.
  if (file->shape && !parser.onLine("--trough") && !parser.onLine("--dish")) {
    parser.raw.trough = *file->shape == Shape::Trough;
    parser.raw.dish = *file->shape == Shape::Dish;
  }
  for (const TypedOption& option : file->options) {
    if (parser.onLine(option.name)) continue;
    const bool dimension = std::find(kDimensionOptions.begin(), kDimensionOptions.end(), option.name) !=
                           kDimensionOptions.end();
    if (dimension && line_has_dimensions) continue;
    // Flags are tried first, then --unit, then the addText options, following where each is
    // stored. A file can switch a flag on but has no way to switch one off.
    if (const auto flag = parser.flags.find(option.name); flag != parser.flags.end()) {
      *flag->second = true;
    } else if (option.name == "--unit") {
      parser.raw.unit = option.text;
    } else if (!parser.options.contains(option.name)) {
      // Also reached by --print, --window and --from, which are known on the line but are in
      // neither map. The substr drops the two dashes to give the name as the file spells it.
      return Failure{parser.raw.from + ": options." + option.name.substr(2) + ": not an option a design file holds"};
    } else {
      parser.raw.text[option.name] = option.text;
    }
    // From here on given() is true for the option, so readOptions checks the file's text exactly
    // as it would the line's.
    parser.from_file.insert(option.name);
  }
  return Done{};
}

// The options read, in the order of the usage, as they were given.
std::vector<TypedOption> typedOptions(const Parser& parser) {
  std::vector<TypedOption> typed;
  const RawOptions& raw = parser.raw;
  for (const OptionName& option : parser.order) {
    const std::string& name = option.name;
    // Judged by the flag's state rather than by where it came from, so a shape taken from a design
    // file is listed too.
    if (const auto flag = parser.flags.find(name); flag != parser.flags.end()) {
      if (*flag->second) typed.push_back({name, ""});
    } else if (name == "--unit") {
      if (parser.onLine(name) || parser.from_file.contains(name)) typed.push_back({name, raw.unit});
    } else if (name == "--print") {
      // Asked of the line alone, since a design file cannot hold --print. A bare --print is listed
      // with an empty text.
      if (parser.onLine(name)) typed.push_back({name, raw.print});
    } else if (parser.given(name)) {
      typed.push_back({name, parser.value(name)});
    }
  }
  return typed;
}

// `--csv=` (nothing after the sign) names no file; left to CLI11, the option
// would take the next argument, another option, as its value.
std::optional<Failure> emptyValue(const Parser& parser, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // After a bare "--" the remaining words are no longer options, so the check ends there.
    if (arg == "--") return std::nullopt;
    if (!arg.starts_with("--") || !arg.ends_with('=')) continue;
    const std::string name = arg.substr(0, arg.size() - 1);
    // For "--csv=" the name is "--csv". An argument such as "--csv=a=" yields "--csv=a", which no
    // option matches, and is passed over because it does have a value.
    const CLI::Option* option = parser.app->get_option_no_throw(name);
    // Unknown names and plain flags are left for CLI11 and the later checks to report.
    if (option == nullptr || option->get_items_expected_max() == 0) continue;
    if (option == parser.print) {
      return Failure{name + ": needs a printer as cups:NAME (or --print alone for the default one)"};
    }
    // The placeholder shown in the help decides the wording: "--csv=" needs a file name,
    // "--width=" a value.
    const bool file = option->get_option_text().starts_with("FILE");  // FILE, FILE.png
    return Failure{name + (file ? ": needs a file name" : ": needs a value")};
  }
  return std::nullopt;
}

}  // namespace

std::vector<OptionName> designOptionNames() {
  Parser parser;
  std::vector<OptionName> names = parser.order;
  // These two are not in `order`, so they are added here; the bool says whether the option takes a
  // value.
  names.push_back({"--window", false});
  names.push_back({"--from", true});
  return names;
}

Result<ParsedDesign> parseDesignOptions(const std::vector<std::string>& args) {
  Parser parser;
  // Must come before the parse: once CLI11 has taken the next option as a value, the empty one can
  // no longer be recognised.
  if (std::optional<Failure> empty = emptyValue(parser, args)) return *empty;
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // The order of the handlers matters: the help, version and mismatch exceptions all derive from
  // CLI::ParseError, so its handler has to be last or it would take them as plain errors.
  try {
    parser.app->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return ParsedDesign{DesignAction::ShowHelp, {}, DesignFace::Command, {}};
  } catch (const CLI::CallForVersion&) {
    return ParsedDesign{DesignAction::ShowVersion, {}, DesignFace::Command, {}};
  } catch (const CLI::ArgumentMismatch& error) {
    // CLI11 words these as "--width: At Most 1 required but received 2" and
    // "--width: 1 required TEXT missing".
    const std::string message = error.what();
    const std::string name = message.substr(0, message.find(':'));
    if (message.find("At Most") != std::string::npos) return Failure{name + ": given more than once"};
    return Failure{name + ": needs a value"};
  } catch (const CLI::ParseError& error) {
    std::string message = error.what();
    // Keeps the failure on one line.
    std::replace(message.begin(), message.end(), '\n', ' ');
    return Failure{message};
  }
  // The window opens a design file named on its own, as a file manager names
  // one (`velquarin design --window FILE`), as --from does.
  std::vector<std::string> extra = parser.app->remaining();
  // Just one leftover word, and only with --window and no --from. It is taken out of `extra`,
  // which would otherwise have it refused below as not an option.
  if (parser.raw.window && parser.from->count() == 0 && extra.size() == 1 && !extra.front().starts_with("-")) {
    parser.raw.from = extra.front();
    extra.clear();
  }
  if (!parser.raw.from.empty() || parser.from->count() > 0) {
    // --from was given, but with an empty text.
    if (parser.raw.from.empty()) return Failure{"--from: needs a file name"};
    if (Status taken = takeDesignFile(parser); !taken) return taken.failure();
  }
  // The options first: `--width= --focal 2` leaves "2" over, but the fault
  // is the width that took "--focal" as its value.
  Result<DesignOptions> options = readOptions(parser);
  if (!options) return options.failure();
  if (!extra.empty()) {
    const std::string& first = extra.front();
    // A lone "-" is not treated as a misspelt option and gets the general message at the end.
    if (first.starts_with("-") && first.size() > 1) {
      // Cuts off an attached value, so "--widht=2" is looked up as "--widht".
      const std::string word = first.substr(0, first.find('='));
      std::vector<std::string> names;
      for (const CLI::Option* option : parser.app->get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      }
      if (const std::optional<std::string> nearest = nearestName(word, names)) {
        return Failure{first + ": no such option; did you mean " + *nearest + "?"};
      }
      return Failure{first + ": no such option"};
    }
    return Failure{first + ": not an option (options start with --)"};
  }
  return ParsedDesign{DesignAction::Run, std::move(*options),
                      parser.raw.window ? DesignFace::Window : DesignFace::Command, typedOptions(parser)};
}

// Finds the name the user probably meant, in two passes. A word of three letters or more that
// begins exactly one name gives that name; otherwise the name with the fewest edits wins, if it is
// close enough. Returns none when nothing is.
std::optional<std::string> nearestName(std::string_view word, const std::vector<std::string>& names) {
  // Edits between the two, a swap of neighbours counting as one (the
  // optimal string alignment distance).
  auto distance = [](std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits that turn the first i letters of `a` into the first j of `b`.
    // The first row and column are pure insertions or deletions, and the last cell is the answer.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
        // The last two letters are swapped between the words, so the cost is one more than before
        // that pair. "widht" is then one edit from "width" instead of two.
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
    return d[a.size()][b.size()];
  };
  // Leading dashes are ignored, so "-width" and "--width" compare alike and the dashes do not
  // count towards the limits on length.
  auto letters = [](std::string_view name) {
    while (name.starts_with('-')) name.remove_prefix(1);
    return name;
  };
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  std::vector<std::string> starting;
  for (const std::string& name : names) {
    if (letters(word).size() >= 3 && letters(name).starts_with(letters(word))) starting.push_back(name);
  }
  // Several matches decide nothing: "--tra" begins both --trace and --tracking-error, so it goes
  // on to the count of edits, where --trace is nearer.
  if (starting.size() == 1) return starting.front();
  for (const std::string& name : names) {
    const std::size_t edits = distance(letters(word), letters(name));
    // At most two edits, and fewer than half the letters of the name. A name of three or four
    // letters therefore allows one edit, and two need at least five; without this, short names
    // would match almost any word.
    if (edits > 2 || 2 * edits >= letters(name).size()) continue;
    // On a tie the earlier name stays, so the order of `names` matters.
    if (!best || edits < best_distance) {
      best = name;
      best_distance = edits;
    }
  }
  return best;
}

// The two literals are joined at compile time, so VELQUARIN_VERSION must be defined as a quoted
// string.
std::string designVersionText() { return "velquarin " VELQUARIN_VERSION; }

std::string designHelpText() {
  // A fresh Parser is enough, as the help depends on the declarations and not on any arguments.
  Parser parser;
  return parser.app->help();
}

}  // namespace velquarin::design
