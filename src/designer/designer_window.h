// The design window: the fields on the left (shape, unit, the five
// dimensions and every other option of the command), the picture and the
// report on the right, and the buttons that write the command's files, save
// and open designs, copy the command line and print the template. Every
// number, check and file comes from the session.
//
// The first frame holds the buttons, the picture, the report and the fields
// of the shape, the unit and the five dimensions; the other fields are made
// in the idle just after it, in their places in the layout.
#pragma once

#include <gtkmm.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/design_session.h"
#include "designer/picture_area.h"

namespace velquarin::designer {

class DesignerWindow : public Gtk::ApplicationWindow {
 public:
  explicit DesignerWindow(design::DesignSession& session);
  // A trace still running is stopped, and waited for.
  ~DesignerWindow() override;

  // Every field made (the ones after the dimensions follow the first frame).
  bool complete() const { return made_rows_ == rows_.size(); }

  // Opens a saved design into the window (a file given by the file manager).
  void openDesign(const std::string& path);

 private:
  struct FieldRow {
    design::FieldInfo info;
    Gtk::Entry* entry = nullptr;
    Gtk::ComboBoxText* combo = nullptr;
    Gtk::CheckButton* check = nullptr;
    Gtk::Label* note = nullptr;     // the unit a bare number is in, once it has one
    Gtk::Label* given = nullptr;    // "given" beside a dimension, once one was given
    Gtk::Label* message = nullptr;  // the command's line when the field is refused
    int line = 0;                   // its line in the fields' grid
    std::optional<design::FieldState> shown;  // what it was last made to show, its text apart
    Gtk::Widget* control() const;
  };

  // Makes the rows up to `end` (an index into rows_), after those made already.
  void makeRows(std::size_t end);
  Gtk::Widget& makeButtons();
  void typed(FieldRow& row);
  // Hands the fields typed into since the last frame to the session, and shows it.
  void applyTyped();
  // Shows the session as it now is; the field being typed in keeps its text.
  void refresh();
  void showRow(FieldRow& row);
  // The report as it now is, only its changed lines replaced where it can.
  void showReport(std::string report);
  // Sets a label beside a field, in its column of the field's line; an
  // empty one is not made until it has a text.
  void showBeside(Gtk::Label*& label, const std::string& text, int column, int line);
  void tell(const std::string& line);
  void chooseFile(const std::string& title, Gtk::FileChooser::Action action, const std::string& name,
                  const std::string& pattern, std::function<void(const std::string&)> chosen);
  void exportAs(design::ExportKind kind);
  void save();
  void open();
  void print();
  void copyCommand();

  // A trace runs on a thread of its own; the window looks at it a few times
  // a second, to show its progress and, once it ends, its results.
  struct TraceWorker {
    std::unique_ptr<design::TraceRun> run;
    std::atomic<double> share{0.0};
    std::atomic<bool> finished{false};
    Status status{Done{}};  // written by the thread before `finished`
    std::jthread thread;    // declared last: asked to stop and joined first
  };
  // The Trace button: starts a trace of the design as it is, or stops the one running.
  void traceButton();
  void startTrace();
  // Stops the running trace (it ends on its own thread and is dropped), saying why.
  void stopTrace(const std::string& why);
  bool watchTrace();
  void showTracing(bool tracing);

  design::DesignSession& session_;
  PictureArea picture_;
  Gtk::TextView report_;
  Gtk::Label problem_;
  Gtk::Label pointer_;
  Gtk::Label status_;
  Gtk::Picture flux_;
  Gtk::ProgressBar trace_progress_;
  Gtk::Label* trace_label_ = nullptr;
  Gtk::CheckButton* rib_switch_ = nullptr;
  Gtk::CheckButton* petal_switch_ = nullptr;
  Gtk::Grid fields_;
  std::vector<FieldRow> rows_;  // every field's, made or not: its size never changes
  std::size_t made_rows_ = 0;
  int next_line_ = 0;
  std::string group_;  // the heading of the last row made
  sigc::connection first_paint_;
  sigc::connection rest_;
  std::vector<Glib::RefPtr<Gio::SimpleAction>> design_actions_;  // enabled only for a valid design
  Glib::RefPtr<Gio::SimpleAction> trace_action_;                 // and with the trace switched on too
  Glib::RefPtr<Gtk::FileChooserNative> chooser_;
  Glib::RefPtr<Gtk::PageSetup> page_setup_;
  Glib::RefPtr<Gtk::PrintSettings> print_settings_;
  std::unique_ptr<TraceWorker> tracing_;
  std::vector<std::unique_ptr<TraceWorker>> stopping_;  // stopped, not yet ended
  sigc::connection trace_watch_;
  bool updating_ = false;
  std::vector<std::pair<std::string, std::string>> pending_;  // a field's name and text, in the order typed
  guint pending_tick_ = 0;                                     // the tick that hands them over, while asked for
  std::string report_text_;
  std::optional<design::PictureParts> shown_parts_;  // what the switches were last made to say
};

}  // namespace velquarin::designer
