// The design command runs in two stages, so that a refused design writes
// nothing at all: first every option is read and checked and every output is
// worked out in memory; only then are the files written, each whole or not at
// all, and the report printed last.
#include "design/command.h"

#include <cstdio>
#include <optional>

#include "design/design_form.h"
#include "design/model/numbers.h"
#include "design/option_parsing.h"
#include "design/outputs/cut_files.h"
#include "design/outputs/full_size_template.h"
#include "design/outputs/output_file.h"
#include "design/outputs/point_table.h"
#include "design/outputs/report.h"

namespace velquarin::design {

namespace {

void complain(const std::string& message) {
  const std::string line = "velquarin design: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int usageError(const std::string& message) {
  complain(message);
  return kStatusUsage;
}

Failure failing(const std::string& message, int status) { return Failure{message, 0, status}; }

// The window shows the design and writes its files on request: an output
// asked for on the line is refused.
Status checkWindowOptions(const ParsedDesign& parsed) {
  for (const TypedOption& option : parsed.typed) {
    if (isOutputOption(option.name)) return Failure{"--window and " + option.name + ": the window writes its files itself"};
  }
  return Done{};
}

}  // namespace

Result<PreparedDesign> prepareDesign(const DesignOptions& options) {
  Result<DesignNumbers> numbers = designNumbers(options);
  if (!numbers) return failing(numbers.error(), kStatusUsage);
  PreparedDesign prepared{*numbers, {}, std::nullopt};

  std::vector<PendingOutput>& outputs = prepared.outputs;
  if (options.csv_file) {
    Result<std::string> table = pointTableCsv(numbers->parabola, options.step_mm, options.unit);
    if (!table) return failing(table.error(), kStatusUsage);
    outputs.push_back({*options.csv_file, std::move(*table)});
  }
  if (Status cut = checkCutOptions(options, numbers->parabola); !cut) return failing(cut.error(), kStatusUsage);
  Result<std::vector<CutFile>> cut_files = cutFiles(options, numbers->parabola);
  if (!cut_files) return failing(cut_files.error(), kStatusWriteFailed);
  for (CutFile& file : *cut_files) outputs.push_back({std::move(file.name), std::move(file.bytes)});
  // The template (--pdf, --print), worked out before anything is written,
  // gives the report its pages summary.
  if (options.pdf_file || options.print_destination) {
    Result<FullSizeTemplate> made = buildFullSizeTemplate(options, *numbers);
    if (!made) return failing(made.error(), kStatusUsage);
    if (options.pdf_file) outputs.push_back({*options.pdf_file, made->pdf});
    prepared.full_size = std::move(*made);
  }
  return prepared;
}

int runDesignCommand(const std::vector<std::string>& args, TemplatePrinter& printer, DesignWindow& window) {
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
  if (parsed->face == DesignFace::Window) {
    if (Status fits = checkWindowOptions(*parsed); !fits) return usageError(fits.error() + " (see velquarin design --help)");
    std::unique_ptr<DesignSession> session = openDesignSession(*parsed);
    if (Status shown = window.show(*session); !shown) {
      complain(shown.error());
      return kStatusWriteFailed;
    }
    return 0;
  }

  // At most one output may take standard output, and then the text report
  // stays off it; the JSON report, asked for by name, cannot share it.
  std::optional<std::string> on_standard_output;
  for (const auto& [option, file] : {std::pair{"--csv", options.csv_file}, std::pair{"--pdf", options.pdf_file},
                                     std::pair{"--svg", options.svg_file}, std::pair{"--dxf", options.dxf_file}}) {
    if (file != "-") continue;
    if (on_standard_output) return usageError(*on_standard_output + " and " + option + " both ask for standard output");
    on_standard_output = option;
  }
  if (on_standard_output && options.format == ReportFormat::Json) {
    return usageError(*on_standard_output + " - and --json both ask for standard output");
  }

  Result<PreparedDesign> prepared = prepareDesign(options);
  if (!prepared) {
    if (prepared.failure().code == kStatusUsage) return usageError(prepared.error());
    complain(prepared.error());
    return prepared.failure().code;
  }
  const DesignNumbers& numbers = prepared->numbers;
  const std::optional<FullSizeTemplate>& full_size = prepared->full_size;
  std::optional<PagesSummary> pages;
  if (full_size) pages = full_size->pages;

  for (const PendingOutput& output : prepared->outputs) {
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
  const std::string report = options.format == ReportFormat::Json ? jsonReport(numbers, options.unit, pages)
                                                                  : textReport(numbers, options.unit, pages);
  if (Status written = writeOutputFile("-", report); !written) {
    complain(written.error());
    return kStatusWriteFailed;
  }
  return 0;
}

}  // namespace velquarin::design
