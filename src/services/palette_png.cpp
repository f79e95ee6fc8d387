// The PNG is written through libpng's own interface, rows packed two pixels
// to a byte here, compressed in one pass into memory.
#include "services/palette_png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <bit>
#include <string>

#include "on_demand/libraries.h"

namespace velquarin {

namespace {

struct Output {
  std::vector<uint8_t>* bytes = nullptr;
  char message[128] = "";
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  out->bytes->insert(out->bytes->end(), data, data + length);
}

void noteError(png_structp png, png_const_charp message) {
  auto* out = static_cast<Output*>(png_get_error_ptr(png));
  std::snprintf(out->message, sizeof out->message, "%s", message);
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Only plain data lives between the setjmp and a jump back to it.
bool writeRows(Output& out, const png_color* map, png_bytep* rows, png_uint_32 width_px, png_uint_32 height_px) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, noteError, ignoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, width_px, height_px, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, map, 16);
  // Flat areas of few colours: runs compress them as small as anything, and fast.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::vector<uint8_t>> encodePalettePng(std::span<const uint8_t> colours, int width_px, int height_px,
                                              const std::array<Rgb, 16>& palette) {
  if (width_px <= 0 || height_px <= 0 ||
      colours.size() != static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px)) {
    return Failure{"the picture is not " + std::to_string(width_px) + " x " + std::to_string(height_px) + " pixels"};
  }
  if (Status loaded = on_demand::loadPng(); !loaded) return loaded.failure();
  std::array<png_color, 16> map{};
  for (std::size_t i = 0; i < palette.size(); ++i) map[i] = png_color{palette[i].r, palette[i].g, palette[i].b};

  // Two pixels a byte, the left one in the high half.
  const auto width = static_cast<std::size_t>(width_px);
  const auto height = static_cast<std::size_t>(height_px);
  const std::size_t rowBytes = (width + 1) / 2;
  std::vector<uint8_t> packed(rowBytes * height, 0);
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) {
    const uint8_t* in = colours.data() + y * width;
    uint8_t* out = packed.data() + y * rowBytes;
    rows[y] = out;
    std::size_t x = 0;
    for (; std::endian::native == std::endian::little && x + 8 <= width; x += 8) {
      uint64_t eight = 0;
      std::memcpy(&eight, in + x, sizeof eight);
      eight &= 0x0F0F0F0F0F0F0F0Full;
      // Byte 2i becomes pixel 2i in its high half and 2i + 1 in its low half...
      uint64_t pairs = (eight << 4 | eight >> 8) & 0x00FF00FF00FF00FFull;
      // ... and the even bytes close up into four.
      pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFull;
      const auto four = static_cast<uint32_t>(pairs | pairs >> 16);
      std::memcpy(out, &four, sizeof four);
      out += sizeof four;
    }
    for (; x + 1 < width; x += 2) *out++ = static_cast<uint8_t>((in[x] & 15) << 4 | (in[x + 1] & 15));
    if (x < width) *out = static_cast<uint8_t>((in[x] & 15) << 4);
  }

  std::vector<uint8_t> bytes;
  bytes.reserve(16 * 1024);
  Output out{&bytes};
  if (!writeRows(out, map.data(), rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height))) {
    return Failure{std::string("cannot encode the picture: ") + out.message};
  }
  return bytes;
}

}  // namespace velquarin
