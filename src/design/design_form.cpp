/*
 * Holds a design as the texts of a form and works out what a window shows of it: messages per
 * field, computed dimensions, report, picture, exports and print sheets. A changed text goes into
 * DesignForm, which turns its texts back into command arguments and has the command's own parser
 * read them, so form and command line follow the same rules. The outcome is one FormCheck, which
 * FormSession keeps and most of its answers read. A change replaces that check, drops the trace
 * shown and raises a counter, by which a trace finished late is recognised as belonging to an
 * earlier design.
 */
#include "design/design_form.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "design/drawing/template_lines.h"
#include "design/outputs/cut_files.h"
#include "design/outputs/full_size_template.h"
#include "design/outputs/output_file.h"
#include "design/outputs/point_table.h"
#include "design/optics/design_trace.h"
#include "design/optics/tracer.h"
#include "design/outputs/flux_outputs.h"
#include "on_demand/libraries.h"

namespace velquarin::design {

namespace {

constexpr const char* kShapeField = "shape";

// A new option of the command is one row here (the tests hold the table to
// the command's list of options).
const std::vector<FieldInfo> kFields = {
    {kShapeField, "_Shape", FieldKind::Choice, FieldRole::Option, {"trough", "dish"}, "Design", ""},
    {"--unit", "_Unit", FieldKind::Choice, FieldRole::Option, {"mm", "cm", "m", "in", "ft"}, "Design", ""},
    {"--width", "_Width", FieldKind::Length, FieldRole::Dimension, {}, "Dimensions (give two)", ""},
    {"--focal", "_Focal length", FieldKind::Length, FieldRole::Dimension, {}, "Dimensions (give two)", ""},
    {"--depth", "_Depth", FieldKind::Length, FieldRole::Dimension, {}, "Dimensions (give two)", ""},
    {"--rim-angle", "_Rim angle", FieldKind::Number, FieldRole::Dimension, {}, "Dimensions (give two)", "degrees"},
    {"--f-ratio", "f-_ratio (F/W)", FieldKind::Number, FieldRole::Dimension, {}, "Dimensions (give two)", ""},
    {"--length", "_Length", FieldKind::Length, FieldRole::Option, {}, "Design", ""},
    {"--error", "Optical _error", FieldKind::Number, FieldRole::Option, {}, "Design", "mrad"},
    {"--petals", "_Petals", FieldKind::Count, FieldRole::Option, {}, "Design", ""},
    {"--facets", "Mirror as b_uilt", FieldKind::Text, FieldRole::Option, {}, "Design", ""},
    {"--tile-gap", "Tile _gap", FieldKind::Length, FieldRole::Option, {}, "Design", ""},
    {"--step", "Point table _step", FieldKind::Length, FieldRole::Option, {}, "Point table", ""},
    {"--paper", "_Paper", FieldKind::Text, FieldRole::Option, {}, "Template", ""},
    {"--margin", "_Margin", FieldKind::Length, FieldRole::Option, {}, "Template", ""},
    {"--overlap", "O_verlap", FieldKind::Length, FieldRole::Option, {}, "Template", ""},
    {"--half", "_Half of the curve", FieldKind::Flag, FieldRole::Option, {}, "Template", ""},
    {"--max-sheets", "Most s_heets", FieldKind::Count, FieldRole::Option, {}, "Template", ""},
    {"--thickness", "_Thickness", FieldKind::Length, FieldRole::Option, {}, "Rib and cut files", ""},
    {"--rib-depth", "Rib dept_h", FieldKind::Length, FieldRole::Option, {}, "Rib and cut files", ""},
    {"--kerf", "_Kerf", FieldKind::Length, FieldRole::Option, {}, "Rib and cut files", ""},
    {"--pattern", "Cut patter_n", FieldKind::Choice, FieldRole::Option, {"outline", "petals"}, "Rib and cut files", ""},
    {"--hole", "H_ole diameter", FieldKind::Length, FieldRole::Option, {}, "Rib and cut files", ""},
    {"--ribs", "R_ibs", FieldKind::Count, FieldRole::Option, {}, "Build list", ""},
    {"--rib-spacing", "Rib spa_cing", FieldKind::Length, FieldRole::Option, {}, "Build list", ""},
    {"--stock", "Stoc_k sheet", FieldKind::Text, FieldRole::Option, {}, "Build list", ""},
    {"--trace", "Trace the _optics", FieldKind::Flag, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--sun", "S_un", FieldKind::Text, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--tracking-error", "Tr_acking error", FieldKind::Number, FieldRole::Option, {}, "Optics by ray tracing", "mrad"},
    {"--slope-error", "S_lope error", FieldKind::Number, FieldRole::Option, {}, "Optics by ray tracing", "mrad"},
    {"--specular-error", "Spe_cular error", FieldKind::Number, FieldRole::Option, {}, "Optics by ray tracing", "mrad"},
    {"--reflectance", "Reflecta_nce", FieldKind::Number, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--receiver", "Recei_ver", FieldKind::Text, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--receiver-shift", "Receiver sh_ift", FieldKind::Length, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--rays", "Ra_ys", FieldKind::Count, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--seed", "See_d", FieldKind::Count, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--threads", "Thre_ads", FieldKind::Count, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--flux-bins", "Flu_x bins", FieldKind::Count, FieldRole::Option, {}, "Optics by ray tracing", ""},
    {"--dni", "Direct _irradiance", FieldKind::Number, FieldRole::Option, {}, "Optics by ray tracing", "W/m²"},
};

// Returns a pointer into the constant table, good for the whole run, or null for a name the table
// lacks, such as an output option. Callers use the null to tell options the form does not hold.
const FieldInfo* fieldNamed(const std::string& name) {
  const auto found = std::find_if(kFields.begin(), kFields.end(), [&](const FieldInfo& f) { return f.name == name; });
  return found == kFields.end() ? nullptr : &*found;
}

// Formats with a fixed number of decimals and keeps the trailing zeros: 2.0 with 3 decimals gives
// "2.000". The buffer bounds the text to 63 characters; a longer number is cut there.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The field a message of the command names first ("--kerf -1: must not be negative").
std::optional<std::string> blamedField(const std::string& message) {
  std::optional<std::string> blamed;
  for (const FieldInfo& field : kFields) {
    const std::string& name = field.name;
    // A message that is nothing but the name has no next character to look at and blames no field.
    if (!message.starts_with(name) || message.size() == name.size()) continue;
    const char next = message[name.size()];
    // The name must be followed by a space or a colon. Without that, "--receiver-shift 5: ..."
    // would also be blamed on --receiver.
    if ((next == ' ' || next == ':') && (!blamed || name.size() > blamed->size())) blamed = name;
  }
  return blamed;
}

std::vector<std::string> argumentsOf(const std::vector<TypedOption>& options) {
  std::vector<std::string> args;
  for (const TypedOption& option : options) {
    const FieldInfo* field = fieldNamed(option.name);
    // An option missing from the table has no kind to ask, so an empty text marks it as a flag.
    const bool flag = field == nullptr ? option.text.empty() : field->kind == FieldKind::Flag;
    // With `=`, a value that begins with a dash is still the value.
    args.push_back(flag ? option.name : option.name + "=" + option.text);
  }
  return args;
}

// A bare number ends in a digit or a point; a length with its own unit ends in the unit.
bool endsInUnit(const std::string& text) {
  // Looks at the last character alone: "1.2m" has a unit, "1.2" has not, and neither has an empty
  // text.
  return !text.empty() && ((text.back() >= 'a' && text.back() <= 'z') || (text.back() >= 'A' && text.back() <= 'Z'));
}

}  // namespace

const std::vector<FieldInfo>& formFields() { return kFields; }

// Quotes a word for a POSIX shell. A word made up of the listed characters stays bare; an empty
// one becomes '' so that it still counts as an argument. A single quote cannot stand inside single
// quotes, so it closes them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string shellWord(const std::string& word) {
  const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '/' || c == ':' || c == '=' || c == '+' || c == ',';
  });
  if (safe) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

DesignForm::DesignForm(const ParsedDesign& parsed) { take(parsed.typed, parsed.options.shape); }

DesignForm::DesignForm(const DesignFile& file) { take(file.options, file.shape.value_or(Shape::Trough)); }

// Goes through setText, so the rule of two dimensions holds here as well: of three in the list,
// the last two stay. Options without a field, such as --pdf, are dropped. A flag arrives with an
// empty text, which would read as switched off, and is therefore stored as "on".
void DesignForm::take(const std::vector<TypedOption>& options, Shape shape) {
  shape_ = shape;
  for (const TypedOption& option : options) {
    if (option.name == "--trough" || option.name == "--dish" || fieldNamed(option.name) == nullptr) continue;
    setText(option.name, fieldNamed(option.name)->kind == FieldKind::Flag ? "on" : option.text);
  }
}

// Stores one text and keeps given_, the dimensions typed last, oldest first and at most two. With
// width and focal given, typing a depth makes the list width, focal, depth; width is then dropped
// with its text, and focal and depth remain. The shape has a member of its own and never enters
// texts_.
void DesignForm::setText(const std::string& name, const std::string& text) {
  const FieldInfo* field = fieldNamed(name);
  if (field == nullptr) return;
  if (name == kShapeField) {
    shape_ = text == "dish" ? Shape::Dish : Shape::Trough;
    return;
  }
  texts_[name] = text;
  if (field->role != FieldRole::Dimension) return;
  // Taken out before it is added again, so that a dimension typed twice is listed once and counts
  // as the newest.
  given_.erase(std::remove(given_.begin(), given_.end(), name), given_.end());
  given_.push_back(name);
  if (given_.size() > 2) {
    // The text goes first, because its key is read from the front of given_, which the next line
    // removes.
    texts_.erase(given_.front());
    given_.erase(given_.begin());
  }
}

// A field never set and an unknown name both give an empty text. For a dimension this is only what
// was typed; the computed value comes from FormSession::field.
std::string DesignForm::text(const std::string& name) const {
  if (name == kShapeField) return shape_ == Shape::Dish ? "dish" : "trough";
  const auto found = texts_.find(name);
  return found == texts_.end() ? std::string() : found->second;
}

// Lists what is filled in, in the order of the field table and not of typing. An empty text means
// the option is not given, and any other text switches a flag on. A trough adds no option for its
// shape, so the parser's default has to be the trough.
std::vector<TypedOption> DesignForm::typed() const {
  std::vector<TypedOption> options;
  if (shape_ == Shape::Dish) options.push_back({"--dish", ""});
  for (const FieldInfo& field : kFields) {
    if (field.name == kShapeField) continue;
    const std::string value = text(field.name);
    if (value.empty()) continue;
    if (field.role == FieldRole::Dimension &&
        std::find(given_.begin(), given_.end(), field.name) == given_.end()) {
      continue;
    }
    options.push_back({field.name, field.kind == FieldKind::Flag ? "" : value});
  }
  return options;
}

std::vector<std::string> DesignForm::arguments() const { return argumentsOf(typed()); }

// Builds a line to paste into a shell, so values are quoted here, while arguments() leaves them as
// they are. A value that begins with a dash is joined with `=`, as in --kerf=-1, or it could be
// taken for an option; others follow a space, as in --kerf 1mm.
std::string DesignForm::commandLine() const {
  std::string line = "velquarin design";
  for (const TypedOption& option : typed()) {
    line += " " + option.name;
    const FieldInfo* field = fieldNamed(option.name);
    if (field == nullptr ? option.text.empty() : field->kind == FieldKind::Flag) continue;
    // Appended: "=" + std::string inlines an insert GCC 12 at -O3 warns about (-Wrestrict).
    line += option.text.starts_with("-") ? '=' : ' ';
    line += shellWord(option.text);
  }
  return line;
}

FormCheck DesignForm::check() const {
  FormCheck result;
  // The options are read as the command reads them; each refused one is
  // marked and left out, and the rest read again, so that every bad field
  // shows its line at once.
  std::vector<TypedOption> options = typed();
  // Ends because a pass either leaves the loop or erases one option. With a bad kerf and a bad
  // petal count, the first pass marks one, the second marks the other, and the third reads what is
  // left.
  while (true) {
    Result<ParsedDesign> parsed = parseDesignOptions(argumentsOf(options));
    if (parsed) {
      result.options = std::move(parsed->options);
      break;
    }
    const std::optional<std::string> blamed = blamedField(parsed.error());
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const TypedOption& o) { return blamed && o.name == *blamed; });
    // The message names no field, or one that is not among the options left. There is nothing to
    // leave out, and another pass would fail the same way, so it becomes the problem of the whole
    // design.
    if (option == options.end()) {
      result.problem = parsed.error();
      return result;
    }
    result.messages[*blamed] = parsed.error();
    options.erase(option);
  }
  const auto fail = [&](const std::string& message) {
    if (const std::optional<std::string> blamed = blamedField(message)) {
      result.messages[*blamed] = message;
    } else {
      result.problem = message;
    }
  };
  // The loop is left only after the options are set, so this is never empty. They may lack refused
  // fields, whose messages are already in the result.
  const DesignOptions& design = *result.options;
  Result<DesignNumbers> numbers = designNumbers(design);
  if (!numbers) {
    // The pair of dimensions, not one of them: the design's own line, unless
    // a refused field is why the pair is not whole.
    if (result.messages.empty()) result.problem = numbers.error();
    return result;
  }
  result.numbers = *numbers;
  // The one refusal below that does not return: the template is still laid out and shown beside
  // the message about the cut.
  if (Status cut = checkCutOptions(design, numbers->parabola); !cut) fail(cut.error());
  const Result<Paper> paper = templatePaper(design);
  if (!paper) {
    fail(paper.error());
    return result;
  }
  // A design far too large for its sheets is refused before any outline is fitted.
  if (Status fits = checkTemplateSize(design, *numbers, *paper); !fits) {
    fail(fits.error());
    return result;
  }
  TemplateContent content = templateContent(design, *numbers);
  // The option is a long long and the plan takes an int. A plain cast of 3000000000 would not fit
  // a 32-bit int, so the limit stops at the largest int.
  const int max_sheets = static_cast<int>(std::min<long long>(design.max_sheets, std::numeric_limits<int>::max()));
  Result<TemplatePlan> plan = planTemplate(content, sheetSettings(design, *paper), max_sheets);
  if (!plan) {
    fail(plan.error());
    return result;
  }
  result.pages = pagesSummary(*paper, *plan);
  // The title lines quote the page summary, which exists only once the plan is made. That is why
  // they are filled in after planTemplate has used the content.
  content.title_lines = reportLines(*numbers, design, *result.pages);
  // Content and plan are stored together, after the last step that can fail, so a result with a
  // plan has its content too.
  result.content = std::move(content);
  result.plan = std::move(*plan);
  return result;
}

namespace {

// How the picture sits in the drawing area: millimetres of the sheets'
// frame (see drawTemplateOverview) to pixels.
struct PictureFit {
  double scale_px_per_mm = 1.0;
  double left_px = 0.0;
  double top_px = 0.0;
};

// Scales by the tighter side and centres the result; the pan is in pixels and does not grow with
// the zoom. For 400 x 200 mm in 800 x 600 px at zoom 1 without a pan, the scale is min(2, 3) *
// 0.95 = 1.9 px per mm, left is 400 - 1.9 * 200 = 20 and top is 300 - 1.9 * 100 = 110.
PictureFit pictureFit(const SheetSize& covered, double width_px, double height_px, const PictureView& view) {
  PictureFit fit;
  // A little room round the drawing at zoom 1.
  fit.scale_px_per_mm = std::min(width_px / covered.width_mm, height_px / covered.height_mm) * 0.95 * view.zoom;
  fit.left_px = width_px / 2.0 + view.pan_x_px - fit.scale_px_per_mm * covered.width_mm / 2.0;
  fit.top_px = height_px / 2.0 + view.pan_y_px - fit.scale_px_per_mm * covered.height_mm / 2.0;
  return fit;
}

// Carries over only the two marks that overviewSize is given for the fit. drawPicture adds the
// receiver and the line width, and handles the rib outline by swapping the lines.
OverviewMarks overviewMarks(const PictureView& view) {
  OverviewMarks marks;
  marks.sheet_grid = view.sheet_grid == Shown::Shown ? OverviewGrid::Shown : OverviewGrid::Hidden;
  marks.petal = view.petal == Shown::Shown ? OverviewPetal::Shown : OverviewPetal::Hidden;
  return marks;
}

const char* exportOption(ExportKind kind) {
  switch (kind) {
    case ExportKind::Template: return "--pdf";
    case ExportKind::CutSvg: return "--svg";
    case ExportKind::CutDxf: return "--dxf";
    case ExportKind::PointTable: return "--csv";
  }
  return "--pdf";
}

Result<std::string> exportBytes(ExportKind kind, const DesignOptions& options, const DesignNumbers& numbers) {
  switch (kind) {
    case ExportKind::PointTable: return pointTableCsv(numbers.parabola, options);
    case ExportKind::Template: {
      Result<FullSizeTemplate> made = buildFullSizeTemplate(options, numbers);
      if (!made) return made.failure();
      return made->pdf();
    }
    case ExportKind::CutSvg:
    case ExportKind::CutDxf: {
      // SVG and DXF share this branch: cutFiles tells them apart by the output option in
      // `options`, not by `kind`. The caller must therefore have added exactly the one wanted, as
      // exportFile does, for the first file to be the right one.
      if (Status cut = checkCutOptions(options, numbers.parabola); !cut) return cut.failure();
      Result<std::vector<CutFile>> files = cutFiles(options, numbers.parabola);
      if (!files) return files.failure();
      if (files->empty()) return Failure{"the design makes no cut file"};
      return std::move(files->front().bytes);
    }
  }
  return Failure{"nothing to export"};
}

// The trace of the design as it was: its numbers and options copied, so
// that the run needs nothing of the session while it goes.
class FormTraceRun : public TraceRun {
 public:
  // `design` is the session's change counter at the moment the run was made; showTrace compares it
  // with the current one.
  FormTraceRun(DesignNumbers numbers, DesignOptions options, unsigned long design)
      : numbers_(std::move(numbers)), options_(std::move(options)), design_(design) {}

  // Calls `progress` once before any work, so a run cancelled while waiting stops without tracing.
  // Results are stored only on success; after a failure or a cancel results() stays empty.
  Status run(const std::function<bool(double share_done)>& progress) override {
    if (!progress(0.0)) return Failure{"the trace was cancelled"};
    Result<optics::TraceResults> results = optics::traceDesign(options_, numbers_, progress);
    if (!results) return results.failure();
    results_ = std::move(*results);
    return Done{};
  }

  unsigned long design() const { return design_; }
  std::optional<optics::TraceResults>& results() { return results_; }

 private:
  DesignNumbers numbers_;
  DesignOptions options_;
  unsigned long design_ = 0;
  std::optional<optics::TraceResults> results_;
};

// Ties the form to what was derived from it. Whatever changes form_ must also renew check_, reset
// traced_ and raise design_, as setText and open do; otherwise the window would show numbers or a
// trace of another design.
class FormSession : public DesignSession {
 public:
  explicit FormSession(DesignForm form) : form_(std::move(form)), check_(form_.check()) {}

  std::vector<FieldInfo> fields() const override { return formFields(); }

  // Starts from the typed text and replaces it for a dimension that is not given: with width and
  // focal typed, the depth shows the computed value, or nothing while there are no numbers. An
  // unknown name gives an empty state.
  FieldState field(const std::string& name) const override {
    FieldState state;
    const FieldInfo* info = fieldNamed(name);
    if (info == nullptr) return state;
    state.text = form_.text(name);
    // Until the options can be read, lengths are labelled in millimetres.
    const Unit unit = check_.options ? check_.options->unit : Unit::Millimetre;
    if (info->role == FieldRole::Dimension) {
      const std::vector<std::string>& given = form_.given();
      state.given = std::find(given.begin(), given.end(), name) != given.end();
      if (!state.given) state.text = check_.numbers ? computed(name, *check_.numbers, unit) : "";
    }
    if (name == "--unit" && state.text.empty()) state.text = std::string(unitName(unit));
    if (const auto message = check_.messages.find(name); message != check_.messages.end()) {
      state.message = message->second;
    }
    if (info->kind == FieldKind::Length) {
      // The note shows the unit a bare number is read in: "1200" gets the note "mm", "1.2m" gets
      // none. Computed lengths are bare numbers and get it too.
      state.unit_note = endsInUnit(state.text) ? "" : std::string(unitName(unit));
    } else {
      state.unit_note = info->note;
    }
    return state;
  }

  void setText(const std::string& name, const std::string& text) override {
    form_.setText(name, text);
    check_ = form_.check();
    traced_.reset();
    ++design_;
  }

  // Needs only the numbers, so a design whose template is refused still has a report, without its
  // page summary. The trace is passed as null until one is shown.
  std::string report() const override {
    if (!check_.numbers || !check_.options) return "";
    return textReport(*check_.numbers, *check_.options, check_.pages, traced_ ? &*traced_ : nullptr);
  }

  bool traceAsked() const override { return check_.options && check_.options->trace.has_value(); }

  // Hands out a run with its own copies, so fields may change while it goes. ready() is tested
  // first because the numbers and options are dereferenced on the next line.
  Result<std::unique_ptr<TraceRun>> traceRun() const override {
    if (!check_.ready() || !traceAsked()) return Failure{"switch the trace on and fix the fields first"};
    return std::unique_ptr<TraceRun>(std::make_unique<FormTraceRun>(*check_.numbers, *check_.options, design_));
  }

  // Takes over the results only if they fit the design on show: a run made at count 3 is turned
  // down once an edit has raised the count to 4. The pointer form of dynamic_cast gives null for
  // another kind of run instead of throwing. The results are moved out, so the run is spent
  // afterwards.
  bool showTrace(TraceRun& run) override {
    auto* finished = dynamic_cast<FormTraceRun*>(&run);
    if (finished == nullptr || finished->design() != design_ || !finished->results()) return false;
    traced_ = std::move(finished->results());
    return true;
  }

  Result<std::string> fluxPicture() const override {
    // No trace to show is not a failure: the caller gets an empty picture.
    if (!traced_ || !check_.options) return std::string();
    return fluxPng(*traced_, check_.options->unit);
  }

  std::string problem() const override { return check_.problem; }
  bool ready() const override { return check_.ready(); }

  PictureParts pictureParts() const override {
    PictureParts parts;
    // A length not given counts as 0, the same as one typed as 0.
    const auto given = [](const std::optional<double>& length_mm) { return length_mm.value_or(0.0) > 0.0; };
    if (check_.options && (given(check_.options->thickness_mm) || given(check_.options->rib_depth_mm))) {
      parts.rib_outline = Shown::Shown;
    }
    if (check_.content && check_.content->petals && check_.plan && check_.plan->petals) parts.petal = Shown::Shown;
    return parts;
  }

  // Paints the background in any case, so a design with faults shows an empty area. After the
  // translate and scale, the drawing units are millimetres of the sheets' frame. The save and
  // restore keep that transform from the caller's later drawing.
  void drawPicture(cairo_t* cr, double width_px, double height_px, const PictureView& view) const override {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.82, 0.83, 0.85);
    cairo_rectangle(cr, 0.0, 0.0, width_px, height_px);
    cairo_fill(cr);
    if (check_.content && check_.plan && check_.numbers) {
      OverviewMarks marks = overviewMarks(view);
      const PictureFit fit = pictureFit(overviewSize(*check_.content, *check_.plan, marks), width_px, height_px, view);
      cairo_translate(cr, fit.left_px, fit.top_px);
      cairo_scale(cr, fit.scale_px_per_mm, fit.scale_px_per_mm);
      marks.receiver_diameter_mm = check_.numbers->receiver.round_diameter_mm;
      // One pixel in millimetres: at 2 px per mm this is 0.5, so a thin line stays visible however
      // far the picture is zoomed out.
      marks.thinnest_line_mm = 1.0 / fit.scale_px_per_mm;
      if (view.rib_outline == Shown::Hidden && pictureParts().rib_outline == Shown::Shown) {
        // The curve alone, as the template draws it without a thickness or rib.
        TemplateContent curve = *check_.content;
        // The zeros stand for no thickness and no rib. The lines are changed in a copy, so the
        // checked content keeps its rib for the next drawing, and the sheets stay as planned.
        TemplateLines lines = templateLines(curve.parabola, curve.span, 0.0, 0.0);
        curve.cut_lines = std::move(lines.cut_lines);
        curve.guide_lines = std::move(lines.guide_lines);
        drawTemplateOverview(cr, curve, *check_.plan, marks);
      } else {
        drawTemplateOverview(cr, *check_.content, *check_.plan, marks);
      }
    }
    cairo_restore(cr);
  }

  std::string pointerText(double x_px, double y_px, double width_px, double height_px,
                          const PictureView& view) const override {
    if (!check_.plan || !check_.options || !check_.content) return "";
    const RectMm& covered = check_.plan->drawing.covered;
    // The fit must be made from the same marks and view as in drawPicture, or the position read
    // would drift from the picture.
    const PictureFit fit =
        pictureFit(overviewSize(*check_.content, *check_.plan, overviewMarks(view)), width_px, height_px, view);
    // Undoes the fit. With left 20, scale 1.9 and the sheets starting at -200 mm, a pointer at 400
    // px gives -200 + 380 / 1.9 = 0 mm. For y the sign turns, since pixels count downwards and the
    // design's millimetres upwards.
    const double x_mm = covered.left_mm + (x_px - fit.left_px) / fit.scale_px_per_mm;
    const double y_mm = covered.top_mm - (y_px - fit.top_px) / fit.scale_px_per_mm;
    const Unit unit = check_.options->unit;
    // One decimal fewer than other lengths show, but at least one.
    const int decimals = std::max(1, lengthDecimals(unit) - 1);
    const std::string name(unitName(unit));
    return "x " + fixed(toUnit(x_mm, unit), decimals) + " " + name + ", y " + fixed(toUnit(y_mm, unit), decimals) +
           " " + name;
  }

  std::string suggestedName(ExportKind kind) const override {
    switch (kind) {
      case ExportKind::Template: return "template.pdf";
      case ExportKind::CutSvg: return "cut.svg";
      case ExportKind::CutDxf: return "cut.dxf";
      case ExportKind::PointTable: return "points.csv";
    }
    return "design";
  }

  // Stricter than check(), which leaves refused fields out: here a single refused field ends the
  // export before anything is written. The path is joined with `=`, so one that begins with a dash
  // is still read as the value.
  Status exportFile(ExportKind kind, const std::string& path) const override {
    // The options read again with this one output, and its bytes made by
    // the same writers the command calls.
    std::vector<std::string> args = form_.arguments();
    args.push_back(std::string(exportOption(kind)) + "=" + path);
    Result<ParsedDesign> parsed = parseDesignOptions(args);
    if (!parsed) return parsed.failure();
    const DesignOptions& options = parsed->options;
    Result<DesignNumbers> numbers = designNumbers(options);
    if (!numbers) return numbers.failure();
    Result<std::string> bytes = exportBytes(kind, options, *numbers);
    if (!bytes) return bytes.failure();
    return writeOutputFile(path, *bytes);
  }

  // Saves the texts as typed without asking for ready(), so a design with a field still to fix can
  // be put away and opened again.
  Status save(const std::string& path) const override {
    return writeOutputFile(path, designFileText(form_.shape(), form_.typed()));
  }

  // A file that cannot be read or parsed leaves the session as it was. Values that parse as JSON
  // but make no sense are loaded, and show up as messages of the new check.
  Status open(const std::string& path) override {
    Result<DesignFile> file = readDesignFile(path);
    if (!file) return file.failure();
    form_ = DesignForm(*file);
    check_ = form_.check();
    traced_.reset();
    ++design_;
    return Done{};
  }

  std::string commandLine() const override { return form_.commandLine(); }

  // Repeats the template steps of check() with the dialog's paper in place of the --paper option;
  // 210 by 297 gives a paper named "210x297mm". print_ is replaced only at the end, so a failure
  // leaves the earlier sheets in place. Returns the number of sheets, and the sheet calls below
  // take an index into them.
  Result<int> printSheets(double paper_width_mm, double paper_height_mm) override {
    if (!check_.ready()) return Failure{check_.problem.empty() ? "the design has a field to fix" : check_.problem};
    const DesignOptions& options = *check_.options;
    const Paper paper{fixed(paper_width_mm, 0) + "x" + fixed(paper_height_mm, 0) + "mm", paper_width_mm,
                      paper_height_mm};
    if (Status fits = checkTemplateSize(options, *check_.numbers, paper); !fits) return fits.failure();
    TemplateContent content = templateContent(options, *check_.numbers);
    const int max_sheets = static_cast<int>(std::min<long long>(options.max_sheets, std::numeric_limits<int>::max()));
    Result<TemplatePlan> plan = planTemplate(content, sheetSettings(options, paper), max_sheets);
    if (!plan) return plan.failure();
    content.title_lines = reportLines(*check_.numbers, options, pagesSummary(paper, *plan));
    auto job = std::make_unique<PrintJob>(std::move(content), std::move(*plan));
    // The pages refer to the content and plan inside the job, so they are made once both are in
    // their final place on the heap. Moving the pointer into print_ does not move the job itself.
    job->pages.emplace(job->content, job->plan);
    print_ = std::move(job);
    return static_cast<int>(print_->pages->count());
  }

  SheetTurn printSheetTurn(int index) const override {
    // Without a job, and for a square sheet, the turn is portrait.
    if (!print_) return SheetTurn::Portrait;
    const SheetSize size = print_->pages->size(index);
    return size.width_mm > size.height_mm ? SheetTurn::Landscape : SheetTurn::Portrait;
  }

  void drawPrintSheet(cairo_t* cr, int index) const override {
    if (print_) print_->pages->draw(cr, index);
  }

 private:
  // Expects the name of a dimension: whatever is not one of the four tested gives the f-ratio. A
  // width of 1200 mm with a focal length of 300 mm shows as "0.2500" there.
  static std::string computed(const std::string& name, const DesignNumbers& numbers, Unit unit) {
    const auto length = [&](double mm) { return fixed(toUnit(mm, unit), lengthDecimals(unit)); };
    if (name == "--width") return length(numbers.width_mm);
    if (name == "--focal") return length(numbers.focal_mm);
    if (name == "--depth") return length(numbers.depth_mm);
    if (name == "--rim-angle") return fixed(numbers.rim_angle_deg, 3);
    return fixed(numbers.f_ratio, 4);
  }

  // Must stay declared before check_: members are initialised in this order, and the constructor
  // makes check_ from form_.
  DesignForm form_;
  FormCheck check_;
  unsigned long design_ = 0;  // counts the changes, so that a trace knows the design it was made for
  // Set only by showTrace and emptied by a change, so a value here belongs to the current design.
  std::optional<optics::TraceResults> traced_;
  // The template laid out for the print dialog's paper.
  struct PrintJob {
    PrintJob(TemplateContent c, TemplatePlan p) : content(std::move(c)), plan(std::move(p)) {}
    TemplateContent content;
    TemplatePlan plan;
    std::optional<TemplatePages> pages;  // over the two above
  };
  std::unique_ptr<PrintJob> print_;
};

}  // namespace

Result<std::unique_ptr<DesignSession>> openDesignSession(const ParsedDesign& parsed) {
  // The window draws the design and its template from the start.
  if (Status loaded = on_demand::loadCairo(); !loaded) return loaded.failure();
  if (Status loaded = on_demand::loadPaper(); !loaded) return loaded.failure();
  return std::unique_ptr<DesignSession>(std::make_unique<FormSession>(DesignForm(parsed)));
}

}  // namespace velquarin::design
