// The design window's picture, rendered offscreen as GTK paints it (the
// drawing area's paintable, through the window's renderer, to a PNG), for a
// few designs, against golden pictures looked at by eye once. Run inside
// in_session.sh (GSK_RENDERER=cairo):
//   picture_goldens GOLDEN_DIR [OUT_DIR]
// Exit status 0 when every picture is its golden, pixel for pixel; OUT_DIR,
// when given, receives what was drawn (to look at, or to become the goldens).
#include <gtkmm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "design/design_form.h"
#include "design/option_parsing.h"
#include "designer/picture_area.h"

using namespace velquarin;

namespace {

struct Design {
  std::string name;
  std::vector<std::string> args;
  design::Shown sheet_grid;
  design::Shown rib_outline = design::Shown::Shown;
  design::Shown petal = design::Shown::Hidden;
};

std::vector<unsigned char> pixels(const Glib::RefPtr<Gdk::Texture>& texture) {
  const auto width = static_cast<std::size_t>(texture->get_width());
  const auto height = static_cast<std::size_t>(texture->get_height());
  std::vector<unsigned char> data(width * height * 4);
  texture->download(data.data(), width * 4);
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: picture_goldens GOLDEN_DIR [OUT_DIR]\n");
    return 2;
  }
  const std::string goldens = argv[1];
  const std::string out = argc > 2 ? argv[2] : "";
  auto app = Gtk::Application::create("org.velquarin.Velquarin.Goldens", Gio::Application::Flags::NON_UNIQUE);
  app->register_application();
  const std::vector<Design> designs = {
      {"trough-sheets", {"--width", "1.2m", "--rim-angle", "90", "--length", "3m"}, design::Shown::Shown},
      {"dish-rib", {"--dish", "--width", "1.5m", "--focal", "600", "--thickness", "3", "--rib-depth", "40"},
       design::Shown::Hidden},
      {"half-trough-inches", {"--unit", "in", "--width", "48in", "--f-ratio", "0.3", "--half"}, design::Shown::Shown},
      // The rib switch: the rib and its cut line with their thickness and depth, or the curve alone.
      {"trough-rib", {"--width", "1.2m", "--rim-angle", "90", "--thickness", "12", "--rib-depth", "80"},
       design::Shown::Hidden, design::Shown::Shown},
      {"trough-rib-hidden", {"--width", "1.2m", "--rim-angle", "90", "--thickness", "12", "--rib-depth", "80"},
       design::Shown::Hidden, design::Shown::Hidden},
      // The petal switch: one petal laid flat beside the dish, with its own sheets.
      {"dish-petal", {"--dish", "--width", "1.2m", "--focal", "500", "--petals", "8"}, design::Shown::Shown,
       design::Shown::Shown, design::Shown::Shown},
  };
  int failures = 0;
  for (const Design& d : designs) {
    Result<design::ParsedDesign> parsed = design::parseDesignOptions(d.args);
    Result<std::unique_ptr<design::DesignSession>> session = design::openDesignSession(*parsed);
    if (!parsed || !session) {
      std::fprintf(stderr, "%s: the design was refused\n", d.name.c_str());
      return 1;
    }
    Gtk::Window window;
    designer::PictureArea area(**session);
    area.setSheetGrid(d.sheet_grid);
    area.setRibOutline(d.rib_outline);
    area.setPetal(d.petal);
    area.set_size_request(480, 320);
    window.set_child(area);
    app->add_window(window);
    window.present();
    while (area.get_width() == 0 || !window.get_mapped()) Glib::MainContext::get_default()->iteration(true);
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
    auto paintable = Gtk::WidgetPaintable::create(area);
    auto snapshot = Gtk::Snapshot::create();
    paintable->snapshot(snapshot, area.get_width(), area.get_height());
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0.0f, 0.0f, static_cast<float>(area.get_width()),
                                                      static_cast<float>(area.get_height()));
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
    auto drawn = Glib::wrap(gsk_renderer_render_texture(renderer, node, &bounds));
    gsk_render_node_unref(node);
    if (!out.empty()) drawn->save_to_png(out + "/" + d.name + ".png");
    const std::string golden_path = goldens + "/" + d.name + ".png";
    Glib::RefPtr<Gdk::Texture> golden;
    try {
      golden = Gdk::Texture::create_from_filename(golden_path);
    } catch (const Glib::Error& error) {
      std::fprintf(stderr, "%s: no golden picture: %s\n", golden_path.c_str(), error.what());
      ++failures;
      continue;
    }
    if (golden->get_width() != drawn->get_width() || golden->get_height() != drawn->get_height() ||
        pixels(golden) != pixels(drawn)) {
      std::fprintf(stderr, "%s: the picture is not its golden (%dx%d drawn)\n", d.name.c_str(), drawn->get_width(),
                   drawn->get_height());
      ++failures;
    }
    window.destroy();
  }
  return failures == 0 ? 0 : 1;
}
