// The PNG is written through libpng's own interface, rows packed two pixels
// to a byte here, compressed in one pass into memory. libpng's allocations go
// through a pool of the encoder's: each picture asks for the same blocks in
// the same sizes, so after the first one every block is one kept from before.
#include "services/palette_png.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "on_demand/libraries.h"

namespace velquarin {

struct PalettePngEncoder::Buffers {
  struct Block {
    void* memory = nullptr;
    std::size_t size = 0;
    bool taken = false;
  };
  std::vector<Block> blocks;
  std::vector<uint8_t> packed;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> bytes;
  char message[128] = "";

  Buffers() = default;
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  ~Buffers() {
    for (const Block& block : blocks) std::free(block.memory);
  }

  void* take(std::size_t size) {
    for (Block& block : blocks) {
      if (!block.taken && block.size == size) {
        block.taken = true;
        return block.memory;
      }
    }
    void* memory = std::malloc(size);
    // A few dozen blocks at most are live at once; past that, plain malloc.
    if (memory != nullptr && blocks.size() < kMostKept) blocks.push_back({memory, size, true});
    return memory;
  }

  void give(void* memory) {
    if (memory == nullptr) return;
    for (Block& block : blocks) {
      if (block.memory == memory) {
        block.taken = false;
        return;
      }
    }
    std::free(memory);
  }

  static constexpr std::size_t kMostKept = 64;
};

namespace {

using Buffers = PalettePngEncoder::Buffers;

// With runs for the strategy, zlib's level only turns compression on: every
// level from 1 to 9 compresses alike, in the same time.
constexpr int kCompressionLevel = 1;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* buffers = static_cast<Buffers*>(png_get_io_ptr(png));
  buffers->bytes.insert(buffers->bytes.end(), data, data + length);
}

void noteError(png_structp png, png_const_charp message) {
  auto* buffers = static_cast<Buffers*>(png_get_error_ptr(png));
  std::snprintf(buffers->message, sizeof buffers->message, "%s", message);
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

png_voidp takeMemory(png_structp png, png_alloc_size_t size) {
  return static_cast<Buffers*>(png_get_mem_ptr(png))->take(size);
}

void giveMemory(png_structp png, png_voidp memory) { static_cast<Buffers*>(png_get_mem_ptr(png))->give(memory); }

// Only plain data lives between the setjmp and a jump back to it.
bool writeRows(Buffers& buffers, const png_color* map, png_uint_32 width_px, png_uint_32 height_px) {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &buffers, noteError, ignoreWarning, &buffers,
                                              takeMemory, giveMemory);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &buffers, appendBytes, nullptr);
  png_set_IHDR(png, info, width_px, height_px, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, map, 16);
  // Flat areas of few colours: runs compress them small, and fast (see
  // docs/performance.md for the strategies and levels measured). A smaller
  // window or fewer tables only make zlib slide its window more often.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, kCompressionLevel);
  png_write_info(png, info);
  png_write_image(png, buffers.rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PalettePngEncoder::PalettePngEncoder() : buffers_(std::make_unique<Buffers>()) {}
PalettePngEncoder::PalettePngEncoder(PalettePngEncoder&&) noexcept = default;
PalettePngEncoder& PalettePngEncoder::operator=(PalettePngEncoder&&) noexcept = default;
PalettePngEncoder::~PalettePngEncoder() = default;

Result<std::span<const uint8_t>> PalettePngEncoder::encode(std::span<const uint8_t> colours, int width_px,
                                                           int height_px, const std::array<Rgb, 16>& palette) {
  if (width_px <= 0 || height_px <= 0 ||
      colours.size() != static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px)) {
    return Failure{"the picture is not " + std::to_string(width_px) + " x " + std::to_string(height_px) + " pixels"};
  }
  if (Status loaded = on_demand::loadPng(); !loaded) return loaded.failure();
  if (!buffers_) buffers_ = std::make_unique<Buffers>();
  Buffers& buffers = *buffers_;
  std::array<png_color, 16> map{};
  for (std::size_t i = 0; i < palette.size(); ++i) map[i] = png_color{palette[i].r, palette[i].g, palette[i].b};

  // Two pixels a byte, the left one in the high half.
  const auto width = static_cast<std::size_t>(width_px);
  const auto height = static_cast<std::size_t>(height_px);
  const std::size_t rowBytes = (width + 1) / 2;
  buffers.packed.resize(rowBytes * height);
  buffers.rows.resize(height);
  for (std::size_t y = 0; y < height; ++y) {
    const uint8_t* in = colours.data() + y * width;
    uint8_t* out = buffers.packed.data() + y * rowBytes;
    buffers.rows[y] = out;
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

  buffers.bytes.clear();
  buffers.bytes.reserve(16 * 1024);
  buffers.message[0] = '\0';
  if (!writeRows(buffers, map.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height))) {
    return Failure{std::string("cannot encode the picture: ") + buffers.message};
  }
  return std::span<const uint8_t>(buffers.bytes);
}

Result<std::vector<uint8_t>> encodePalettePng(std::span<const uint8_t> colours, int width_px, int height_px,
                                              const std::array<Rgb, 16>& palette) {
  PalettePngEncoder encoder;
  const auto png = encoder.encode(colours, width_px, height_px, palette);
  if (!png) return png.failure();
  return std::vector<uint8_t>(png->begin(), png->end());
}

}  // namespace velquarin
