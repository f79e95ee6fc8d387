#include "designer/designer_window.h"

#include <algorithm>
#include <cmath>

#include "designer/report_lines.h"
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

// Names every control inside a compound one (a choice's button) as the
// compound is named, so that Tab never lands on a nameless control.
void nameInside(Gtk::Widget& widget, const Glib::ustring& name) {
  for (Gtk::Widget* child = widget.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
    if (child->get_focusable()) nameFor(*child, name);
    nameInside(*child, name);
  }
}

// The wheel over a choice scrolls the fields, as over any other field,
// rather than changing the choice under the pointer.
void wheelScrollsPast(Gtk::Widget& choice) {
  auto scroll = Gtk::EventControllerScroll::create();
  scroll->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
  scroll->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  scroll->signal_scroll().connect(
      [&choice](double, double dy) {
        if (auto* fields = dynamic_cast<Gtk::ScrolledWindow*>(choice.get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
          const Glib::RefPtr<Gtk::Adjustment> along = fields->get_vadjustment();
          // The step a wheel's notch scrolls a GTK view by.
          along->set_value(along->get_value() + dy * std::pow(along->get_page_size(), 2.0 / 3.0));
        }
        return true;
      },
      false);
  choice.add_controller(scroll);
}

// "_Focal length" read aloud: "Focal length".
std::string plainLabel(const std::string& label) {
  std::string plain;
  std::copy_if(label.begin(), label.end(), std::back_inserter(plain), [](char c) { return c != '_'; });
  return plain;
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
  trace_action_ = add_action("trace", sigc::mem_fun(*this, &DesignerWindow::traceButton));
  add_action("save", sigc::mem_fun(*this, &DesignerWindow::save));
  add_action("open", sigc::mem_fun(*this, &DesignerWindow::open));
  add_action("copy-command", sigc::mem_fun(*this, &DesignerWindow::copyCommand));

  auto* paned = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
  nameFor(*paned, "Divider between the fields and the design");
  auto* fields_scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  fields_scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  nameFor(*fields_scroll, "Fields");
  fields_.set_margin(10);
  fields_.set_row_spacing(4);
  fields_.set_column_spacing(8);
  for (const design::FieldInfo& info : session_.fields()) rows_.emplace_back().info = info;
  // The first frame's fields: the shape, the unit and the five dimensions.
  const auto first_dimension = std::find_if(rows_.begin(), rows_.end(), [](const FieldRow& row) {
    return row.info.role == design::FieldRole::Dimension;
  });
  const auto after_dimensions = std::find_if(first_dimension, rows_.end(), [](const FieldRow& row) {
    return row.info.role != design::FieldRole::Dimension;
  });
  makeRows(static_cast<std::size_t>(after_dimensions - rows_.begin()));
  fields_scroll->set_child(fields_);
  fields_scroll->set_size_request(470, -1);
  paned->set_start_child(*fields_scroll);
  paned->set_resize_start_child(false);

  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  right->set_margin(8);
  right->append(makeButtons());
  nameFor(picture_, "Picture");
  picture_.onPointer([this](const std::string& where) { pointer_.set_text(where); });
  // The trace's flux picture, the PNG --flux writes, beside the design once traced.
  auto* pictures = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  pictures->append(picture_);
  flux_.set_can_shrink(true);
  flux_.set_content_fit(Gtk::ContentFit::CONTAIN);
  flux_.set_hexpand(true);
  flux_.set_visible(false);
  nameFor(flux_, "Flux picture");
  pictures->append(flux_);
  right->append(*pictures);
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
  nameFor(*report_scroll, "Report pane");
  report_scroll->set_min_content_height(300);
  right->append(*report_scroll);
  status_.set_xalign(0.0);
  status_.set_wrap(true);
  status_.set_selectable(true);
  // Selectable with the mouse, but no stop for Tab: the line has no name of its own.
  status_.set_focusable(false);
  right->append(status_);
  paned->set_end_child(*right);
  set_child(*paned);
  refresh();

  // The rest once the first frame is painted (the idle runs after the frame clock's paint).
  signal_realize().connect([this] {
    first_paint_ = get_frame_clock()->signal_paint().connect([this] {
      first_paint_.disconnect();
      rest_ = Glib::signal_idle().connect([this] {
        makeRows(rows_.size());
        return false;
      });
    });
  });
}

DesignerWindow::~DesignerWindow() {
  if (pending_tick_ != 0) remove_tick_callback(pending_tick_);
  first_paint_.disconnect();
  rest_.disconnect();
  // Each worker's thread is asked to stop and joined as it goes.
  trace_watch_.disconnect();
  tracing_.reset();
  stopping_.clear();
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
    const std::string name = plainLabel(info.label);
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
        nameInside(*row.combo, name);
        wheelScrollsPast(*row.combo);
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
    // The unit beside it, "given" and the line below for the field's
    // message are each made the first time they have something to show.
    next_line_ += 2;
    showRow(row);
  }
  updating_ = false;
}

Gtk::Widget& DesignerWindow::makeButtons() {
  // Rows of buttons (Tab goes along each, then down): the files, the
  // design's other doings, and what the picture shows.
  auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  const auto row = [&] {
    auto* made = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    rows->append(*made);
    return made;
  };
  const auto button = [&](Gtk::Box& into, const std::string& label, const std::string& action) {
    auto* made = Gtk::make_managed<Gtk::Button>();
    Gtk::Label& text = mnemonicLabel(label, *made);
    made->set_child(text);
    made->set_action_name(action);
    into.append(*made);
    return &text;
  };
  using Setter = void (PictureArea::*)(design::Shown);
  const auto toggle = [&](Gtk::Box& into, const std::string& label, design::Shown at_first, Setter shown) {
    auto* made = Gtk::make_managed<Gtk::CheckButton>();
    made->set_child(mnemonicLabel(label, *made));
    made->set_active(at_first == design::Shown::Shown);
    made->signal_toggled().connect(
        [this, made, shown] { (picture_.*shown)(made->get_active() ? design::Shown::Shown : design::Shown::Hidden); });
    into.append(*made);
    return made;
  };
  Gtk::Box& files = *row();
  for (const Export& item : kExports) button(files, item.label, std::string("win.") + item.action);
  button(files, "_Print…", "win.print");
  Gtk::Box& doings = *row();
  button(doings, "_Save…", "win.save");
  button(doings, "Op_en…", "win.open");
  button(doings, "_Copy as command", "win.copy-command");
  trace_label_ = button(doings, "T_race", "win.trace");
  trace_progress_.set_show_text(true);
  trace_progress_.set_valign(Gtk::Align::CENTER);
  trace_progress_.set_hexpand(true);
  trace_progress_.set_visible(false);
  nameFor(trace_progress_, "Trace progress");
  doings.append(trace_progress_);
  Gtk::Box& view = *row();
  toggle(view, "Sheet _grid", design::Shown::Hidden, &PictureArea::setSheetGrid);
  rib_switch_ = toggle(view, "Ri_b outline", design::Shown::Shown, &PictureArea::setRibOutline);
  petal_switch_ = toggle(view, "One pet_al", design::Shown::Hidden, &PictureArea::setPetal);
  auto* fit = Gtk::make_managed<Gtk::Button>();
  fit->set_child(mnemonicLabel("Zoom to _fit", *fit));
  fit->signal_clicked().connect([this] { picture_.fit(); });
  view.append(*fit);
  return *rows;
}

void DesignerWindow::typed(FieldRow& row) {
  if (updating_) return;
  // The results would be for the design as it was.
  stopTrace("Trace stopped: the design changed");
  flux_.set_visible(false);
  std::string text;
  if (row.entry != nullptr) text = row.entry->get_text();
  if (row.combo != nullptr) text = row.combo->get_active_text();
  if (row.check != nullptr) text = row.check->get_active() ? "on" : "";
  // A field's changes one after another count as its last: a text typed over
  // is two (the old one deleted, the new one put in), and the design between
  // them is never seen.
  if (!pending_.empty() && pending_.back().first == row.info.name) {
    pending_.back().second = std::move(text);
  } else {
    pending_.emplace_back(row.info.name, std::move(text));
  }
  // The design is worked out once a frame, at the start of the frame that shows it.
  if (pending_tick_ == 0) {
    pending_tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      pending_tick_ = 0;
      applyTyped();
      return false;
    });
  }
}

void DesignerWindow::applyTyped() {
  if (pending_.empty()) return;
  for (const auto& [name, text] : pending_) session_.setText(name, text);
  pending_.clear();
  refresh();
}

void DesignerWindow::refresh() {
  updating_ = true;
  for (std::size_t i = 0; i < made_rows_; ++i) showRow(rows_[i]);
  updating_ = false;
  if (std::string report = session_.report(); report != report_text_) showReport(std::move(report));
  // A label given a new text lays the window out again: only a changed one is given.
  if (const std::string problem = session_.problem(); problem != problem_.get_text().raw()) problem_.set_text(problem);
  const bool ready = session_.ready();
  for (const auto& action : design_actions_) action->set_enabled(ready);
  trace_action_->set_enabled(tracing_ || (ready && session_.traceAsked()));
  picture_.queue_draw();
  // A switch the design has nothing for is greyed, saying what it needs.
  if (const design::PictureParts parts = session_.pictureParts(); parts != shown_parts_) {
    shown_parts_ = parts;
    rib_switch_->set_sensitive(parts.rib_outline == design::Shown::Shown);
    setProperty(*rib_switch_, Gtk::Accessible::Property::DESCRIPTION,
                parts.rib_outline == design::Shown::Shown ? "" : "give a thickness or a rib depth");
    petal_switch_->set_sensitive(parts.petal == design::Shown::Shown);
    setProperty(*petal_switch_, Gtk::Accessible::Property::DESCRIPTION,
                parts.petal == design::Shown::Shown ? "" : "a dish with petals has one");
  }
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
  // The rest changes with the state alone, its text apart: most keystrokes
  // change no more than the computed dimensions' texts.
  design::FieldState marks = state;
  marks.text.clear();
  if (row.shown == marks) return;
  showBeside(row.note, state.unit_note, 2, row.line);
  if (row.info.role == design::FieldRole::Dimension) showBeside(row.given, state.given ? "given" : "", 3, row.line);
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
  row.shown = std::move(marks);
}

void DesignerWindow::showReport(std::string report) {
  const Glib::RefPtr<Gtk::TextBuffer> buffer = report_.get_buffer();
  if (const std::optional<std::vector<LineChange>> changes = lineChanges(report_text_, report)) {
    for (const LineChange& change : *changes) {
      Gtk::TextIter start = buffer->get_iter_at_line(static_cast<int>(change.line));
      Gtk::TextIter end = start;
      // From a line's end, forward_to_line_end() goes on to the next line's.
      if (!end.ends_line()) end.forward_to_line_end();
      buffer->insert(buffer->erase(start, end), change.text);
    }
  } else {
    buffer->set_text(report);
  }
  report_text_ = std::move(report);
}

void DesignerWindow::showBeside(Gtk::Label*& label, const std::string& text, int column, int line) {
  if (label == nullptr) {
    if (text.empty()) return;
    label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0.0);
    fields_.attach(*label, column, line, 1, 1);
  }
  label->set_text(text);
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
  // A key typed in this frame may have made the design one that cannot be written.
  applyTyped();
  if (!session_.ready()) return;
  const auto item = std::find_if(std::begin(kExports), std::end(kExports), [&](const Export& e) { return e.kind == kind; });
  chooseFile(item->title, Gtk::FileChooser::Action::SAVE, session_.suggestedName(kind), item->pattern,
             [this, kind](const std::string& path) {
               const Status written = session_.exportFile(kind, path);
               tell(written ? "Wrote " + path : written.error());
             });
}

void DesignerWindow::save() {
  applyTyped();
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
  // What was typed before is replaced by the file's design.
  pending_.clear();
  stopTrace("");
  flux_.set_visible(false);
  // Every field shows the file's text, the focused one included.
  set_focus(picture_);
  refresh();
  tell("Opened " + path);
}

void DesignerWindow::traceButton() {
  applyTyped();
  if (tracing_) {
    stopTrace("Trace stopped");
  } else {
    startTrace();
  }
}

void DesignerWindow::startTrace() {
  Result<std::unique_ptr<design::TraceRun>> run = session_.traceRun();
  if (!run) {
    tell(run.error());
    return;
  }
  auto worker = std::make_unique<TraceWorker>();
  worker->run = std::move(*run);
  TraceWorker* const w = worker.get();
  worker->thread = std::jthread([w](std::stop_token stop) {
    Status status = w->run->run([w, &stop](double share) {
      w->share.store(share);
      return !stop.stop_requested();
    });
    w->status = std::move(status);
    w->finished.store(true);
  });
  tracing_ = std::move(worker);
  showTracing(true);
  tell("Tracing…");
  if (!trace_watch_.connected()) {
    trace_watch_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DesignerWindow::watchTrace), 100);
  }
}

void DesignerWindow::stopTrace(const std::string& why) {
  if (!tracing_) return;
  tracing_->thread.request_stop();
  stopping_.push_back(std::move(tracing_));
  showTracing(false);
  if (!why.empty()) tell(why);
}

bool DesignerWindow::watchTrace() {
  std::erase_if(stopping_, [](const std::unique_ptr<TraceWorker>& w) { return w->finished.load(); });
  if (tracing_) {
    trace_progress_.set_fraction(tracing_->share.load());
    trace_progress_.set_text("Tracing " + std::to_string(static_cast<int>(tracing_->share.load() * 100.0)) + " %");
    if (tracing_->finished.load()) {
      std::unique_ptr<TraceWorker> done = std::move(tracing_);
      done->thread.join();
      showTracing(false);
      if (!done->status) {
        tell(done->status.error());
      } else if (!session_.showTrace(*done->run)) {
        tell("Trace dropped: the design changed while it ran");
      } else {
        refresh();
        Result<std::string> png = session_.fluxPicture();
        if (png && !png->empty()) {
          flux_.set_paintable(Gdk::Texture::create_from_bytes(Glib::Bytes::create(png->data(), png->size())));
          flux_.set_visible(true);
        }
        tell(png ? "Traced: the report ends with the optics" : png.error());
      }
    }
  }
  const bool again = tracing_ || !stopping_.empty();
  if (!again) trace_watch_.disconnect();
  return again;
}

void DesignerWindow::showTracing(bool tracing) {
  trace_progress_.set_visible(tracing);
  trace_progress_.set_fraction(0.0);
  trace_progress_.set_text("Tracing 0 %");
  trace_label_->set_text_with_mnemonic(tracing ? "Stop t_racing" : "T_race");
  trace_action_->set_enabled(tracing || (session_.ready() && session_.traceAsked()));
}

void DesignerWindow::copyCommand() {
  applyTyped();
  const std::string line = session_.commandLine();
  get_clipboard()->set_text(line);
  tell("Copied: " + line);
}

void DesignerWindow::print() {
  applyTyped();
  if (!session_.ready()) return;
  Glib::RefPtr<TemplatePrint> operation = TemplatePrint::create(session_);
  if (!print_settings_) print_settings_ = Gtk::PrintSettings::create();
  TemplatePrint::keepActualSize(print_settings_);
  operation->set_print_settings(print_settings_);
  if (page_setup_) operation->set_default_page_setup(page_setup_);
  // The dialog's preview draws the same pages, handed to the system's viewer.
  auto previewed = std::make_shared<bool>(false);
  operation->signal_preview().connect(
      [previewed](const Glib::RefPtr<Gtk::PrintOperationPreview>&, const Glib::RefPtr<Gtk::PrintContext>&,
                   Gtk::Window*) {
        *previewed = true;
        return false;
      },
      false);
  try {
    const Gtk::PrintOperation::Result result = operation->run(Gtk::PrintOperation::Action::PRINT_DIALOG, *this);
    if (result == Gtk::PrintOperation::Result::APPLY) {
      print_settings_ = operation->get_print_settings();
      page_setup_ = operation->get_default_page_setup();
      tell(*previewed ? "Sent the template to the preview" : "Sent the template to the printer");
    } else if (!operation->failure().empty()) {
      tell(operation->failure());
    }
  } catch (const Gtk::PrintError& error) {
    tell("Printing failed: " + std::string(error.what()));
  }
}

}  // namespace velquarin::designer
