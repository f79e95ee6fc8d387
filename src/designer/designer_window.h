// The design window: the fields on the left (shape, unit, the five
// dimensions and every other option of the command), the picture and the
// report on the right, and the buttons that write the command's files, save
// and open designs, copy the command line and print the template. Every
// number, check and file comes from the session.
//
// The first frame holds the picture, the report and the fields of the shape,
// the unit and the five dimensions, and the buttons; the other fields are made
// in the idle just after it, in their places in the layout.
#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "design/design_session.h"
#include "designer/picture_area.h"

namespace velquarin::designer {

class DesignerWindow : public Gtk::ApplicationWindow {
 public:
  explicit DesignerWindow(design::DesignSession& session);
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
    Gtk::Label* note = nullptr;     // the unit a bare number is in
    Gtk::Label* given = nullptr;    // "given" beside the two given dimensions
    Gtk::Label* message = nullptr;  // the command's line when the field is refused
    int line = 0;                   // its line in the fields' grid
    std::optional<design::FieldState> shown;  // what it was last made to show
    Gtk::Widget* control() const;
  };

  // Makes the rows up to `end` (an index into rows_), after those made already.
  void makeRows(std::size_t end);
  void makeButtons();
  // The rest of the window, once the first frame is shown.
  void makeRest();
  void typed(FieldRow& row);
  // Shows the session as it now is; the field being typed in keeps its text.
  void refresh();
  void showRow(FieldRow& row);
  void tell(const std::string& line);
  void chooseFile(const std::string& title, Gtk::FileChooser::Action action, const std::string& name,
                  const std::string& pattern, std::function<void(const std::string&)> chosen);
  void exportAs(design::ExportKind kind);
  void save();
  void open();
  void print();
  void copyCommand();
  // Traces the design as --trace does (the window waits for it).
  void trace();

  design::DesignSession& session_;
  PictureArea picture_;
  Gtk::TextView report_;
  Gtk::Label problem_;
  Gtk::Label pointer_;
  Gtk::Label status_;
  Gtk::Grid fields_;
  Gtk::Box buttons_;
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
  bool updating_ = false;
  std::string report_text_;
};

}  // namespace velquarin::designer
