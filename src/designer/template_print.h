// The template through GTK's print dialog: the sheets laid out for the paper
// chosen there and drawn by the template code at actual size, whatever the
// dialog's scale, with the job asking CUPS not to fit the page or put
// several on a sheet.
#pragma once

#include <gtkmm.h>

#include <string>

#include "design/design_session.h"

namespace velquarin::designer {

class TemplatePrint : public Gtk::PrintOperation {
 public:
  static Glib::RefPtr<TemplatePrint> create(design::DesignSession& session);
  // Why the last run drew nothing ("" when it did).
  const std::string& failure() const { return failure_; }

  // The job's options that keep the template at actual size.
  static void keepActualSize(const Glib::RefPtr<Gtk::PrintSettings>& settings);

 protected:
  explicit TemplatePrint(design::DesignSession& session);
  void on_begin_print(const Glib::RefPtr<Gtk::PrintContext>& context) override;
  void on_request_page_setup(const Glib::RefPtr<Gtk::PrintContext>& context, int page_no,
                             const Glib::RefPtr<Gtk::PageSetup>& setup) override;
  void on_draw_page(const Glib::RefPtr<Gtk::PrintContext>& context, int page_nr) override;
  // A tab of the dialog's own, so that its settings can be set again when
  // the dialog applies them (it rebuilds them from its widgets).
  Gtk::Widget* on_create_custom_widget() override;
  void on_custom_widget_apply(Gtk::Widget* widget) override;

 private:
  design::DesignSession& session_;
  std::string failure_;
  Gtk::Label note_;
};

}  // namespace velquarin::designer
