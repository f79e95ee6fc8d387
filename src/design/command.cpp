// The design command runs in two stages, so that a refused design writes
// nothing at all: first every option is read and checked and every output,
// the report included, is worked out in memory; then the template is printed
// if asked for, and last every output is written, all or none (OutputSet).
#include "design/command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "design/design_form.h"
#include "design/model/numbers.h"
#include "design/optics/design_trace.h"
#include "design/optics/tracer.h"
#include "design/option_parsing.h"
#include "design/outputs/cut_files.h"
#include "design/outputs/flux_outputs.h"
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

// The window shows the design and writes its files on request: an output
// asked for on the line is refused.
Status checkWindowOptions(const ParsedDesign& parsed) {
  for (const TypedOption& option : parsed.typed) {
    if (isOutputOption(option.name)) {
      return Failure{"--window and " + option.name + ": the window writes its files itself"};
    }
  }
  return Done{};
}

// Whether a word of the line is --pdf or --print (a value that happens to be
// one only costs a wasted start).
bool namesTemplateOutput(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "--pdf" || arg == "--print" || arg.starts_with("--pdf=") || arg.starts_with("--print=");
  });
}

}  // namespace

int runDesignCommand(const std::vector<std::string>& args, TemplatePrinter& printer, DesignWindow& window,
                     StandardDescriptors standard) {
  // The entry has set the process's signal policy: a closed pipe or a
  // file-size limit is a failed write with a message, not a silent death.
  // Until the end, an ending signal removes any temporary file first, however
  // long the run waits on a pipe or a paper setting.
  std::optional<RemoveTemporariesOnSignals> on_signals;
  on_signals.emplace();
  // A template's text needs fontconfig set up, which takes longer than
  // working out the whole template: a line that names a template output
  // starts it now, before its options are read, beside the work. Without
  // it, fontconfig is set up at the first text, as it would be anyway.
  if (namesTemplateOutput(args)) on_demand::prepareFontsAhead();
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  if (!parsed) return usageError(parsed.error() + " (see velquarin design --help)");
  if (parsed->action != DesignAction::Run) {
    const std::string text =
        parsed->action == DesignAction::ShowHelp ? designHelpText() : designVersionText() + "\n";
    if (Status shown = writeOutputFile("-", text, standard); !shown) {
      complain(shown.error());
      return kStatusWriteFailed;
    }
    return 0;
  }
  const DesignOptions& options = parsed->options;
  if (parsed->face == DesignFace::Window) {
    if (Status fits = checkWindowOptions(*parsed); !fits) return usageError(fits.error() + " (see velquarin design --help)");
    // The window takes the ending signals over: they close it.
    on_signals.reset();
    Result<std::unique_ptr<DesignSession>> session = openDesignSession(*parsed);
    if (!session) {
      complain(session.error());
      return kStatusWriteFailed;
    }
    if (Status shown = window.show(**session); !shown) {
      complain(shown.error());
      return kStatusWriteFailed;
    }
    return 0;
  }

  Result<DesignNumbers> numbers = designNumbers(options);
  if (!numbers) return usageError(numbers.error());
  if (options.bare_dimension) {
    if (const std::optional<std::string> warning = assumedUnitWarning(
            options.bare_dimension->name, options.bare_dimension->value, options.unit, numbers->width_mm)) {
      complain(*warning);
    }
  }

  // Every output of the run goes into one set, written all or none at the end.
  OutputSet outputs(standard);
  if (options.csv_file) {
    if (Status rows = checkPointTable(numbers->parabola, options.step_mm); !rows) return usageError(rows.error());
    // The table is made as it is written, a piece at a time, however long it is.
    OutputSet::Source table = [parabola = numbers->parabola, &options](const OutputSet::Sink& sink) {
      return writePointTable(parabola, options.step_mm, options.unit, options.thickness_mm, sink);
    };
    if (Status added = outputs.add("--csv " + *options.csv_file, *options.csv_file, std::move(table)); !added) {
      return usageError(added.error());
    }
  }
  if (Status cut = checkCutOptions(options, numbers->parabola); !cut) return usageError(cut.error());
  // cairo draws the template and the SVG, libpaper knows the system's paper;
  // either missing is a fault of the installation, reported as one line.
  const bool draws_template = options.pdf_file || options.print_destination;
  const bool draws_flux = options.trace && options.trace->flux_png_file;
  if (draws_template || options.svg_file || draws_flux) {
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
  // The template's paper and least sheet count are checked before any
  // outline is fitted: a design too large for them is refused at once.
  std::optional<Paper> paper;
  if (draws_template) {
    Result<Paper> chosen = templatePaper(options);
    if (!chosen) return usageError(chosen.error());
    paper = *chosen;
    if (Status fits = checkTemplateSize(options, *numbers, *paper); !fits) return usageError(fits.error());
  }
  Result<std::vector<CutFile>> cut_files = cutFiles(options, numbers->parabola);
  if (!cut_files) {
    complain(cut_files.error());
    return kStatusWriteFailed;
  }
  bool svg_added = false;
  for (CutFile& file : *cut_files) {
    // The SVG comes first when both are asked for.
    const bool svg = !svg_added && options.svg_file && *options.svg_file == file.name;
    svg_added = svg_added || svg;
    const std::string label = (svg ? "--svg " : "--dxf ") + file.name;
    if (Status added = outputs.add(label, file.name, std::move(file.bytes)); !added) return usageError(added.error());
  }
  // The template (--pdf, --print), worked out before anything is written,
  // gives the report its pages summary.
  std::optional<PagesSummary> pages;
  std::optional<FullSizeTemplate> full_size;
  if (draws_template) {
    Result<FullSizeTemplate> made = buildFullSizeTemplate(options, *numbers, *paper);
    if (!made) return usageError(made.error());
    pages = made->pages;
    full_size = std::move(*made);
  }
  // A template that is printed is drawn once, in memory, for the printer and
  // the file; one that is only written is drawn into its file as it goes.
  std::optional<std::string> printed_pdf;
  if (options.print_destination) {
    Result<std::string> pdf = full_size->pdf();
    if (!pdf) return usageError(pdf.error());
    printed_pdf = std::move(*pdf);
  }
  if (options.pdf_file) {
    const std::string label = "--pdf " + *options.pdf_file;
    Status added = printed_pdf ? outputs.add(label, *options.pdf_file, *printed_pdf)
                               : outputs.add(label, *options.pdf_file,
                                             OutputSet::Source([drawn = *full_size](const OutputSet::Sink& sink) {
                                               return drawn.writePdf(sink);
                                             }));
    if (!added) return usageError(added.error());
  }

  std::optional<optics::TraceResults> traced;
  if (options.trace) {
    TraceProgress progress;
    // The progress never cancels: a failure is the options' (a receiver that
    // does not fit).
    Result<optics::TraceResults> results =
        optics::traceDesign(options, *numbers, [&progress](double share) { return progress(share); });
    if (!results) return usageError(results.error());
    traced = std::move(*results);
    if (const std::optional<std::string>& csv = options.trace->flux_csv_file) {
      if (Status added = outputs.add("--flux-csv " + *csv, *csv, fluxCsv(*traced, options.unit)); !added) {
        return usageError(added.error());
      }
    }
    if (const std::optional<std::string>& png = options.trace->flux_png_file) {
      Result<std::string> picture = fluxPng(*traced, options.unit);
      if (!picture) {
        complain(picture.error());
        return kStatusWriteFailed;
      }
      if (Status added = outputs.add("--flux " + *png, *png, std::move(*picture)); !added) {
        return usageError(added.error());
      }
    }
  }
  const optics::TraceResults* traced_results = traced ? &*traced : nullptr;

  // The report goes to standard output unless an output took it; the JSON
  // report, asked for by name, cannot share it.
  if (options.format == ReportFormat::Json || !outputs.takesStandardOutput()) {
    const std::string report = options.format == ReportFormat::Json
                                   ? jsonReport(*numbers, options, pages, traced_results)
                                   : textReport(*numbers, options, pages, traced_results);
    const std::string label = options.format == ReportFormat::Json ? "--json" : "the report";
    if (Status added = outputs.add(label, "-", report); !added) return usageError(added.error());
  }

  // Printing first, so that a refused job leaves no file behind; while the
  // printing system is waited on, its own handling of the ending signals holds.
  if (options.print_destination) {
    on_signals.reset();
    const Result<PrintedJob> printed = printer.printPdf(*options.print_destination, *printed_pdf, full_size->paper,
                                                        "velquarin design: full-size template");
    if (!printed) {
      complain(printed.error());
      return kStatusWriteFailed;
    }
    on_signals.emplace();
    const int sheets = full_size->pages.count;
    complain("sent " + std::to_string(sheets) + (sheets == 1 ? " sheet of " : " sheets of ") + full_size->paper.name +
             " to the printer " + printed->printer + " as job " + std::to_string(printed->job_id));
  }
  if (Status written = outputs.write(); !written) {
    complain(written.error());
    return kStatusWriteFailed;
  }
  return 0;
}

}  // namespace velquarin::design
