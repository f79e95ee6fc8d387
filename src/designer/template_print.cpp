/*
 * Runs a print job in which one millimetre of the drawing is one millimetre of paper.
 * on_begin_print lays the sheets out through the session and sets the page count; the later
 * callbacks ask the session for each sheet's turn and drawing by page number. The settings that
 * hold the size are put back whenever the dialog applies its own and again as printing begins, and
 * on_draw_page undoes any scale left in the context.
 */
#include "designer/template_print.h"

#include <algorithm>
#include <cmath>

namespace velquarin::designer {

Glib::RefPtr<TemplatePrint> TemplatePrint::create(design::DesignSession& session) {
  return Glib::make_refptr_for_instance<TemplatePrint>(new TemplatePrint(session));
}

TemplatePrint::TemplatePrint(design::DesignSession& session) : session_(session) {
  set_unit(Gtk::Unit::MM);
  set_use_full_page(true);
  set_job_name("velquarin design: full-size template");
  set_embed_page_setup(true);
  set_custom_tab_label("Template");
}

void TemplatePrint::keepActualSize(const Glib::RefPtr<Gtk::PrintSettings>& settings) {
  // GTK hands "cups-" settings to CUPS as job options; CUPS applies them after
  // the pages are drawn.
  settings->set("cups-print-scaling", "none");
  settings->set("cups-number-up", "1");
  settings->set_number_up(1);
}

Gtk::Widget* TemplatePrint::on_create_custom_widget() {
  note_.set_text(
      "The template prints at actual size: the calibration bar on every sheet must measure 100 mm (4 in).\n"
      "Scale and pages per side do not shrink it.");
  note_.set_margin(12);
  return &note_;
}

void TemplatePrint::on_custom_widget_apply(Gtk::Widget*) {
  if (const Glib::RefPtr<Gtk::PrintSettings> settings = get_print_settings()) keepActualSize(settings);
}

void TemplatePrint::on_begin_print(const Glib::RefPtr<Gtk::PrintContext>& context) {
  // The dialog has rebuilt the settings from its own widgets.
  if (const Glib::RefPtr<Gtk::PrintSettings> settings = get_print_settings()) keepActualSize(settings);
  const Glib::RefPtr<Gtk::PageSetup> setup = context->get_page_setup();
  const Gtk::PaperSize paper = setup->get_paper_size();
  const double width_mm = paper.get_width(Gtk::Unit::MM);
  const double height_mm = paper.get_height(Gtk::Unit::MM);
  // The shorter side goes first, so paper described as 297 by 210 is laid out just as 210 by 297;
  // each sheet's turn is chosen later, in on_request_page_setup.
  velquarin::Result<int> sheets = session_.printSheets(std::min(width_mm, height_mm), std::max(width_mm, height_mm));
  if (!sheets) {
    // The reason is stored before the job is cancelled, so that failure() can tell it after the
    // run.
    failure_ = sheets.error();
    cancel();
    return;
  }
  failure_.clear();
  set_n_pages(*sheets);
}

void TemplatePrint::on_request_page_setup(const Glib::RefPtr<Gtk::PrintContext>&, int page_no,
                                          const Glib::RefPtr<Gtk::PageSetup>& setup) {
  setup->set_orientation(session_.printSheetTurn(page_no) == design::SheetTurn::Landscape
                             ? Gtk::PageOrientation::LANDSCAPE
                             : Gtk::PageOrientation::PORTRAIT);
}

void TemplatePrint::on_draw_page(const Glib::RefPtr<Gtk::PrintContext>& context, int page_nr) {
  const Cairo::RefPtr<Cairo::Context> cr = context->get_cairo_context();
  // The dialog's scale (and a layout of several pages on a sheet) reaches the
  // context as a smaller transform: back to 1 mm a millimetre of paper.
  double xx = 1.0;
  double yx = 0.0;
  double xy = 0.0;
  double yy = 1.0;
  cr->user_to_device_distance(xx, yx);
  cr->user_to_device_distance(xy, yy);
  // The root of the determinant gives the scale even on a turned page, where xx and yy may be 0.
  const double device_per_mm = std::sqrt(std::fabs(xx * yy - xy * yx));
  const double wanted_per_mm = context->get_dpi_x() / 25.4;
  // At 72 dpi a millimetre needs 72 / 25.4 = 2.83 device units; if a 50% scale left 1.42, the
  // context is enlarged by 2. A transform without area is left alone, as it would divide by zero.
  if (device_per_mm > 0.0) cr->scale(wanted_per_mm / device_per_mm, wanted_per_mm / device_per_mm);
  session_.drawPrintSheet(cr->cobj(), page_nr);
}

}  // namespace velquarin::designer
