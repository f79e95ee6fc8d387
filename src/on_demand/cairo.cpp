// cairo, loaded the first time a PDF or SVG is drawn rather than linked:
// cairo and the fifteen libraries it pulls in (fonts, X11, pixman) cost every
// start-up, a headless run and the design command's own usage included, and
// only the PDF template, the SVG cut file and the flux picture need them (see on_demand.h).
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

#include "on_demand/libraries.h"
#include "on_demand/on_demand.h"

namespace {
// cairo and fontconfig keep the fonts they found until the process ends; they
// are handed back then, so that a leak checker sees nothing left over (in the
// builds with one, see kLeakChecked).
void releaseFonts();
bool keep_fonts = false;  // see keepFontsAtExit

// Handing the fonts back costs a run a good part of a millisecond at its end
// and matters to nothing but a leak checker: only the builds with one do it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
constexpr bool kLeakChecked = __has_feature(address_sanitizer);
#else
constexpr bool kLeakChecked = false;
#endif

velquarin::on_demand::Library cairo{"libcairo.so.2", "draws the PDF, SVG and PNG files", {}, releaseFonts};

// fontconfig's set-up started ahead (prepareFontsAhead), on a thread that
// touches nothing but its own handle of fontconfig; only the main thread
// starts and waits for it. Waited for at the latest when the process ends.
class FontsAhead {
 public:
  FontsAhead() = default;
  FontsAhead(const FontsAhead&) = delete;
  FontsAhead& operator=(const FontsAhead&) = delete;
  // Where cairo never came to hand fontconfig back (a run refused before it
  // drew), it is handed back here.
  ~FontsAhead() {
    wait();
    if (kLeakChecked && fini_ != nullptr && !released_ && !keep_fonts) fini_();
  }
  void start() {
    if (started_) return;
    started_ = true;
    // The same library cairo loads: fontconfig keeps one configuration for
    // the process. Found here and bound at once, so that the thread's calls
    // take no lock of the loader's while this one goes on to load cairo.
    void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    auto* init = fontconfig ? reinterpret_cast<FcBool (*)()>(::dlsym(fontconfig, "FcInit")) : nullptr;
    if (init == nullptr) return;
    fini_ = reinterpret_cast<void (*)()>(::dlsym(fontconfig, "FcFini"));
    // fontconfig allocates thousands of small pieces as it reads: in a malloc
    // arena of its own, so that the two threads do not take turns at one.
    mallopt(M_ARENA_MAX, 2);
    worker_ = std::thread([init] { init(); });
    // A new thread starts on its parent's processor, and the two may take
    // turns there for milliseconds before one is moved: it goes elsewhere.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    const int here = sched_getcpu();
    if (sched_getaffinity(0, sizeof processors, &processors) == 0 && here >= 0 && CPU_COUNT(&processors) > 1) {
      CPU_CLR(static_cast<std::size_t>(here), &processors);
      pthread_setaffinity_np(worker_.native_handle(), sizeof processors, &processors);
    }
  }
  void wait() {
    if (worker_.joinable()) worker_.join();
  }
  void released() { released_ = true; }  // by releaseFonts

 private:
  bool started_ = false;
  std::thread worker_;
  void (*fini_)() = nullptr;
  bool released_ = false;
};

FontsAhead& fontsAhead() {
  static FontsAhead ahead;
  return ahead;
}

void awaitFonts() { fontsAhead().wait(); }
}  // namespace

velquarin::Status velquarin::on_demand::loadCairo() { return load(cairo); }
void velquarin::on_demand::prepareFontsAhead() { fontsAhead().start(); }
void velquarin::on_demand::keepFontsAtExit() { keep_fonts = true; }
void velquarin::on_demand::releaseFontsAtExit() { keep_fonts = false; }

#define VELQUARIN_CAIRO(result, name, parameters, arguments) \
  VELQUARIN_ON_DEMAND(cairo, result, name, parameters, arguments)
// A call that finds or reads fonts, after fontconfig's set-up if one was started ahead.
#define VELQUARIN_CAIRO_FONTS(result, name, parameters, arguments) \
  VELQUARIN_ON_DEMAND_AFTER(cairo, awaitFonts(), result, name, parameters, arguments)

VELQUARIN_CAIRO(void, cairo_arc, (cairo_t *cr, double xc, double yc, double radius, double angle1, double angle2), (cr, xc, yc, radius, angle1, angle2))
VELQUARIN_CAIRO(void, cairo_clip, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_close_path, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(cairo_t *, cairo_create, (cairo_surface_t *target), (target))
VELQUARIN_CAIRO(void, cairo_curve_to, (cairo_t *cr, double x1, double y1, double x2, double y2, double x3, double y3), (cr, x1, y1, x2, y2, x3, y3))
VELQUARIN_CAIRO(void, cairo_debug_reset_static_data, (void), ())
VELQUARIN_CAIRO(void, cairo_destroy, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_fill, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_font_face_destroy, (cairo_font_face_t *font_face), (font_face))
VELQUARIN_CAIRO_FONTS(cairo_font_face_t *, cairo_ft_font_face_create_for_pattern, (FcPattern *pattern), (pattern))
VELQUARIN_CAIRO(cairo_surface_t *, cairo_image_surface_create, (cairo_format_t format, int width, int height), (format, width, height))
VELQUARIN_CAIRO(void, cairo_line_to, (cairo_t *cr, double x, double y), (cr, x, y))
VELQUARIN_CAIRO(void, cairo_move_to, (cairo_t *cr, double x, double y), (cr, x, y))
VELQUARIN_CAIRO(void, cairo_new_path, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_new_sub_path, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_paint, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(cairo_surface_t *, cairo_pdf_surface_create_for_stream, (cairo_write_func_t write_func, void *closure, double width_in_points, double height_in_points), (write_func, closure, width_in_points, height_in_points))
VELQUARIN_CAIRO(void, cairo_pdf_surface_set_metadata, (cairo_surface_t *surface, cairo_pdf_metadata_t metadata, const char *utf8), (surface, metadata, utf8))
VELQUARIN_CAIRO(void, cairo_pdf_surface_set_size, (cairo_surface_t *surface, double width_in_points, double height_in_points), (surface, width_in_points, height_in_points))
VELQUARIN_CAIRO(void, cairo_rectangle, (cairo_t *cr, double x, double y, double width, double height), (cr, x, y, width, height))
VELQUARIN_CAIRO(void, cairo_rel_line_to, (cairo_t *cr, double dx, double dy), (cr, dx, dy))
VELQUARIN_CAIRO(void, cairo_reset_clip, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_restore, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_rotate, (cairo_t *cr, double angle), (cr, angle))
VELQUARIN_CAIRO(void, cairo_save, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_scale, (cairo_t *cr, double sx, double sy), (cr, sx, sy))
VELQUARIN_CAIRO_FONTS(void, cairo_select_font_face, (cairo_t *cr, const char *family, cairo_font_slant_t slant, cairo_font_weight_t weight), (cr, family, slant, weight))
VELQUARIN_CAIRO_FONTS(void, cairo_set_font_face, (cairo_t *cr, cairo_font_face_t *font_face), (cr, font_face))
VELQUARIN_CAIRO(void, cairo_set_dash, (cairo_t *cr, const double *dashes, int num_dashes, double offset), (cr, dashes, num_dashes, offset))
VELQUARIN_CAIRO(void, cairo_set_font_size, (cairo_t *cr, double size), (cr, size))
VELQUARIN_CAIRO(void, cairo_set_line_cap, (cairo_t *cr, cairo_line_cap_t line_cap), (cr, line_cap))
VELQUARIN_CAIRO(void, cairo_set_line_join, (cairo_t *cr, cairo_line_join_t line_join), (cr, line_join))
VELQUARIN_CAIRO(void, cairo_set_line_width, (cairo_t *cr, double width), (cr, width))
VELQUARIN_CAIRO(void, cairo_set_source_rgb, (cairo_t *cr, double red, double green, double blue), (cr, red, green, blue))
VELQUARIN_CAIRO(void, cairo_show_page, (cairo_t *cr), (cr))
VELQUARIN_CAIRO_FONTS(void, cairo_show_text, (cairo_t *cr, const char *utf8), (cr, utf8))
VELQUARIN_CAIRO(cairo_status_t, cairo_status, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(const char *, cairo_status_to_string, (cairo_status_t status), (status))
VELQUARIN_CAIRO(void, cairo_stroke, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(cairo_surface_t *, cairo_get_target, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(int, cairo_get_dash_count, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_get_dash, (cairo_t *cr, double *dashes, double *offset), (cr, dashes, offset))
VELQUARIN_CAIRO(double, cairo_get_line_width, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_get_matrix, (cairo_t *cr, cairo_matrix_t *matrix), (cr, matrix))
VELQUARIN_CAIRO(void, cairo_identity_matrix, (cairo_t *cr), (cr))
VELQUARIN_CAIRO(void, cairo_set_matrix, (cairo_t *cr, const cairo_matrix_t *matrix), (cr, matrix))
VELQUARIN_CAIRO(cairo_surface_type_t, cairo_surface_get_type, (cairo_surface_t *surface), (surface))
VELQUARIN_CAIRO(void, cairo_surface_destroy, (cairo_surface_t *surface), (surface))
VELQUARIN_CAIRO(void, cairo_surface_finish, (cairo_surface_t *surface), (surface))
VELQUARIN_CAIRO(cairo_status_t, cairo_surface_status, (cairo_surface_t *surface), (surface))
VELQUARIN_CAIRO(cairo_status_t, cairo_surface_write_to_png_stream, (cairo_surface_t *surface, cairo_write_func_t write_func, void *closure), (surface, write_func, closure))
VELQUARIN_CAIRO(cairo_surface_t *, cairo_svg_surface_create_for_stream, (cairo_write_func_t write_func, void *closure, double width_in_points, double height_in_points), (write_func, closure, width_in_points, height_in_points))
VELQUARIN_CAIRO(void, cairo_svg_surface_restrict_to_version, (cairo_surface_t *surface, cairo_svg_version_t version), (surface, version))
VELQUARIN_CAIRO(void, cairo_svg_surface_set_document_unit, (cairo_surface_t *surface, cairo_svg_unit_t unit), (surface, unit))
VELQUARIN_CAIRO_FONTS(void, cairo_text_extents, (cairo_t *cr, const char *utf8, cairo_text_extents_t *extents), (cr, utf8, extents))
VELQUARIN_CAIRO(void, cairo_translate, (cairo_t *cr, double tx, double ty), (cr, tx, ty))
// fontconfig comes with cairo: its font cache is handed back at exit.
VELQUARIN_CAIRO(void, FcFini, (void), ())
VELQUARIN_CAIRO_FONTS(FcPattern *, FcNameParse, (const FcChar8 *name), (name))
VELQUARIN_CAIRO(void, FcPatternDestroy, (FcPattern *p), (p))

namespace {
void releaseFonts() {
  awaitFonts();
  if (keep_fonts || !kLeakChecked) return;
  cairo_debug_reset_static_data();
  FcFini();
  fontsAhead().released();
}
}  // namespace
