// The PNG is written through libpng's own interface, rows packed here (two
// pixels to a byte, or four or eight for a picture of few colours),
// compressed in one pass into memory. libpng's allocations go through a pool
// of the encoder's: each picture asks for the same blocks in the same sizes,
// so after the first one every block is one kept from before.
#include "services/palette_png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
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
  uint32_t coloursBefore = 0;  // the colours of the last picture whose colours were found, bit c for colour c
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
bool writeRows(Buffers& buffers, const png_color* map, int mapSize, int bitDepth, png_uint_32 width_px,
               png_uint_32 height_px) {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &buffers, noteError, ignoreWarning, &buffers,
                                              takeMemory, giveMemory);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &buffers, appendBytes, nullptr);
  png_set_IHDR(png, info, width_px, height_px, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, map, mapSize);
  // Every index is one of the palette's by making: no check of each pixel
  // against a palette shorter than the bits allow.
  png_set_check_for_invalid_index(png, 0);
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

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// The colours a picture uses, bit c for colour c; it stops early once more
// than four are found, as then all sixteen are kept.
uint32_t coloursUsed(std::span<const uint8_t> colours) {
  uint32_t used = 0;
  std::size_t at = 0;
  uint64_t before = ~uint64_t{0};  // no run of eight colour numbers is this
  while (at + 8 <= colours.size()) {
    const std::size_t end = std::min(colours.size() - 7, at + 1024);
    for (; at < end; at += 8) {
      uint64_t eight = 0;
      std::memcpy(&eight, colours.data() + at, sizeof eight);
      eight &= 0x0F * kEveryByte;
      // Most runs of eight pixels are the run before them again, or one colour.
      if (eight == before) continue;
      before = eight;
      if (eight == (eight & 0xFF) * kEveryByte) {
        used |= 1u << (eight & 0xFF);
        continue;
      }
      for (int k = 0; k < 8; ++k) used |= 1u << (eight >> (8 * k) & 15);
    }
    if (std::popcount(used) > 4) return used;
  }
  for (; at < colours.size(); ++at) used |= 1u << (colours[at] & 15);
  return used;
}

// Rows of two pixels a byte, the left one in the high half.
void packFourBitRows(std::span<const uint8_t> colours, std::size_t width, std::size_t height, Buffers& buffers) {
  const std::size_t rowBytes = (width + 1) / 2;
  buffers.packed.resize(rowBytes * height);
  for (std::size_t y = 0; y < height; ++y) {
    const uint8_t* in = colours.data() + y * width;
    uint8_t* out = buffers.packed.data() + y * rowBytes;
    buffers.rows[y] = out;
    std::size_t x = 0;
#ifdef __SSE2__
    // Thirty-two pixels at a time: in each 16-bit lane the left pixel is the
    // low byte, so the pair's byte is (lane << 4 & 0xF0) | (lane >> 8 & 0x0F).
    const __m128i lowHalves = _mm_set1_epi8(0x0F);
    for (; x + 32 <= width; x += 32) {
      auto pairs = [&](const uint8_t* at) {
        const __m128i lanes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lowHalves);
        return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(lanes, 4), _mm_set1_epi16(0x00F0)), _mm_srli_epi16(lanes, 8));
      };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pairs(in + x), pairs(in + x + 16)));
      out += 16;
    }
#endif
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
}

#ifdef __SSE2__
// The colours of a set of up to four, in colour order, each as sixteen bytes
// of it; the places past the set's colours hold a byte no pixel is.
struct SetColours {
  __m128i each[4] = {};
  std::array<uint32_t, 4> bit{};

  explicit SetColours(uint32_t set) {
    int index = 0;
    for (uint32_t colour = 0; colour < 16 && index < 4; ++colour) {
      if ((set >> colour & 1) == 0) continue;
      each[static_cast<std::size_t>(index)] = _mm_set1_epi8(static_cast<char>(colour));
      bit[static_cast<std::size_t>(index++)] = 1u << colour;
    }
    for (; index < 4; ++index) each[static_cast<std::size_t>(index)] = _mm_set1_epi8(static_cast<char>(0xFF));
  }
};

// Each byte with its bits in reverse order: eight pixels' bits with the
// first in bit 0 become the byte with the first in bit 7.
constexpr std::array<uint8_t, 256> kReversedBits = [] {
  std::array<uint8_t, 256> reversed{};
  for (int value = 0; value < 256; ++value) {
    for (int bit = 0; bit < 8; ++bit) {
      if ((value >> bit & 1) != 0) reversed[static_cast<std::size_t>(value)] |= static_cast<uint8_t>(0x80 >> bit);
    }
  }
  return reversed;
}();

// Thirty-two pixels (colour numbers, a byte each) as their indices in the
// set, `Bits` to a pixel, the first in the highest bits: whether every one
// is in the set, and the colours met.
template <int Bits>
struct SetPixels {
  bool inSet = false;
  uint32_t used = 0;
  std::array<uint8_t, static_cast<std::size_t>(4 * Bits)> packed{};

  SetPixels(__m128i left, __m128i right, const SetColours& set) {
    __m128i indices[2] = {};
    const __m128i halves[2] = {left, right};
    int everyOne = 0xFFFF;
    for (std::size_t half = 0; half < 2; ++half) {
      __m128i in = _mm_setzero_si128();
      __m128i index = _mm_setzero_si128();
      for (std::size_t k = 0; k < 4; ++k) {
        const __m128i is = _mm_cmpeq_epi8(halves[half], set.each[k]);
        if (_mm_movemask_epi8(is) != 0) used |= set.bit[k];
        in = _mm_or_si128(in, is);
        index = _mm_or_si128(index, _mm_and_si128(is, _mm_set1_epi8(static_cast<char>(k))));
      }
      everyOne &= _mm_movemask_epi8(in);
      indices[half] = index;
    }
    inSet = everyOne == 0xFFFF;
    if (!inSet) return;
    if constexpr (Bits == 1) {
      // Index 1 is the set's second colour, all bits of those bytes set.
      for (std::size_t half = 0; half < 2; ++half) {
        const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(indices[half], _mm_set1_epi8(1)));
        packed[2 * half] = kReversedBits[static_cast<std::size_t>(bits & 0xFF)];
        packed[2 * half + 1] = kReversedBits[static_cast<std::size_t>(bits >> 8)];
      }
    } else {
      // In each 16-bit lane the pair (2i, 2i + 1) becomes 2i << 2 | 2i + 1;
      // in each 32-bit lane those two make the byte of four pixels.
      __m128i fours[2] = {};
      for (std::size_t half = 0; half < 2; ++half) {
        const __m128i lanes = indices[half];
        const __m128i pairs = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(lanes, 2), _mm_srli_epi16(lanes, 8)),
                                            _mm_set1_epi16(0x000F));
        fours[half] = _mm_and_si128(_mm_or_si128(_mm_slli_epi32(pairs, 4), _mm_srli_epi32(pairs, 16)),
                                    _mm_set1_epi32(0xFF));
      }
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(fours[0], fours[1]), _mm_setzero_si128());
      _mm_storel_epi64(reinterpret_cast<__m128i*>(packed.data()), bytes);
    }
  }
};
#endif

// Rows of one or two bits a pixel (`Bits`), the leftmost pixel in the
// highest bits of its byte, each pixel the index `indexOf` gives its colour.
// Returns the colours met, bit c for colour c; it stops at the end of a row
// once more than four are met, as those rows are then packed in four bits.
template <int Bits>
uint32_t packNarrowRows(std::span<const uint8_t> colours, std::size_t width, std::size_t height, uint32_t set,
                        const std::array<uint8_t, 16>& indexOf, Buffers& buffers) {
  const std::size_t rowBytes = (width * Bits + 7) / 8;
  // Eight pixels of one index, as the bits they take; a byte of them.
  std::array<uint32_t, 16> allOf{};
  std::array<uint8_t, 16> byteOf{};
  for (uint32_t index = 0; index < 16; ++index) {
    for (int k = 0; k < 8; ++k) allOf[index] = allOf[index] << Bits | index;
    byteOf[index] = static_cast<uint8_t>(allOf[index]);
  }
  uint32_t used = 0;
  uint64_t before = ~uint64_t{0};  // no run of eight colour numbers is this
  uint32_t packed = 0;
  // Eight pixels into Bits bytes.
  const auto packEight = [&](const uint8_t* in, uint8_t*& out) {
    uint64_t eight = 0;
    std::memcpy(&eight, in, sizeof eight);
    eight &= 0x0F * kEveryByte;
    // Most runs of eight pixels are the run before them again, or one colour.
    if (eight != before) {
      before = eight;
      packed = 0;
      if (eight == (eight & 0xFF) * kEveryByte) {
        used |= 1u << (eight & 0xFF);
        packed = allOf[indexOf[eight & 0xFF]];
      } else {
        for (int k = 0; k < 8; ++k) {
          const auto colour = static_cast<unsigned>(eight >> (8 * k) & 15);
          used |= 1u << colour;
          packed = packed << Bits | indexOf[colour];
        }
      }
    }
    // The first pixel's bits are the highest: its bytes from the top down.
    for (int shift = 8 * Bits - 8; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(packed >> shift);
  };
#ifdef __SSE2__
  const SetColours setColours(set);
  __m128i run = _mm_set1_epi8(static_cast<char>(0xFF));  // the colour of the last run of 32, none yet
  uint64_t runFill = 0;                                   // its bits
#else
  (void)set;
#endif
  for (std::size_t y = 0; y < height; ++y) {
    const uint8_t* in = colours.data() + y * width;
    uint8_t* out = buffers.packed.data() + y * rowBytes;
    buffers.rows[y] = out;
    std::size_t x = 0;
#ifdef __SSE2__
    // Thirty-two pixels at a time: at once where they are all one colour, as
    // most are; else each compared with the colours of the set, and one
    // that is none of them left to the eight at a time.
    const __m128i lowHalves = _mm_set1_epi8(0x0F);
    for (; x + 32 <= width; x += 32) {
      const __m128i left = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), lowHalves);
      const __m128i right = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 16)), lowHalves);
      const auto allOne = [&](__m128i colour) {
        return _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(left, colour), _mm_cmpeq_epi8(right, colour))) == 0xFFFF;
      };
      // A run of one colour is mostly the colour of the run before.
      if (!allOne(run)) {
        const auto first = static_cast<unsigned>(in[x] & 15);
        const __m128i all = _mm_set1_epi8(static_cast<char>(first));
        if (allOne(all)) {
          run = all;
          used |= 1u << first;
          runFill = byteOf[indexOf[first]] * kEveryByte;
        }
      }
      if (allOne(run)) {
        std::memcpy(out, &runFill, 4 * Bits);
        out += 4 * Bits;
        continue;
      }
      const SetPixels<Bits> pixels(left, right, setColours);
      if (pixels.inSet) {
        used |= pixels.used;
        std::memcpy(out, pixels.packed.data(), 4 * Bits);
        out += 4 * Bits;
        continue;
      }
      for (std::size_t k = 0; k < 32; k += 8) packEight(in + x + k, out);
    }
#endif
    for (; x + 8 <= width; x += 8) packEight(in + x, out);
    uint32_t last = 0;
    int lastBits = 0;
    for (; x < width; ++x) {
      const auto colour = static_cast<unsigned>(in[x] & 15);
      used |= 1u << colour;
      last = last << Bits | indexOf[colour];
      lastBits += Bits;
      if (lastBits == 8) {
        *out++ = static_cast<uint8_t>(last);
        last = 0;
        lastBits = 0;
      }
    }
    if (lastBits > 0) *out = static_cast<uint8_t>(last << (8 - lastBits));
    if (std::popcount(used) > 4) return used;
  }
  return used;
}

}  // namespace

PalettePngEncoder::PalettePngEncoder() : buffers_(std::make_unique<Buffers>()) {}
PalettePngEncoder::PalettePngEncoder(PalettePngEncoder&&) noexcept = default;
PalettePngEncoder& PalettePngEncoder::operator=(PalettePngEncoder&&) noexcept = default;
PalettePngEncoder::~PalettePngEncoder() = default;

Result<std::span<const uint8_t>> PalettePngEncoder::encode(std::span<const uint8_t> colours, int width_px,
                                                           int height_px, const std::array<Rgb, 16>& palette,
                                                           std::optional<uint32_t> mayHold) {
  if (width_px <= 0 || height_px <= 0 ||
      colours.size() != static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px)) {
    return Failure{"the picture is not " + std::to_string(width_px) + " x " + std::to_string(height_px) + " pixels"};
  }
  if (Status loaded = on_demand::loadPng(); !loaded) return loaded.failure();
  if (!buffers_) buffers_ = std::make_unique<Buffers>();
  Buffers& buffers = *buffers_;
  const auto width = static_cast<std::size_t>(width_px);
  const auto height = static_cast<std::size_t>(height_px);
  buffers.rows.resize(height);

  // A picture of up to four colours is stored in one or two bits a pixel,
  // its palette only those colours in colour order; one of more has all
  // sixteen, each pixel its colour number in four bits. Either decodes to the
  // same colours, and the fewer bits give zlib fewer bytes to compress.
  std::array<png_color, 16> map{};
  int mapSize = 16;
  int bitDepth = 4;
  // Packs the rows in one or two bits for the colours `set`, returning the colours met.
  const auto packNarrow = [&](uint32_t set) {
    std::array<uint8_t, 16> indexOf{};
    mapSize = 0;
    for (std::size_t colour = 0; colour < palette.size(); ++colour) {
      if ((set >> colour & 1) == 0) continue;
      indexOf[colour] = static_cast<uint8_t>(mapSize);
      map[static_cast<std::size_t>(mapSize++)] = png_color{palette[colour].r, palette[colour].g, palette[colour].b};
    }
    bitDepth = std::popcount(set) <= 2 ? 1 : 2;
    buffers.packed.resize((width * static_cast<std::size_t>(bitDepth) + 7) / 8 * height);
    return bitDepth == 1 ? packNarrowRows<1>(colours, width, height, set, indexOf, buffers)
                         : packNarrowRows<2>(colours, width, height, set, indexOf, buffers);
  };
  // The colours found while packing are used when they are the ones the
  // rows were packed for; else the rows are packed again for those found.
  // One picture is mostly of the colours of the one before it, so those are
  // tried first, and the colours are found in the same pass.
  uint32_t used = 0;
  bool packed = false;
  if (mayHold) {
    used = *mayHold & 0xFFFF;
  } else if (const uint32_t before = buffers.coloursBefore; before != 0 && std::popcount(before) <= 4) {
    used = packNarrow(before);
    packed = used == before;
  } else {
    used = coloursUsed(colours);
  }
  if (!mayHold) buffers.coloursBefore = used;
  if (!packed && std::popcount(used) <= 4) {
    // A colour the rows hold beyond `mayHold` would be packed as another:
    // those rows go in four bits instead.
    const uint32_t met = packNarrow(used);
    packed = (met & ~used) == 0;
  }
  if (!packed) {
    mapSize = 16;
    bitDepth = 4;
    for (std::size_t i = 0; i < palette.size(); ++i) map[i] = png_color{palette[i].r, palette[i].g, palette[i].b};
    packFourBitRows(colours, width, height, buffers);
  }

  buffers.bytes.clear();
  buffers.bytes.reserve(16 * 1024);
  buffers.message[0] = '\0';
  if (!writeRows(buffers, map.data(), mapSize, bitDepth, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height))) {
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
