// The design command runs in two stages, so that a refused design writes
// nothing at all: first every option is read and checked and every output is
// worked out in memory; only then are the files written, each whole or not at
// all, and the report printed last.
#include "design/command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "design/model/numbers.h"
#include "design/optics/tracer.h"
#include "design/option_parsing.h"
#include "design/outputs/cut_files.h"
#include "design/outputs/full_size_template.h"
#include "design/outputs/output_file.h"
#include "design/outputs/point_table.h"
#include "design/outputs/report.h"
#include "on_demand/libraries.h"

namespace velquarin::design {

namespace {

constexpr int kStatusWriteFailed = 1;
constexpr int kStatusUsage = 2;

void complain(const std::string& message) {
  const std::string line = "velquarin design: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int usageError(const std::string& message) {
  complain(message);
  return kStatusUsage;
}

// The trace's progress on standard error, when that is a terminal and the
// run has taken over a second; the line is cleared at the end.
class TraceProgress {
 public:
  TraceProgress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  ~TraceProgress() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  TraceProgress(const TraceProgress&) = delete;
  TraceProgress& operator=(const TraceProgress&) = delete;

  bool operator()(double share) {
    if (!terminal_ || std::chrono::steady_clock::now() - started_ < std::chrono::seconds(1)) return true;
    std::fprintf(stderr, "\rvelquarin design: tracing, %3.0f %%", share * 100.0);
    std::fflush(stderr);
    shown_ = true;
    return true;
  }

 private:
  bool terminal_ = false;
  bool shown_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// One output ready to be written.
struct PendingOutput {
  std::string name;
  std::string bytes;
};

}  // namespace

int runDesignCommand(const std::vector<std::string>& args, TemplatePrinter& printer) {
  // The entry has set the process's signal policy: a closed pipe or a
  // file-size limit is a failed write with a message, not a silent death.
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  if (!parsed) return usageError(parsed.error() + " (see velquarin design --help)");
  if (parsed->action != DesignAction::Run) {
    const std::string text =
        parsed->action == DesignAction::ShowHelp ? designHelpText() : designVersionText() + "\n";
    if (Status shown = writeOutputFile("-", text); !shown) {
      complain(shown.error());
      return kStatusWriteFailed;
    }
    return 0;
  }
  const DesignOptions& options = parsed->options;

  // At most one output may take standard output, and then the text report
  // stays off it; the JSON report, asked for by name, cannot share it.
  std::optional<std::string> on_standard_output;
  const std::optional<std::string> no_file;
  const std::optional<std::string>& flux_png = options.trace ? options.trace->flux_png_file : no_file;
  const std::optional<std::string>& flux_csv = options.trace ? options.trace->flux_csv_file : no_file;
  for (const auto& [option, file] : {std::pair{"--csv", options.csv_file}, std::pair{"--pdf", options.pdf_file},
                                     std::pair{"--svg", options.svg_file}, std::pair{"--dxf", options.dxf_file},
                                     std::pair{"--flux", flux_png}, std::pair{"--flux-csv", flux_csv}}) {
    if (file != "-") continue;
    if (on_standard_output) return usageError(*on_standard_output + " and " + option + " both ask for standard output");
    on_standard_output = option;
  }
  if (on_standard_output && options.format == ReportFormat::Json) {
    return usageError(*on_standard_output + " - and --json both ask for standard output");
  }

  Result<DesignNumbers> numbers = designNumbers(options);
  if (!numbers) return usageError(numbers.error());

  std::vector<PendingOutput> outputs;
  if (options.csv_file) {
    Result<std::string> table = pointTableCsv(numbers->parabola, options.step_mm, options.unit);
    if (!table) return usageError(table.error());
    outputs.push_back({*options.csv_file, std::move(*table)});
  }
  if (Status cut = checkCutOptions(options, numbers->parabola); !cut) return usageError(cut.error());
  // cairo draws the template and the SVG, libpaper knows the system's paper;
  // either missing is a fault of the installation, reported as one line.
  const bool draws_template = options.pdf_file || options.print_destination;
  if (draws_template || options.svg_file) {
    if (Status loaded = on_demand::loadCairo(); !loaded) {
      complain(loaded.error());
      return kStatusWriteFailed;
    }
  }
  if (draws_template) {
    if (Status loaded = on_demand::loadPaper(); !loaded) {
      complain(loaded.error());
      return kStatusWriteFailed;
    }
  }
  Result<std::vector<CutFile>> cut_files = cutFiles(options, numbers->parabola);
  if (!cut_files) {
    complain(cut_files.error());
    return kStatusWriteFailed;
  }
  for (CutFile& file : *cut_files) outputs.push_back({std::move(file.name), std::move(file.bytes)});
  // The template (--pdf, --print), worked out before anything is written,
  // gives the report its pages summary.
  std::optional<PagesSummary> pages;
  std::optional<FullSizeTemplate> full_size;
  if (draws_template) {
    Result<FullSizeTemplate> made = buildFullSizeTemplate(options, *numbers);
    if (!made) return usageError(made.error());
    pages = made->pages;
    if (options.pdf_file) outputs.push_back({*options.pdf_file, made->pdf});
    full_size = std::move(*made);
  }

  std::optional<optics::TraceResults> traced;
  if (options.trace) {
    Result<optics::Scene> scene = optics::makeScene(*numbers, *options.trace);
    if (!scene) return usageError(scene.error());
    TraceProgress progress;
    Result<optics::TraceResults> results =
        optics::trace(*scene, {options.trace->threads, [&progress](double share) { return progress(share); }});
    if (!results) {
      complain(results.error());
      return kStatusWriteFailed;
    }
    traced = std::move(*results);
  }

  for (const PendingOutput& output : outputs) {
    if (Status written = writeOutputFile(output.name, output.bytes); !written) {
      complain(written.error());
      return kStatusWriteFailed;
    }
  }
  if (options.print_destination) {
    if (Status printed = printer.printPdf(*options.print_destination, full_size->pdf, full_size->paper,
                                          "velquarin design: full-size template");
        !printed) {
      complain(printed.error());
      return kStatusWriteFailed;
    }
  }
  if (on_standard_output) return 0;
  const optics::TraceResults* traced_results = traced ? &*traced : nullptr;
  const std::string report = options.format == ReportFormat::Json
                                 ? jsonReport(*numbers, options.unit, pages, traced_results)
                                 : textReport(*numbers, options.unit, pages, traced_results);
  if (Status written = writeOutputFile("-", report); !written) {
    complain(written.error());
    return kStatusWriteFailed;
  }
  return 0;
}

}  // namespace velquarin::design
