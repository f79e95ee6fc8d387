// The floor for the full-size template: a plain C program that writes a cairo
// PDF with the template's pages and path operations, drawn the plainest way
// (in points, one cairo context for the whole file), to a temporary beside
// the file and renamed. What it draws comes ready in a file of records, one
// for each path operation, stroke, fill, clip and text of the program's own
// run, with the pen, colour and font where they change (written by
// bench/cairo_ops.cpp, which lists them), so that it does none of the
// program's deciding, measuring or laying out: every page carries what the
// program's does, the cover's words, map, legend and steps among them.
//
// Usage: bare_template_pdf RECORDS FILE
#include <cairo-pdf.h>
#include <cairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const unsigned char* at;  // the next record
const unsigned char* end;

double number() {
  double value;
  memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

const char* words() {
  const char* text = reinterpret_cast<const char*>(at);
  at += strlen(text) + 1;
  return text;
}

// The records, whole in memory.
unsigned char* readAll(const char* name, size_t* size) {
  FILE* in = fopen(name, "rb");
  if (!in) return nullptr;
  fseek(in, 0, SEEK_END);
  *size = static_cast<size_t>(ftell(in));
  fseek(in, 0, SEEK_SET);
  unsigned char* bytes = static_cast<unsigned char*>(malloc(*size + 1));
  const bool read = bytes && fread(bytes, 1, *size, in) == *size;
  fclose(in);
  return read ? bytes : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  size_t size = 0;
  unsigned char* records = readAll(argv[1], &size);
  if (!records || size < 17 || records[0] != 'B') return 1;
  at = records + 1;
  end = records + size;
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.floor-tmp", argv[2]);
  const double width = number();
  cairo_surface_t* surface = cairo_pdf_surface_create(temporary, width, number());
  cairo_t* cr = cairo_create(surface);
  while (at < end) {
    const char code = static_cast<char>(*at++);
    double x, y, a, b, c;
    switch (code) {
      case 'I': {
        const cairo_pdf_metadata_t kind = static_cast<cairo_pdf_metadata_t>(number());
        cairo_pdf_surface_set_metadata(surface, kind, words());
        break;
      }
      case 'Z':
        x = number();
        cairo_pdf_surface_set_size(surface, x, number());
        break;
      case 'P': cairo_show_page(cr); break;
      case 'M':
        x = number();
        cairo_move_to(cr, x, number());
        break;
      case 'L':
        x = number();
        cairo_line_to(cr, x, number());
        break;
      case 'C':
        x = number(), y = number(), a = number(), b = number(), c = number();
        cairo_curve_to(cr, x, y, a, b, c, number());
        break;
      case 'l':
        x = number();
        cairo_rel_line_to(cr, x, number());
        break;
      case 'R':
        x = number(), y = number(), a = number();
        cairo_rectangle(cr, x, y, a, number());
        break;
      case 'A':
        x = number(), y = number(), a = number(), b = number();
        cairo_arc(cr, x, y, a, b, number());
        break;
      case 'N': cairo_new_sub_path(cr); break;
      case 'X': cairo_close_path(cr); break;
      case 'n': cairo_new_path(cr); break;
      case 'S': cairo_stroke(cr); break;
      case 'F': cairo_fill(cr); break;
      case 'K': cairo_clip(cr); break;
      case 'k': cairo_reset_clip(cr); break;
      case 's': cairo_save(cr); break;
      case 'r': cairo_restore(cr); break;
      case 'T':
        a = number();
        if (a == 0.0) {
          cairo_show_text(cr, words());
        } else {
          // Turned about where it starts.
          cairo_get_current_point(cr, &x, &y);
          cairo_save(cr);
          cairo_translate(cr, x, y);
          cairo_rotate(cr, a);
          cairo_move_to(cr, 0.0, 0.0);
          cairo_show_text(cr, words());
          cairo_restore(cr);
        }
        break;
      case 'c':
        x = number(), y = number();
        cairo_set_source_rgb(cr, x, y, number());
        break;
      case 'w': cairo_set_line_width(cr, number()); break;
      case 'd': {
        double dashes[16];
        const int count = static_cast<int>(number());
        const double offset = number();
        // Every dash is read, so that the next record starts where it should.
        for (int i = 0; i < count; ++i) {
          const double dash = number();
          if (i < 16) dashes[i] = dash;
        }
        cairo_set_dash(cr, dashes, count < 16 ? count : 16, offset);
        break;
      }
      case 'p': cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(number())); break;
      case 'j': cairo_set_line_join(cr, static_cast<cairo_line_join_t>(number())); break;
      case 'f': {
        const cairo_font_slant_t slant = static_cast<cairo_font_slant_t>(number());
        const cairo_font_weight_t weight = static_cast<cairo_font_weight_t>(number());
        cairo_select_font_face(cr, words(), slant, weight);
        break;
      }
      case 'z': cairo_set_font_size(cr, number()); break;
      default: return 1;
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  free(records);
  if (!written || rename(temporary, argv[2]) != 0) return 1;
  return 0;
}
