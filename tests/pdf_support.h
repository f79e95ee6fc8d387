// Reading a PDF back as a user's viewer would: poppler renders each page to
// grey pixels at a chosen resolution, and the helpers here measure what is
// printed on it in millimetres.
#pragma once

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pdf {

inline constexpr double kMmPerInch = 25.4;

struct Document {
  std::unique_ptr<poppler::document> document;
  int pages() const { return document->pages(); }
  std::unique_ptr<poppler::page> page(int index) const { return std::unique_ptr<poppler::page>(document->create_page(index)); }
};

// poppler reads the bytes where they lie: they must outlive the document.
inline Document load(const std::string& bytes) {
  return {std::unique_ptr<poppler::document>(poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())))};
}

// A page's size in millimetres, as its media box says.
struct SizeMm {
  double width_mm = 0.0;
  double height_mm = 0.0;
};

inline SizeMm pageSize(const poppler::page& page) {
  const poppler::rectf box = page.page_rect(poppler::media_box);
  return {box.width() * kMmPerInch / 72.0, box.height() * kMmPerInch / 72.0};
}

inline std::string pageText(const poppler::page& page) {
  const poppler::byte_array utf8 = page.text().to_utf8();
  return std::string(utf8.begin(), utf8.end());
}

// A page rendered in grey: 0 is black ink, 1 bare paper.
struct Picture {
  int width = 0;
  int height = 0;
  double px_per_mm = 0.0;
  std::vector<uint8_t> grey;
  // How much ink covers the pixel: 0 for paper, 1 for black; outside the page, none.
  double ink(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
    return 1.0 - grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] / 255.0;
  }
};

inline Picture render(const poppler::page& page, double dpi) {
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_gray8);
  const poppler::image image = renderer.render_page(&page, dpi, dpi);
  Picture picture;
  picture.width = image.width();
  picture.height = image.height();
  picture.px_per_mm = dpi / kMmPerInch;
  picture.grey.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const char* row = image.const_data() + static_cast<ptrdiff_t>(y) * image.bytes_per_row();
    for (int x = 0; x < picture.width; ++x) {
      picture.grey[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(row[x]);
    }
  }
  return picture;
}

// A filled black rectangle at least `least_length_mm` long, lying across the
// page or standing upright: its length and thickness in millimetres, measured
// from the ink (so to a fraction of a pixel) along its middle.
struct Bar {
  double length_mm = 0.0;
  double thickness_mm = 0.0;
  bool upright = false;
};

inline std::optional<Bar> findBar(const Picture& picture, double least_length_mm) {
  const int least_px = static_cast<int>(least_length_mm * picture.px_per_mm);
  for (const bool upright : {false, true}) {
    const int lines = upright ? picture.width : picture.height;
    const int along = upright ? picture.height : picture.width;
    auto ink = [&](int line, int i) { return upright ? picture.ink(line, i) : picture.ink(i, line); };
    // The longest dark run in each line; a bar is several lines in a row with
    // the same run.
    int first_line = -1;
    int run_start = 0;
    int run_end = 0;
    for (int line = 0; line <= lines; ++line) {
      int best_start = 0;
      int best_end = 0;
      if (line < lines) {
        for (int i = 0; i < along;) {
          if (ink(line, i) < 0.5) {
            ++i;
            continue;
          }
          int j = i;
          while (j < along && ink(line, j) >= 0.5) ++j;
          if (j - i > best_end - best_start) {
            best_start = i;
            best_end = j;
          }
          i = j;
        }
      }
      const bool long_enough = best_end - best_start >= least_px;
      const bool same = first_line >= 0 && std::abs(best_start - run_start) <= 1 && std::abs(best_end - run_end) <= 1;
      if (long_enough && (same || first_line < 0)) {
        if (first_line < 0) {
          first_line = line;
          run_start = best_start;
          run_end = best_end;
        }
        continue;
      }
      if (first_line >= 0 && (line - first_line) / picture.px_per_mm >= 1.5) {
        // The median over the middle half of the bar in each direction, so
        // that a grid line running along one row or column does not count.
        const auto median = [](std::vector<double> values) {
          std::sort(values.begin(), values.end());
          return values[values.size() / 2];
        };
        std::vector<double> lengths;
        for (int l = first_line + (line - first_line) / 4; l < line - (line - first_line) / 4; ++l) {
          double sum = 0.0;
          for (int i = run_start - 3; i < run_end + 3; ++i) sum += ink(l, i);
          lengths.push_back(sum);
        }
        std::vector<double> thicknesses;
        for (int i = run_start + (run_end - run_start) / 4; i < run_end - (run_end - run_start) / 4; i += 7) {
          double sum = 0.0;
          for (int l = first_line - 3; l < line + 3; ++l) sum += ink(l, i);
          thicknesses.push_back(sum);
        }
        const double length_px = median(lengths);
        const double thickness_px = median(thicknesses);
        return Bar{length_px / picture.px_per_mm, thickness_px / picture.px_per_mm, upright};
      }
      first_line = -1;
      if (long_enough) {
        first_line = line;
        run_start = best_start;
        run_end = best_end;
      }
    }
  }
  return std::nullopt;
}

// Where a line crosses a scan through (x, y) on the page (millimetres from the
// top-left): along the column (`upright`) or the row, within ±reach_mm. The
// stroke nearest the point is measured by the centre of its ink; the result
// is its offset from the point along the scan and the ink's width there.
struct Crossing {
  double offset_mm = 0.0;
  double width_mm = 0.0;
};

inline std::optional<Crossing> findCrossing(const Picture& picture, double x_mm, double y_mm, bool upright,
                                            double reach_mm) {
  const double k = picture.px_per_mm;
  const int centre_x = static_cast<int>(std::lround(x_mm * k - 0.5));
  const int centre_y = static_cast<int>(std::lround(y_mm * k - 0.5));
  const int reach = static_cast<int>(reach_mm * k);
  auto ink = [&](int i) { return upright ? picture.ink(centre_x, centre_y + i) : picture.ink(centre_x + i, centre_y); };
  std::optional<Crossing> best;
  double best_distance = 1e9;
  for (int i = -reach; i <= reach;) {
    if (ink(i) < 0.5) {
      ++i;
      continue;
    }
    int j = i;
    while (j <= reach && ink(j) >= 0.5) ++j;
    double sum = 0.0;
    double moment = 0.0;
    for (int m = i - 2; m < j + 2; ++m) {
      sum += ink(m);
      moment += ink(m) * (m + 0.5);
    }
    // Pixel m covers [m, m+1) relative to the centre pixel's start.
    const double at_px = moment / sum;
    const double point_px = upright ? y_mm * k - centre_y : x_mm * k - centre_x;
    const double offset_mm = (at_px - point_px) / k;
    if (std::abs(offset_mm) < best_distance) {
      best_distance = std::abs(offset_mm);
      best = Crossing{offset_mm, sum / k};
    }
    i = j;
  }
  return best;
}

// The drawing operators of every Flate-compressed stream in the file, as
// whitespace-separated words ("12.5", "m", "c", "S", ...): what the pages
// draw, in the order they draw it.
inline std::vector<std::string> streamWords(const std::string& bytes) {
  std::vector<std::string> words;
  for (size_t at = bytes.find("stream"); at != std::string::npos; at = bytes.find("stream", at + 1)) {
    if (at >= 3 && bytes.compare(at - 3, 3, "end") == 0) continue;
    size_t begin = at + 6;
    if (begin < bytes.size() && bytes[begin] == '\r') ++begin;
    if (begin < bytes.size() && bytes[begin] == '\n') ++begin;
    const size_t end = bytes.find("endstream", begin);
    if (end == std::string::npos) break;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) break;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + begin));
    z.avail_in = static_cast<uInt>(end - begin);
    std::string text;
    char out[65536];
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      status = inflate(&z, Z_NO_FLUSH);
      text.append(out, sizeof out - z.avail_out);
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) continue;  // not compressed drawing: fonts, images
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    at = end;
  }
  return words;
}

}  // namespace pdf
