// A stand-in for libcairo.so.2 that records what a run draws on its PDF:
// every path, stroke, fill, clip and text as it lands on the page, in points,
// with the pen, colour and font each one is made with, written to the file
// named by CAIRO_OPS_OUT for bare_template_pdf to draw again. Every call is
// handed on to the system's cairo (CAIRO_LIBRARY, loaded by its full path),
// so the run itself draws as it always does; the benchmarks load this one in
// its place through LD_LIBRARY_PATH, before the program's own `dlopen` looks.
//
// The records (bare_template_pdf.cpp reads them): one byte for the operation,
// then its numbers as doubles, and its words ended by a zero byte.
//   B W H        the first page's size      Z W H       the next pages' size
//   I KIND TEXT  the document's metadata    P           the page is done
//   M X Y, L X Y, C X1 Y1 X2 Y2 X Y, l DX DY, R X Y W H, A X Y R A0 A1, N (new
//   sub-path), X (close), n (new path)      the path, in points on the page
//   S, F, K, k   stroke, fill, clip, reset the clip       s, r  save, restore
//   T ANGLE TEXT text at the current point, turned by ANGLE about it
//   c R G B, w WIDTH, d N OFFSET D..., p CAP, j JOIN, f SLANT WEIGHT FAMILY,
//   z SIZE       the pen, colour and font, each only where it changes
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void* realCairo() {
  static void* handle = [] {
    void* found = dlopen(CAIRO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (found == nullptr) {
      std::fprintf(stderr, "cairo_ops: %s\n", dlerror());
      std::abort();
    }
    return found;
  }();
  return handle;
}

template <typename Function>
Function* realFunction(const char* name) {
  void* found = dlsym(realCairo(), name);
  if (found == nullptr) {
    std::fprintf(stderr, "cairo_ops: no %s in %s\n", name, CAIRO_LIBRARY);
    std::abort();
  }
  return reinterpret_cast<Function*>(found);
}

// The system's own function of that name.
#define REAL(name) (*[] {                                                   \
  static auto* const found = realFunction<decltype(::name)>(#name);        \
  return found;                                                            \
}())

// The pen, colour and font the copy has been told of last.
struct Pen {
  double rgb[3] = {0.0, 0.0, 0.0};
  double width = 2.0;
  std::vector<double> dashes;
  double offset = 0.0;
  int cap = CAIRO_LINE_CAP_BUTT;
  int join = CAIRO_LINE_JOIN_MITER;
  std::string family;
  int slant = -1;
  int weight = -1;
  double size = -1.0;
};

struct Recording {
  std::FILE* out = nullptr;
  cairo_surface_t* surface = nullptr;  // the PDF recorded
  std::vector<Pen> pens{Pen{}};        // the last is the current; one more for each save
};

Recording& recording() {
  static Recording r;
  return r;
}

bool recorded(cairo_t* cr) {
  return recording().out != nullptr && REAL(cairo_get_target)(cr) == recording().surface;
}

void op(char code) { std::fputc(code, recording().out); }
void number(double value) { std::fwrite(&value, sizeof value, 1, recording().out); }
void words(const char* text) { std::fwrite(text, 1, std::strlen(text) + 1, recording().out); }

void point(cairo_t* cr, char code, double x, double y) {
  REAL(cairo_user_to_device)(cr, &x, &y);
  op(code);
  number(x);
  number(y);
}

// The context's scale: the template draws under a scale the same both ways, turned at most.
double scaleOf(cairo_t* cr) {
  cairo_matrix_t m;
  REAL(cairo_get_matrix)(cr, &m);
  return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

void colour(cairo_t* cr) {
  double rgba[4] = {0.0, 0.0, 0.0, 1.0};
  REAL(cairo_pattern_get_rgba)(REAL(cairo_get_source)(cr), &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  Pen& pen = recording().pens.back();
  if (std::memcmp(rgba, pen.rgb, sizeof pen.rgb) == 0) return;
  std::memcpy(pen.rgb, rgba, sizeof pen.rgb);
  op('c');
  for (int i = 0; i < 3; ++i) number(rgba[i]);
}

void strokePen(cairo_t* cr) {
  colour(cr);
  Pen& pen = recording().pens.back();
  const double scale = scaleOf(cr);
  const double width = REAL(cairo_get_line_width)(cr) * scale;
  if (width != pen.width) {
    pen.width = width;
    op('w');
    number(width);
  }
  std::vector<double> dashes(static_cast<std::size_t>(REAL(cairo_get_dash_count)(cr)));
  double offset = 0.0;
  REAL(cairo_get_dash)(cr, dashes.data(), &offset);
  for (double& dash : dashes) dash *= scale;
  offset *= scale;
  if (dashes != pen.dashes || offset != pen.offset) {
    pen.dashes = dashes;
    pen.offset = offset;
    op('d');
    number(static_cast<double>(dashes.size()));
    number(offset);
    for (const double dash : dashes) number(dash);
  }
  const int cap = REAL(cairo_get_line_cap)(cr), join = REAL(cairo_get_line_join)(cr);
  if (cap != pen.cap) {
    pen.cap = cap;
    op('p');
    number(cap);
  }
  if (join != pen.join) {
    pen.join = join;
    op('j');
    number(join);
  }
}

void font(cairo_t* cr) {
  colour(cr);
  Pen& pen = recording().pens.back();
  cairo_font_face_t* face = REAL(cairo_get_font_face)(cr);
  if (REAL(cairo_font_face_get_type)(face) != CAIRO_FONT_TYPE_TOY) {
    std::fprintf(stderr, "cairo_ops: a text in a font not chosen by name\n");
    std::abort();
  }
  const std::string family = REAL(cairo_toy_font_face_get_family)(face);
  const int slant = REAL(cairo_toy_font_face_get_slant)(face), weight = REAL(cairo_toy_font_face_get_weight)(face);
  if (family != pen.family || slant != pen.slant || weight != pen.weight) {
    pen.family = family;
    pen.slant = slant;
    pen.weight = weight;
    op('f');
    number(slant);
    number(weight);
    words(family.c_str());
  }
  cairo_matrix_t font_matrix;
  REAL(cairo_get_font_matrix)(cr, &font_matrix);
  const double size = font_matrix.xx * scaleOf(cr);
  if (size != pen.size) {
    pen.size = size;
    op('z');
    number(size);
  }
}

}  // namespace

#define FORWARD(result, name, parameters, arguments) \
  extern "C" result name parameters { return REAL(name) arguments; }

FORWARD(cairo_t *, cairo_create, (cairo_surface_t *target), (target))
FORWARD(void, cairo_debug_reset_static_data, (void), ())
FORWARD(void, cairo_destroy, (cairo_t *cr), (cr))
FORWARD(void, cairo_font_face_destroy, (cairo_font_face_t *font_face), (font_face))
FORWARD(cairo_font_face_t *, cairo_ft_font_face_create_for_pattern, (FcPattern *pattern), (pattern))
FORWARD(cairo_surface_t *, cairo_image_surface_create, (cairo_format_t format, int width, int height), (format, width, height))
FORWARD(void, cairo_rotate, (cairo_t *cr, double angle), (cr, angle))
FORWARD(void, cairo_scale, (cairo_t *cr, double sx, double sy), (cr, sx, sy))
FORWARD(void, cairo_select_font_face, (cairo_t *cr, const char *family, cairo_font_slant_t slant, cairo_font_weight_t weight), (cr, family, slant, weight))
FORWARD(void, cairo_set_font_face, (cairo_t *cr, cairo_font_face_t *font_face), (cr, font_face))
FORWARD(void, cairo_set_dash, (cairo_t *cr, const double *dashes, int num_dashes, double offset), (cr, dashes, num_dashes, offset))
FORWARD(void, cairo_set_font_size, (cairo_t *cr, double size), (cr, size))
FORWARD(void, cairo_set_line_cap, (cairo_t *cr, cairo_line_cap_t line_cap), (cr, line_cap))
FORWARD(void, cairo_set_line_join, (cairo_t *cr, cairo_line_join_t line_join), (cr, line_join))
FORWARD(void, cairo_set_line_width, (cairo_t *cr, double width), (cr, width))
FORWARD(void, cairo_set_source_rgb, (cairo_t *cr, double red, double green, double blue), (cr, red, green, blue))
FORWARD(cairo_status_t, cairo_status, (cairo_t *cr), (cr))
FORWARD(const char *, cairo_status_to_string, (cairo_status_t status), (status))
FORWARD(cairo_surface_t *, cairo_get_target, (cairo_t *cr), (cr))
FORWARD(int, cairo_get_dash_count, (cairo_t *cr), (cr))
FORWARD(void, cairo_get_dash, (cairo_t *cr, double *dashes, double *offset), (cr, dashes, offset))
FORWARD(double, cairo_get_line_width, (cairo_t *cr), (cr))
FORWARD(void, cairo_get_matrix, (cairo_t *cr, cairo_matrix_t *matrix), (cr, matrix))
FORWARD(void, cairo_identity_matrix, (cairo_t *cr), (cr))
FORWARD(void, cairo_set_matrix, (cairo_t *cr, const cairo_matrix_t *matrix), (cr, matrix))
FORWARD(cairo_surface_type_t, cairo_surface_get_type, (cairo_surface_t *surface), (surface))
FORWARD(void, cairo_surface_destroy, (cairo_surface_t *surface), (surface))
FORWARD(cairo_status_t, cairo_surface_status, (cairo_surface_t *surface), (surface))
FORWARD(cairo_status_t, cairo_surface_write_to_png_stream, (cairo_surface_t *surface, cairo_write_func_t write_func, void *closure), (surface, write_func, closure))
FORWARD(cairo_surface_t *, cairo_svg_surface_create_for_stream, (cairo_write_func_t write_func, void *closure, double width_in_points, double height_in_points), (write_func, closure, width_in_points, height_in_points))
FORWARD(void, cairo_svg_surface_restrict_to_version, (cairo_surface_t *surface, cairo_svg_version_t version), (surface, version))
FORWARD(void, cairo_svg_surface_set_document_unit, (cairo_surface_t *surface, cairo_svg_unit_t unit), (surface, unit))
FORWARD(void, cairo_text_extents, (cairo_t *cr, const char *utf8, cairo_text_extents_t *extents), (cr, utf8, extents))
FORWARD(void, cairo_translate, (cairo_t *cr, double tx, double ty), (cr, tx, ty))
FORWARD(void, FcFini, (void), ())
FORWARD(FcPattern *, FcNameParse, (const FcChar8 *name), (name))
FORWARD(void, FcPatternDestroy, (FcPattern *p), (p))

extern "C" cairo_surface_t* cairo_pdf_surface_create_for_stream(cairo_write_func_t write_func, void* closure,
                                                                 double width_in_points, double height_in_points) {
  cairo_surface_t* surface = REAL(cairo_pdf_surface_create_for_stream)(write_func, closure, width_in_points, height_in_points);
  Recording& r = recording();
  const char* name = std::getenv("CAIRO_OPS_OUT");
  if (r.out == nullptr && r.surface == nullptr && name != nullptr) {
    r.out = std::fopen(name, "wb");
    r.surface = surface;
    if (r.out != nullptr) {
      op('B');
      number(width_in_points);
      number(height_in_points);
    }
  }
  return surface;
}

extern "C" void cairo_pdf_surface_set_size(cairo_surface_t* surface, double width_in_points, double height_in_points) {
  REAL(cairo_pdf_surface_set_size)(surface, width_in_points, height_in_points);
  if (recording().out == nullptr || surface != recording().surface) return;
  op('Z');
  number(width_in_points);
  number(height_in_points);
}

extern "C" void cairo_pdf_surface_set_metadata(cairo_surface_t* surface, cairo_pdf_metadata_t metadata, const char* utf8) {
  REAL(cairo_pdf_surface_set_metadata)(surface, metadata, utf8);
  if (recording().out == nullptr || surface != recording().surface) return;
  op('I');
  number(metadata);
  words(utf8);
}

extern "C" void cairo_surface_finish(cairo_surface_t* surface) {
  REAL(cairo_surface_finish)(surface);
  Recording& r = recording();
  if (r.out == nullptr || surface != r.surface) return;
  std::fclose(r.out);
  r.out = nullptr;
}

extern "C" void cairo_show_page(cairo_t* cr) {
  REAL(cairo_show_page)(cr);
  if (recorded(cr)) op('P');
}

extern "C" void cairo_move_to(cairo_t* cr, double x, double y) {
  REAL(cairo_move_to)(cr, x, y);
  if (recorded(cr)) point(cr, 'M', x, y);
}

extern "C" void cairo_line_to(cairo_t* cr, double x, double y) {
  REAL(cairo_line_to)(cr, x, y);
  if (recorded(cr)) point(cr, 'L', x, y);
}

extern "C" void cairo_curve_to(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3) {
  REAL(cairo_curve_to)(cr, x1, y1, x2, y2, x3, y3);
  if (!recorded(cr)) return;
  point(cr, 'C', x1, y1);
  double x = x2, y = y2;
  REAL(cairo_user_to_device)(cr, &x, &y);
  number(x);
  number(y);
  x = x3;
  y = y3;
  REAL(cairo_user_to_device)(cr, &x, &y);
  number(x);
  number(y);
}

extern "C" void cairo_rel_line_to(cairo_t* cr, double dx, double dy) {
  REAL(cairo_rel_line_to)(cr, dx, dy);
  if (!recorded(cr)) return;
  REAL(cairo_user_to_device_distance)(cr, &dx, &dy);
  op('l');
  number(dx);
  number(dy);
}

// A rectangle and an arc are taken as they lie only under a scale that turns nothing.
void unturned(cairo_t* cr) {
  cairo_matrix_t m;
  REAL(cairo_get_matrix)(cr, &m);
  if (m.xy != 0.0 || m.yx != 0.0 || m.xx != m.yy) {
    std::fprintf(stderr, "cairo_ops: a rectangle or arc under a turned or uneven scale\n");
    std::abort();
  }
}

extern "C" void cairo_rectangle(cairo_t* cr, double x, double y, double width, double height) {
  REAL(cairo_rectangle)(cr, x, y, width, height);
  if (!recorded(cr)) return;
  unturned(cr);
  REAL(cairo_user_to_device_distance)(cr, &width, &height);
  point(cr, 'R', x, y);
  number(width);
  number(height);
}

extern "C" void cairo_arc(cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2) {
  REAL(cairo_arc)(cr, xc, yc, radius, angle1, angle2);
  if (!recorded(cr)) return;
  unturned(cr);
  point(cr, 'A', xc, yc);
  number(radius * scaleOf(cr));
  number(angle1);
  number(angle2);
}

#define RECORDED(name, code)                  \
  extern "C" void name(cairo_t* cr) {         \
    REAL(name)(cr);                           \
    if (recorded(cr)) op(code);               \
  }
RECORDED(cairo_new_sub_path, 'N')
RECORDED(cairo_close_path, 'X')
RECORDED(cairo_new_path, 'n')
RECORDED(cairo_clip, 'K')
RECORDED(cairo_reset_clip, 'k')

extern "C" void cairo_stroke(cairo_t* cr) {
  if (recorded(cr)) {
    strokePen(cr);
    op('S');
  }
  REAL(cairo_stroke)(cr);
}

extern "C" void cairo_fill(cairo_t* cr) {
  if (recorded(cr)) {
    colour(cr);
    op('F');
  }
  REAL(cairo_fill)(cr);
}

extern "C" void cairo_paint(cairo_t* cr) {
  if (recorded(cr)) {
    std::fprintf(stderr, "cairo_ops: a paint on the PDF\n");
    std::abort();
  }
  REAL(cairo_paint)(cr);
}

extern "C" void cairo_save(cairo_t* cr) {
  REAL(cairo_save)(cr);
  if (!recorded(cr)) return;
  recording().pens.push_back(recording().pens.back());
  op('s');
}

extern "C" void cairo_restore(cairo_t* cr) {
  REAL(cairo_restore)(cr);
  if (!recorded(cr)) return;
  if (recording().pens.size() > 1) recording().pens.pop_back();
  op('r');
}

extern "C" void cairo_show_text(cairo_t* cr, const char* utf8) {
  if (recorded(cr)) {
    font(cr);
    cairo_matrix_t m;
    REAL(cairo_get_matrix)(cr, &m);
    op('T');
    number(std::atan2(m.yx, m.xx));
    words(utf8);
  }
  REAL(cairo_show_text)(cr, utf8);
}
