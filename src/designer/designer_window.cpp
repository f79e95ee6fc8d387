#include "designer/designer_window.h"

#include <algorithm>

#include "designer/template_print.h"

namespace velquarin::designer {

namespace {

void setProperty(Gtk::Widget& widget, Gtk::Accessible::Property property, const Glib::ustring& text) {
  Glib::Value<Glib::ustring> value;
  value.init(Glib::Value<Glib::ustring>::value_type());
  value.set(text);
  widget.update_property(property, value);
}

// The name a screen reader reads, and the tests find the control by, for a
// control with no label of its own. (A field's name is its label's, through
// the mnemonic; a second name would be read after it.)
void nameFor(Gtk::Widget& widget, const Glib::ustring& name) {
  setProperty(widget, Gtk::Accessible::Property::LABEL, name);
}

// A button's label with its mnemonic, naming the button for a screen reader
// (GTK 4.8 reads a button's own mnemonic label with its underscore).
Gtk::Label& mnemonicLabel(const std::string& text, Gtk::Widget& control) {
  auto* label = Gtk::make_managed<Gtk::Label>(text, true);
  label->set_mnemonic_widget(control);
  return *label;
}

struct Export {
  design::ExportKind kind;
  const char* action;
  const char* label;
  const char* title;
  const char* pattern;
};

constexpr Export kExports[] = {
    {design::ExportKind::Template, "export", "E_xport template (PDF)", "Export the full-size template", "*.pdf"},
    {design::ExportKind::CutSvg, "export-svg", "Cut file S_VG", "Export the cut file (SVG)", "*.svg"},
    {design::ExportKind::CutDxf, "export-dxf", "Cut file _DXF", "Export the cut file (DXF)", "*.dxf"},
    {design::ExportKind::PointTable, "export-csv", "Point _table (CSV)", "Export the point table (CSV)", "*.csv"},
};

}  // namespace

DesignerWindow::DesignerWindow(design::DesignSession& session) : session_(session), picture_(session) {
  set_title("Velquarin design");
  set_default_size(1280, 820);

  for (const Export& item : kExports) {
    const design::ExportKind kind = item.kind;
    design_actions_.push_back(add_action(item.action, [this, kind] { exportAs(kind); }));
  }
  design_actions_.push_back(add_action("print", sigc::mem_fun(*this, &DesignerWindow::print)));
  trace_action_ = add_action("trace", sigc::mem_fun(*this, &DesignerWindow::trace));
  add_action("save", sigc::mem_fun(*this, &DesignerWindow::save));
  add_action("open", sigc::mem_fun(*this, &DesignerWindow::open));
  add_action("copy-command", sigc::mem_fun(*this, &DesignerWindow::copyCommand));

  auto* paned = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
  auto* fields_scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  fields_scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  fields_.set_margin(10);
  fields_.set_row_spacing(4);
  fields_.set_column_spacing(8);
  for (const design::FieldInfo& info : session_.fields()) rows_.emplace_back().info = info;
  // The first frame's fields: the shape, the unit and the five dimensions.
  const auto first_options = std::find_if(rows_.begin(), rows_.end(), [](const FieldRow& row) {
    return row.info.role == design::FieldRole::Dimension;
  });
  const auto after_dimensions = std::find_if(first_options, rows_.end(), [](const FieldRow& row) {
    return row.info.role != design::FieldRole::Dimension;
  });
  makeRows(static_cast<std::size_t>(after_dimensions - rows_.begin()));
  fields_scroll->set_child(fields_);
  fields_scroll->set_size_request(470, -1);
  paned->set_start_child(*fields_scroll);
  paned->set_resize_start_child(false);

  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  right->set_margin(8);
  makeButtons();
  right->append(buttons_);
  nameFor(picture_, "Picture");
  picture_.onPointer([this](const std::string& where) { pointer_.set_text(where); });
  right->append(picture_);
  pointer_.set_xalign(0.0);
  right->append(pointer_);
  problem_.set_xalign(0.0);
  problem_.set_wrap(true);
  right->append(problem_);
  report_.set_editable(false);
  report_.set_monospace(true);
  report_.set_cursor_visible(false);
  nameFor(report_, "Report");
  auto* report_scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  report_scroll->set_child(report_);
  report_scroll->set_min_content_height(300);
  right->append(*report_scroll);
  status_.set_xalign(0.0);
  status_.set_wrap(true);
  status_.set_selectable(true);
  right->append(status_);
  paned->set_end_child(*right);
  set_child(*paned);
  refresh();

  // The rest once the first frame is painted (the idle runs after the frame clock's paint).
  signal_realize().connect([this] {
    first_paint_ = get_frame_clock()->signal_paint().connect([this] {
      first_paint_.disconnect();
      rest_ = Glib::signal_idle().connect([this] {
        makeRest();
        return false;
      });
    });
  });
}

DesignerWindow::~DesignerWindow() {
  first_paint_.disconnect();
  rest_.disconnect();
}

Gtk::Widget* DesignerWindow::FieldRow::control() const {
  if (entry != nullptr) return entry;
  if (combo != nullptr) return combo;
  return check;
}

void DesignerWindow::makeRows(std::size_t end) {
  // Showing the session's text in a new field is not the user typing.
  updating_ = true;
  for (; made_rows_ < end; ++made_rows_) {
    FieldRow& row = rows_[made_rows_];
    const design::FieldInfo& info = row.info;
    if (info.group != group_) {
      group_ = info.group;
      auto* heading = Gtk::make_managed<Gtk::Label>();
      heading->set_markup("<b>" + Glib::Markup::escape_text(group_) + "</b>");
      heading->set_xalign(0.0);
      heading->set_margin_top(next_line_ == 0 ? 0 : 8);
      fields_.attach(*heading, 0, next_line_++, 4, 1);
    }
    row.line = next_line_;
    Gtk::Widget* control = nullptr;
    if (info.kind == design::FieldKind::Flag) {
      row.check = Gtk::make_managed<Gtk::CheckButton>();
      row.check->set_child(mnemonicLabel(info.label, *row.check));
      row.check->signal_toggled().connect([this, &row] { typed(row); });
      control = row.check;
    } else {
      auto* label = Gtk::make_managed<Gtk::Label>(info.label, true);
      label->set_xalign(0.0);
      fields_.attach(*label, 0, row.line, 1, 1);
      if (info.kind == design::FieldKind::Choice) {
        row.combo = Gtk::make_managed<Gtk::ComboBoxText>();
        for (const std::string& choice : info.choices) row.combo->append(choice, choice);
        row.combo->signal_changed().connect([this, &row] { typed(row); });
        label->set_mnemonic_widget(*row.combo);
        control = row.combo;
      } else {
        row.entry = Gtk::make_managed<Gtk::Entry>();
        row.entry->set_width_chars(12);
        row.entry->signal_changed().connect([this, &row] { typed(row); });
        label->set_mnemonic_widget(*row.entry);
        control = row.entry;
      }
    }
    fields_.attach(*control, info.kind == design::FieldKind::Flag ? 0 : 1, row.line,
                   info.kind == design::FieldKind::Flag ? 2 : 1, 1);
    row.note = Gtk::make_managed<Gtk::Label>();
    row.note->set_xalign(0.0);
    fields_.attach(*row.note, 2, row.line, 1, 1);
    if (info.role == design::FieldRole::Dimension) {
      row.given = Gtk::make_managed<Gtk::Label>();
      row.given->set_xalign(0.0);
      fields_.attach(*row.given, 3, row.line, 1, 1);
    }
    // The line below is the field's message, made when there is one.
    next_line_ += 2;
    showRow(row);
  }
  updating_ = false;
}

void DesignerWindow::makeButtons() {
  // Two lines of plain boxes: a flow box costs the first frame more than all
  // its buttons together.
  buttons_.set_orientation(Gtk::Orientation::VERTICAL);
  buttons_.set_spacing(4);
  auto* files = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  auto* design = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  buttons_.append(*files);
  buttons_.append(*design);
  const auto button = [&](Gtk::Box& line, const std::string& label, const std::string& action) {
    auto* made = Gtk::make_managed<Gtk::Button>();
    made->set_child(mnemonicLabel(label, *made));
    made->set_action_name(action);
    line.append(*made);
  };
  for (const Export& item : kExports) button(*files, item.label, std::string("win.") + item.action);
  button(*files, "_Print…", "win.print");
  button(*files, "_Save…", "win.save");
  button(*files, "Op_en…", "win.open");
  button(*design, "_Copy as command", "win.copy-command");
  button(*design, "T_race", "win.trace");
  auto* grid = Gtk::make_managed<Gtk::CheckButton>();
  grid->set_child(mnemonicLabel("Sheet _grid", *grid));
  grid->signal_toggled().connect([this, grid] {
    picture_.setSheetGrid(grid->get_active() ? design::Shown::Shown : design::Shown::Hidden);
  });
  design->append(*grid);
  auto* fit = Gtk::make_managed<Gtk::Button>();
  fit->set_child(mnemonicLabel("Zoom to _fit", *fit));
  fit->signal_clicked().connect([this] { picture_.fit(); });
  design->append(*fit);
}

void DesignerWindow::makeRest() { makeRows(rows_.size()); }

void DesignerWindow::typed(FieldRow& row) {
  if (updating_) return;
  std::string text;
  if (row.entry != nullptr) text = row.entry->get_text();
  if (row.combo != nullptr) text = row.combo->get_active_text();
  if (row.check != nullptr) text = row.check->get_active() ? "on" : "";
  session_.setText(row.info.name, text);
  refresh();
}

void DesignerWindow::refresh() {
  updating_ = true;
  for (std::size_t i = 0; i < made_rows_; ++i) showRow(rows_[i]);
  updating_ = false;
  const std::string report = session_.report();
  if (report != report_text_) {
    report_text_ = report;
    report_.get_buffer()->set_text(report_text_);
  }
  problem_.set_text(session_.problem());
  const bool ready = session_.ready();
  for (const auto& action : design_actions_) action->set_enabled(ready);
  trace_action_->set_enabled(ready && session_.traceAsked());
  picture_.queue_draw();
}

void DesignerWindow::showRow(FieldRow& row) {
  const design::FieldState state = session_.field(row.info.name);
  if (row.entry != nullptr && row.entry->get_text().raw() != state.text) {
    // Only what the user did not type changes under the cursor: the computed
    // dimensions, and every field after a design is opened.
    const bool typed_here = row.info.role != design::FieldRole::Dimension || state.given;
    if (!typed_here || !row.entry->has_focus()) row.entry->set_text(state.text);
  }
  if (row.combo != nullptr) {
    // An option left at its default shows the first choice, which is the default.
    if (state.text.empty()) {
      if (row.combo->get_active_row_number() < 0) row.combo->set_active(0);
    } else if (row.combo->get_active_text().raw() != state.text) {
      row.combo->set_active_id(state.text);
    }
  }
  if (row.check != nullptr) row.check->set_active(!state.text.empty());
  // The rest changes with the state alone; most keystrokes leave most fields as they were.
  if (row.shown == state) return;
  row.note->set_text(state.unit_note);
  if (row.given != nullptr) row.given->set_text(state.given ? "given" : "");
  if (row.message == nullptr && !state.message.empty()) {
    row.message = Gtk::make_managed<Gtk::Label>();
    row.message->set_xalign(0.0);
    row.message->set_wrap(true);
    row.message->set_max_width_chars(50);
    row.message->add_css_class("error");
    fields_.attach(*row.message, 0, row.line + 1, 4, 1);
  }
  if (row.message != nullptr) {
    row.message->set_text(state.message);
    row.message->set_visible(!state.message.empty());
  }
  Gtk::Widget* control = row.control();
  if (state.message.empty()) {
    control->remove_css_class("error");
  } else {
    control->add_css_class("error");
  }
  // A screen reader reads the field's line after its name: the command's
  // message, or whether a dimension is given or worked out.
  std::string description = state.message;
  if (description.empty() && row.info.role == design::FieldRole::Dimension) {
    description = state.given ? "given" : "computed";
  }
  setProperty(*control, Gtk::Accessible::Property::DESCRIPTION, description);
  row.shown = state;
}

void DesignerWindow::tell(const std::string& line) { status_.set_text(line); }

void DesignerWindow::chooseFile(const std::string& title, Gtk::FileChooser::Action action, const std::string& name,
                                const std::string& pattern, std::function<void(const std::string&)> chosen) {
  const bool saving = action == Gtk::FileChooser::Action::SAVE;
  chooser_ = Gtk::FileChooserNative::create(title, *this, action, saving ? "_Save" : "_Open", "_Cancel");
  chooser_->set_modal(true);
  if (saving) chooser_->set_current_name(name);
  auto filter = Gtk::FileFilter::create();
  filter->add_pattern(pattern);
  filter->set_name(pattern);
  chooser_->add_filter(filter);
  chooser_->signal_response().connect([this, chosen](int response) {
    if (response == Gtk::ResponseType::ACCEPT) {
      if (const Glib::RefPtr<Gio::File> file = chooser_->get_file()) chosen(file->get_path());
    }
    chooser_.reset();
  });
  chooser_->show();
}

void DesignerWindow::exportAs(design::ExportKind kind) {
  const auto item = std::find_if(std::begin(kExports), std::end(kExports), [&](const Export& e) { return e.kind == kind; });
  chooseFile(item->title, Gtk::FileChooser::Action::SAVE, session_.suggestedName(kind), item->pattern,
             [this, kind](const std::string& path) {
               const Status written = session_.exportFile(kind, path);
               tell(written ? "Wrote " + path : written.error());
             });
}

void DesignerWindow::save() {
  chooseFile("Save the design", Gtk::FileChooser::Action::SAVE, "design.velquarin", "*.velquarin",
             [this](const std::string& path) {
               const Status written = session_.save(path);
               tell(written ? "Saved " + path : written.error());
             });
}

void DesignerWindow::open() {
  chooseFile("Open a design", Gtk::FileChooser::Action::OPEN, "", "*.velquarin",
             [this](const std::string& path) { openDesign(path); });
}

void DesignerWindow::openDesign(const std::string& path) {
  const Status opened = session_.open(path);
  if (!opened) {
    tell(opened.error());
    return;
  }
  // Every field shows the file's text, the focused one included.
  set_focus(picture_);
  refresh();
  tell("Opened " + path);
}

void DesignerWindow::trace() {
  tell("Tracing…");
  const Status traced = session_.trace();
  refresh();
  tell(traced ? "Traced: the report ends with the optics" : traced.error());
}

void DesignerWindow::copyCommand() {
  const std::string line = session_.commandLine();
  get_clipboard()->set_text(line);
  tell("Copied: " + line);
}

void DesignerWindow::print() {
  Glib::RefPtr<TemplatePrint> operation = TemplatePrint::create(session_);
  if (!print_settings_) print_settings_ = Gtk::PrintSettings::create();
  TemplatePrint::keepActualSize(print_settings_);
  operation->set_print_settings(print_settings_);
  if (page_setup_) operation->set_default_page_setup(page_setup_);
  try {
    const Gtk::PrintOperation::Result result = operation->run(Gtk::PrintOperation::Action::PRINT_DIALOG, *this);
    if (result == Gtk::PrintOperation::Result::APPLY) {
      print_settings_ = operation->get_print_settings();
      page_setup_ = operation->get_default_page_setup();
      tell("Sent the template to the printer");
    } else if (!operation->failure().empty()) {
      tell(operation->failure());
    }
  } catch (const Gtk::PrintError& error) {
    tell("Printing failed: " + std::string(error.what()));
  }
}

}  // namespace velquarin::designer
