// The design drawn to scale, painted by the template's own drawing code
// through the session: zoomed to fit at first, the wheel zooms at the
// pointer, dragging pans, and the pointer's place is told in the unit.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "design/design_session.h"

namespace velquarin::designer {

class PictureArea : public Gtk::DrawingArea {
 public:
  explicit PictureArea(design::DesignSession& session);

  void setSheetGrid(design::Shown shown);
  void setRibOutline(design::Shown shown);
  void setPetal(design::Shown shown);
  // Back to the whole drawing.
  void fit();
  // Called with the pointer's place in the design, or "" when it leaves.
  void onPointer(std::function<void(const std::string&)> told) { told_ = std::move(told); }

 private:
  void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  bool scrolled(double dx, double dy);
  void tellPointer(double x, double y);

  design::DesignSession& session_;
  design::PictureView view_{};
  double pointer_x_ = 0.0;
  double pointer_y_ = 0.0;
  double drag_pan_x_ = 0.0;
  double drag_pan_y_ = 0.0;
  std::function<void(const std::string&)> told_;
};

}  // namespace velquarin::designer
