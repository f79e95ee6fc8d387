// The design window's state, apart from any toolkit: the text of every field
// as typed, which two of the five dimensions are given (the two typed last),
// and what the command makes of it all. Every check is the command's own:
// the fields become a command line, read by the same parser, and a refused
// option's line is shown beside its field.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/design_file.h"
#include "design/design_session.h"
#include "design/drawing/template_pdf.h"
#include "design/model/numbers.h"
#include "design/model/options.h"
#include "design/option_parsing.h"
#include "design/outputs/report.h"

namespace velquarin::design {

// Every field of the window, in the order shown: shape, unit, the five
// dimensions, then each option that shapes the design or its outputs.
const std::vector<FieldInfo>& formFields();

// What the command makes of the fields.
struct FormCheck {
  std::map<std::string, std::string> messages;  // a refused field's name to the command's line
  std::string problem;                          // a failure no one field is to blame for
  std::optional<DesignOptions> options;
  std::optional<DesignNumbers> numbers;
  std::optional<TemplateContent> content;  // the template, laid out for its paper
  std::optional<TemplatePlan> plan;
  std::optional<PagesSummary> pages;
  bool ready() const { return messages.empty() && problem.empty() && numbers.has_value() && plan.has_value(); }
};

class DesignForm {
 public:
  DesignForm() = default;
  // The options of a command line (or a design file read through --from).
  explicit DesignForm(const ParsedDesign& parsed);
  explicit DesignForm(const DesignFile& file);

  // The user typed `text` into the field `name` (see formFields()); a
  // dimension typed becomes one of the two given, the older of the two
  // before it turning into a computed one.
  void setText(const std::string& name, const std::string& text);
  std::string text(const std::string& name) const;
  // The given dimensions, the one typed last at the back.
  const std::vector<std::string>& given() const { return given_; }
  Shape shape() const { return shape_; }

  // The design's options as typed: the shape's flag for a dish, the two
  // given dimensions, and every other field not left empty, in the order of
  // formFields().
  std::vector<TypedOption> typed() const;
  // The same as arguments of `velquarin design`.
  std::vector<std::string> arguments() const;
  // "velquarin design --width 1.2m …", each word quoted for a shell where needed.
  std::string commandLine() const;

  FormCheck check() const;

 private:
  void take(const std::vector<TypedOption>& options, Shape shape);

  Shape shape_ = Shape::Trough;
  std::map<std::string, std::string> texts_;
  std::vector<std::string> given_;
};

// A word as a POSIX shell reads it back: as it is when it is safe, else in
// single quotes.
std::string shellWord(const std::string& word);

// The session the window shows, on the design the options give.
// The failure is a library the window needs that cannot be loaded.
Result<std::unique_ptr<DesignSession>> openDesignSession(const ParsedDesign& parsed);

}  // namespace velquarin::design
