/*
 * Shows the design in a widget that can be zoomed and dragged. The wheel, the drag and the setters
 * change the one view_ and queue a redraw, and draw then hands it to the session, which paints.
 * The pan is a pixel offset from the widget's centre. The wheel relies on the pointer place that
 * the last motion stored, as a scroll event brings only its deltas.
 */
#include "designer/picture_area.h"

#include <algorithm>
#include <cmath>

namespace velquarin::designer {

namespace {

constexpr double kZoomPerStep = 1.2;

}  // namespace

PictureArea::PictureArea(design::DesignSession& session) : session_(session) {
  set_draw_func(sigc::mem_fun(*this, &PictureArea::draw));
  set_hexpand(true);
  set_vexpand(true);
  set_content_width(480);
  set_content_height(360);

  auto scroll = Gtk::EventControllerScroll::create();
  scroll->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
  scroll->signal_scroll().connect(sigc::mem_fun(*this, &PictureArea::scrolled), false);
  add_controller(scroll);

  auto motion = Gtk::EventControllerMotion::create();
  motion->signal_motion().connect(sigc::mem_fun(*this, &PictureArea::tellPointer));
  motion->signal_leave().connect([this] {
    if (told_) told_("");
  });
  add_controller(motion);

  auto drag = Gtk::GestureDrag::create();
  // A drag reports its offset from where it began, not from the last event, so the pan at that
  // moment is kept and each update adds to it.
  drag->signal_drag_begin().connect([this](double, double) {
    drag_pan_x_ = view_.pan_x_px;
    drag_pan_y_ = view_.pan_y_px;
  });
  drag->signal_drag_update().connect([this](double dx, double dy) {
    view_.pan_x_px = drag_pan_x_ + dx;
    view_.pan_y_px = drag_pan_y_ + dy;
    queue_draw();
  });
  add_controller(drag);
}

void PictureArea::setSheetGrid(design::Shown shown) {
  view_.sheet_grid = shown;
  queue_draw();
}

void PictureArea::setRibOutline(design::Shown shown) {
  view_.rib_outline = shown;
  queue_draw();
}

void PictureArea::setPetal(design::Shown shown) {
  view_.petal = shown;
  queue_draw();
}

void PictureArea::fit() {
  view_.zoom = 1.0;
  view_.pan_x_px = 0.0;
  view_.pan_y_px = 0.0;
  queue_draw();
}

void PictureArea::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  session_.drawPicture(cr->cobj(), width, height, view_);
}

bool PictureArea::scrolled(double, double dy) {
  // The point under the pointer stays where it is.
  const double factor = std::pow(kZoomPerStep, -dy);
  // At a limit the zoom changes by less than the factor, so the pan below uses the ratio really
  // applied; otherwise the drawing would slide while the zoom stood still.
  const double zoom = std::clamp(view_.zoom * factor, 0.05, 5000.0);
  const double applied = zoom / view_.zoom;
  const double centre_x = get_width() / 2.0;
  const double centre_y = get_height() / 2.0;
  // With a width of 480, the pointer at 340, no pan and a ratio of 1.2, the pan becomes 100 - 1.2
  // * 100 = -20.
  view_.pan_x_px = pointer_x_ - centre_x - applied * (pointer_x_ - centre_x - view_.pan_x_px);
  view_.pan_y_px = pointer_y_ - centre_y - applied * (pointer_y_ - centre_y - view_.pan_y_px);
  view_.zoom = zoom;
  queue_draw();
  tellPointer(pointer_x_, pointer_y_);
  return true;
}

void PictureArea::tellPointer(double x, double y) {
  pointer_x_ = x;
  pointer_y_ = y;
  if (told_) told_(session_.pointerText(x, y, get_width(), get_height(), view_));
}

}  // namespace velquarin::designer
