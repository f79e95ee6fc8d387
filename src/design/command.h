// `velquarin design`: reads the options, works out the design, writes the
// files asked for and prints the report.
#pragma once

#include <string>
#include <vector>

#include "design/outputs/output_file.h"
#include "design/outputs/template_printer.h"

namespace velquarin::design {

// Runs the design command on the arguments after `design` and returns the
// exit status: 0, 1 when an output could not be written, 2 for a usage error.
// Messages go to standard error, one line each. `--print` goes to `printer`;
// `standard` tells which standard descriptors were closed at the start.
int runDesignCommand(const std::vector<std::string>& args, TemplatePrinter& printer,
                     StandardDescriptors standard = {});

}  // namespace velquarin::design
