// The first floor for the full-size template, kept for its figure beside the
// one it is judged by (bare_template_pdf): a plain C program that draws the
// template's sheets with cairo in points on one context, but of the cover
// only the design's lines and the map's cells, without the heading, the bar,
// the headings of its parts, the sheets' note, the drawing in miniature, the
// cells' names, the legend and the steps; its sheets come near the
// program's but not to the pixel (its axis and captions are drawn after a
// layout of its own). What it draws comes ready laid out in a text file
// (partialFloorLayout in bench/template_bench.cpp writes it from the
// program's own layout):
//
//   cover W H N          the cover's size (mm) and its N lines of text, one a line
//   sheet W H MARGIN     a sheet's paper as it lies (mm) and its margin
//   grid PITCH EVERY     the grid's pitch (mm) and every how many a major line is
//   line X0 Y0 X1 Y1 DASH  a straight line of the drawing's frame (mm, y up), DASH 0 solid
//   path N X Y           a solid cut line: its start, then N lines "L X Y" or "C X1 Y1 X2 Y2 X Y"
//   mark X Y             a cross in a circle
//   text X Y TEXT...     words with their baseline's start
//   map ROWS COLUMNS N   the grid's map, then N printed sheets' row-major indices, one a line
//   page L T ROW COLUMN NAME  a sheet: its window's top-left corner in the frame, then
//     reg N              its N registration marks, one "X Y" a line
//     bar L T R B CX CY  its calibration bar and caption, on the sheet (mm, y down)
//     label X Y MAP_L MAP_T CELL_W CELL_H   its name and its map's place
//
// Usage: bare_template_pdf_partial LAYOUT FILE
#include <cairo-pdf.h>
#include <cairo.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const double kPt = 72.0 / 25.4;

struct Segment {
  char kind;
  double x1, y1, x2, y2, x, y;
};
struct Path {
  double x, y;
  Segment* segments;
  int count;
};
struct Line {
  double x0, y0, x1, y1;
  int dash;
};
struct Text {
  double x, y;
  char words[256];
};
struct Page {
  double left, top;
  int row, column;
  char name[32];
  double reg[16][2];
  int regs;
  double bar[4], caption[2], label[2], map[2], cell[2];
};

struct Layout {
  double cover_w, cover_h;
  char (*cover_lines)[256];
  int cover_count;
  double sheet_w, sheet_h, margin;
  double pitch;
  int every;
  Line lines[8];
  int line_count;
  Path paths[8];
  int path_count;
  double marks[8][2];
  int mark_count;
  Text texts[8];
  int text_count;
  int rows, columns;
  long long* kept;
  int kept_count;
  Page* pages;
  int page_count;
};

void rest(FILE* in, char* out, size_t size) {
  if (!fgets(out, static_cast<int>(size), in)) out[0] = 0;
  size_t n = strlen(out);
  while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == ' ')) out[--n] = 0;
  char* start = out;
  while (*start == ' ') ++start;
  memmove(out, start, strlen(start) + 1);
}

bool readLayout(const char* name, Layout* l) {
  FILE* in = fopen(name, "r");
  if (!in) return false;
  memset(l, 0, sizeof *l);
  char word[32];
  int pages_room = 0;
  while (fscanf(in, "%31s", word) == 1) {
    if (!strcmp(word, "cover")) {
      if (fscanf(in, "%lf %lf %d", &l->cover_w, &l->cover_h, &l->cover_count) != 3) return false;
      fgetc(in);
      l->cover_lines = static_cast<char(*)[256]>(calloc(static_cast<size_t>(l->cover_count) + 1, 256));
      for (int i = 0; i < l->cover_count; ++i) rest(in, l->cover_lines[i], 256);
    } else if (!strcmp(word, "sheet")) {
      if (fscanf(in, "%lf %lf %lf", &l->sheet_w, &l->sheet_h, &l->margin) != 3) return false;
    } else if (!strcmp(word, "grid")) {
      if (fscanf(in, "%lf %d", &l->pitch, &l->every) != 2) return false;
    } else if (!strcmp(word, "line") && l->line_count < 8) {
      Line* line = &l->lines[l->line_count++];
      if (fscanf(in, "%lf %lf %lf %lf %d", &line->x0, &line->y0, &line->x1, &line->y1, &line->dash) != 5) return false;
    } else if (!strcmp(word, "path") && l->path_count < 8) {
      Path* path = &l->paths[l->path_count++];
      if (fscanf(in, "%d %lf %lf", &path->count, &path->x, &path->y) != 3) return false;
      path->segments = static_cast<Segment*>(calloc(static_cast<size_t>(path->count) + 1, sizeof(Segment)));
      for (int i = 0; i < path->count; ++i) {
        Segment* s = &path->segments[i];
        if (fscanf(in, " %c", &s->kind) != 1) return false;
        if (s->kind == 'C') {
          if (fscanf(in, "%lf %lf %lf %lf %lf %lf", &s->x1, &s->y1, &s->x2, &s->y2, &s->x, &s->y) != 6) return false;
        } else if (fscanf(in, "%lf %lf", &s->x, &s->y) != 2) {
          return false;
        }
      }
    } else if (!strcmp(word, "mark") && l->mark_count < 8) {
      if (fscanf(in, "%lf %lf", &l->marks[l->mark_count][0], &l->marks[l->mark_count][1]) != 2) return false;
      ++l->mark_count;
    } else if (!strcmp(word, "text") && l->text_count < 8) {
      Text* text = &l->texts[l->text_count++];
      if (fscanf(in, "%lf %lf", &text->x, &text->y) != 2) return false;
      rest(in, text->words, sizeof text->words);
    } else if (!strcmp(word, "map")) {
      if (fscanf(in, "%d %d %d", &l->rows, &l->columns, &l->kept_count) != 3) return false;
      l->kept = static_cast<long long*>(calloc(static_cast<size_t>(l->kept_count) + 1, sizeof(long long)));
      for (int i = 0; i < l->kept_count; ++i) {
        if (fscanf(in, "%lld", &l->kept[i]) != 1) return false;
      }
    } else if (!strcmp(word, "page")) {
      if (l->page_count == pages_room) {
        pages_room = pages_room ? 2 * pages_room : 64;
        l->pages = static_cast<Page*>(realloc(l->pages, static_cast<size_t>(pages_room) * sizeof(Page)));
      }
      Page* p = &l->pages[l->page_count++];
      memset(p, 0, sizeof *p);
      if (fscanf(in, "%lf %lf %d %d %31s", &p->left, &p->top, &p->row, &p->column, p->name) != 5) return false;
    } else if (!strcmp(word, "reg")) {
      Page* p = &l->pages[l->page_count - 1];
      if (fscanf(in, "%d", &p->regs) != 1 || p->regs > 16) return false;
      for (int i = 0; i < p->regs; ++i) {
        if (fscanf(in, "%lf %lf", &p->reg[i][0], &p->reg[i][1]) != 2) return false;
      }
    } else if (!strcmp(word, "bar")) {
      Page* p = &l->pages[l->page_count - 1];
      if (fscanf(in, "%lf %lf %lf %lf %lf %lf", &p->bar[0], &p->bar[1], &p->bar[2], &p->bar[3], &p->caption[0],
                 &p->caption[1]) != 6) {
        return false;
      }
    } else if (!strcmp(word, "label")) {
      Page* p = &l->pages[l->page_count - 1];
      if (fscanf(in, "%lf %lf %lf %lf %lf %lf", &p->label[0], &p->label[1], &p->map[0], &p->map[1], &p->cell[0],
                 &p->cell[1]) != 6) {
        return false;
      }
    } else {
      return false;
    }
  }
  fclose(in);
  return true;
}

void mark(cairo_t* cr, double x, double y, double size, double width) {
  cairo_set_line_width(cr, width * kPt);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, size / 3.0 * kPt, 0.0, 2.0 * M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, x - size / 2.0 * kPt, y);
  cairo_line_to(cr, x + size / 2.0 * kPt, y);
  cairo_stroke(cr);
  cairo_move_to(cr, x, y - size / 2.0 * kPt);
  cairo_line_to(cr, x, y + size / 2.0 * kPt);
  cairo_stroke(cr);
}

void drawCover(cairo_t* cr, const Layout* l) {
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 2.5 * kPt);
  double y = (l->margin + 8.0) * kPt;
  for (int i = 0; i < l->cover_count; ++i) {
    cairo_move_to(cr, (l->margin + 2.0) * kPt, y);
    cairo_show_text(cr, l->cover_lines[i]);
    y += 3.25 * kPt;
  }
  // The map of the sheets.
  const double cell = 120.0 / (l->columns > l->rows ? l->columns : l->rows);
  cairo_set_line_width(cr, 0.1 * kPt);
  for (int i = 0; i < l->kept_count; ++i) {
    cairo_rectangle(cr, (l->margin + 2.0 + static_cast<double>(l->kept[i] % l->columns) * cell) * kPt,
                    y + static_cast<double>(l->kept[i] / l->columns) * cell * kPt, cell * kPt, cell * kPt);
  }
  cairo_stroke(cr);
}

void drawSheet(cairo_t* cr, const Layout* l, const Page* p) {
  const double m = l->margin;
  // From the drawing's frame (mm, y up) to the sheet (points, y down).
  const auto sx = [&](double x) { return (m + x - p->left) * kPt; };
  const auto sy = [&](double y) { return (m + p->top - y) * kPt; };
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 0.1 * kPt);
  cairo_rectangle(cr, m * kPt, m * kPt, (l->sheet_w - 2 * m) * kPt, (l->sheet_h - 2 * m) * kPt);
  cairo_stroke_preserve(cr);
  cairo_clip(cr);
  // The grid, minor lines then major.
  const double right = p->left + l->sheet_w - 2 * m, bottom = p->top - (l->sheet_h - 2 * m);
  for (int major = 0; major < 2; ++major) {
    const double grey = major ? 0.70 : 0.85;
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_set_line_width(cr, (major ? 0.15 : 0.1) * kPt);
    for (long i = static_cast<long>(ceil(p->left / l->pitch)); i <= static_cast<long>(floor(right / l->pitch)); ++i) {
      if ((i % l->every == 0) != (major == 1)) continue;
      cairo_move_to(cr, sx(static_cast<double>(i) * l->pitch), 0.0);
      cairo_line_to(cr, sx(static_cast<double>(i) * l->pitch), l->sheet_h * kPt);
    }
    for (long i = static_cast<long>(ceil(bottom / l->pitch)); i <= static_cast<long>(floor(p->top / l->pitch)); ++i) {
      if ((i % l->every == 0) != (major == 1)) continue;
      cairo_move_to(cr, 0.0, sy(static_cast<double>(i) * l->pitch));
      cairo_line_to(cr, l->sheet_w * kPt, sy(static_cast<double>(i) * l->pitch));
    }
    cairo_stroke(cr);
  }
  const double dashes[] = {2.0 * kPt, 2.0 * kPt};
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 0.2 * kPt);
  for (int i = 0; i < l->line_count; ++i) {
    const Line* line = &l->lines[i];
    cairo_set_dash(cr, dashes, line->dash ? 2 : 0, 0.0);
    cairo_move_to(cr, sx(line->x0), sy(line->y0));
    cairo_line_to(cr, sx(line->x1), sy(line->y1));
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, dashes, 0, 0.0);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.3 * kPt);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int i = 0; i < l->path_count; ++i) {
    const Path* path = &l->paths[i];
    cairo_move_to(cr, sx(path->x), sy(path->y));
    for (int j = 0; j < path->count; ++j) {
      const Segment* s = &path->segments[j];
      if (s->kind == 'C') {
        cairo_curve_to(cr, sx(s->x1), sy(s->y1), sx(s->x2), sy(s->y2), sx(s->x), sy(s->y));
      } else {
        cairo_line_to(cr, sx(s->x), sy(s->y));
      }
    }
    cairo_stroke(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int i = 0; i < l->mark_count; ++i) mark(cr, sx(l->marks[i][0]), sy(l->marks[i][1]), 6.0, 0.2);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 3.0 * kPt);
  for (int i = 0; i < l->text_count; ++i) {
    cairo_move_to(cr, sx(l->texts[i].x), sy(l->texts[i].y));
    cairo_show_text(cr, l->texts[i].words);
  }
  for (int i = 0; i < p->regs; ++i) mark(cr, sx(p->reg[i][0]), sy(p->reg[i][1]), 6.0, 0.15);
  cairo_reset_clip(cr);
  // The sheet's own furniture: the bar and its caption, the name, the map.
  cairo_rectangle(cr, p->bar[0] * kPt, p->bar[1] * kPt, (p->bar[2] - p->bar[0]) * kPt, (p->bar[3] - p->bar[1]) * kPt);
  cairo_fill(cr);
  cairo_set_font_size(cr, 2.5 * kPt);
  cairo_move_to(cr, p->caption[0] * kPt, p->caption[1] * kPt);
  cairo_show_text(cr, "must measure 100 mm: print at 100 % / actual size, no fit to page");
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 7.0 * kPt);
  cairo_move_to(cr, p->label[0] * kPt, p->label[1] * kPt);
  cairo_show_text(cr, p->name);
  const double w = p->cell[0], h = p->cell[1];
  cairo_set_line_width(cr, fmin(0.1, fmin(w, h) / 4.0) * kPt);
  for (int i = 0; i < l->kept_count; ++i) {
    cairo_rectangle(cr, (p->map[0] + static_cast<double>(l->kept[i] % l->columns) * w) * kPt,
                    (p->map[1] + static_cast<double>(l->kept[i] / l->columns) * h) * kPt, w * kPt, h * kPt);
  }
  cairo_stroke(cr);
  cairo_rectangle(cr, (p->map[0] + p->column * w) * kPt, (p->map[1] + p->row * h) * kPt, w * kPt, h * kPt);
  cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  static Layout layout;
  if (!readLayout(argv[1], &layout)) return 1;
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.floor-tmp", argv[2]);
  cairo_surface_t* surface = cairo_pdf_surface_create(temporary, layout.cover_w * kPt, layout.cover_h * kPt);
  cairo_t* cr = cairo_create(surface);
  drawCover(cr, &layout);
  cairo_show_page(cr);
  cairo_pdf_surface_set_size(surface, layout.sheet_w * kPt, layout.sheet_h * kPt);
  for (int i = 0; i < layout.page_count; ++i) {
    drawSheet(cr, &layout, &layout.pages[i]);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written || rename(temporary, argv[2]) != 0) return 1;
  return 0;
}
