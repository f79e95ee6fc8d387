// The window's copy of its texture into the picture's area with SDL's
// software renderer: copied again band by band for the rows that changed, the
// window must hold exactly what a copy of the whole frame would give.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "services/picture.h"

using namespace velquarin;

namespace {

TEST(CopyBands, SmoothShrinksAndWholeFactorsSplitTheRestIsOneBand) {
  struct Case {
    int texture_px;
    int area_px;
    CopyScale scale;
    CopyBands expected;
  };
  const Case cases[] = {
      {800, 480, CopyScale::Smooth, {5, 3, 160}},    // mode 0 at 640 x 480
      {1200, 960, CopyScale::Smooth, {5, 4, 240}},   // mode 0 at 1280 x 960
      {800, 750, CopyScale::Smooth, {16, 15, 50}},   // mode 0 in a 1000 x 900 window
      {400, 300, CopyScale::Smooth, {4, 3, 100}},    // smaller than 640 x 480
      {480, 480, CopyScale::Nearest, {1, 1, 480}},   // mode 12, one to one
      {480, 960, CopyScale::Nearest, {1, 2, 480}},   // mode 12, doubled
      {480, 750, CopyScale::Smooth, {480, 750, 1}},  // a smooth enlargement reads its neighbours
      {480, 700, CopyScale::Nearest, {480, 700, 1}},
      {797, 479, CopyScale::Smooth, {797, 479, 1}},  // no common factor
      {0, 480, CopyScale::Smooth, {0, 0, 0}},
      {480, 0, CopyScale::Nearest, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CopyBands got = copyBands(c.texture_px, c.area_px, c.scale);
    SCOPED_TRACE(testing::Message() << c.texture_px << " rows into " << c.area_px);
    EXPECT_EQ(got.textureRows_px, c.expected.textureRows_px);
    EXPECT_EQ(got.areaRows_px, c.expected.areaRows_px);
    EXPECT_EQ(got.count, c.expected.count);
  }
}

TEST(CopyBands, BandsHoldingCoverEveryChangedRowAndNoMore) {
  const CopyBands bands{5, 3, 160};
  struct Case {
    RowSpan rows;
    BandRange expected;
  };
  const Case cases[] = {
      {{0, 1}, {0, 1}},      {{4, 5}, {0, 1}},       {{4, 6}, {0, 2}},     {{32, 64}, {6, 13}},
      {{795, 800}, {159, 160}}, {{0, 800}, {0, 160}}, {{10, 10}, {0, 0}},   {{790, 900}, {158, 160}},
  };
  for (const Case& c : cases) {
    const BandRange got = bandsHolding(bands, c.rows);
    EXPECT_EQ(got.first, c.expected.first) << c.rows.first_px << ".." << c.rows.end_px;
    EXPECT_EQ(got.end, c.expected.end) << c.rows.first_px << ".." << c.rows.end_px;
  }
}

// A software renderer over a surface in memory, black, the size of a window.
class SoftwareWindow {
 public:
  SoftwareWindow(int width_px, int height_px)
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, width_px, height_px, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer_(surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr) {}
  ~SoftwareWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SoftwareWindow(const SoftwareWindow&) = delete;
  SoftwareWindow& operator=(const SoftwareWindow&) = delete;

  bool ready() const { return renderer_ != nullptr; }

  void load(const std::vector<uint32_t>& pixels, int width_px, int height_px, CopyScale scale) {
    if (!texture_) {
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width_px, height_px);
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(texture_, scale == CopyScale::Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), width_px * 4);
  }

  void copy(const SDL_Rect& area, const CopyBands& bands, BandRange copied, int textureWidth_px) {
    for (int band = copied.first; band < copied.end; ++band) {
      const SDL_Rect from{0, band * bands.textureRows_px, textureWidth_px, bands.textureRows_px};
      const SDL_Rect to{area.x, area.y + band * bands.areaRows_px, area.w, bands.areaRows_px};
      SDL_RenderCopy(renderer_, texture_, &from, &to);
    }
    SDL_RenderPresent(renderer_);
  }

  // The bands copied as the window's software path copies them: `atATime`
  // bands at a time put into a texture of their own rows only.
  void copyFromBandTexture(const std::vector<uint32_t>& whole, int textureWidth_px, const SDL_Rect& area,
                           const CopyBands& bands, int atATime, CopyScale scale) {
    const int rows_px = std::min(atATime, bands.count) * bands.textureRows_px;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, textureWidth_px, rows_px);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, scale == CopyScale::Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    for (int first = 0; first < bands.count; first += atATime) {
      const int end = std::min(first + atATime, bands.count);
      const SDL_Rect painted{0, 0, textureWidth_px, (end - first) * bands.textureRows_px};
      SDL_UpdateTexture(texture, &painted,
                        &whole[static_cast<std::size_t>(first * bands.textureRows_px * textureWidth_px)],
                        textureWidth_px * 4);
      for (int band = first; band < end; ++band) {
        const SDL_Rect from{0, (band - first) * bands.textureRows_px, textureWidth_px, bands.textureRows_px};
        const SDL_Rect to{area.x, area.y + band * bands.areaRows_px, area.w, bands.areaRows_px};
        SDL_RenderCopy(renderer_, texture, &from, &to);
      }
    }
    SDL_RenderPresent(renderer_);
    SDL_DestroyTexture(texture);
  }

  std::vector<uint32_t> pixels() const {
    const auto* first = static_cast<const uint32_t*>(surface_->pixels);
    return {first, first + static_cast<std::size_t>(surface_->w * surface_->h)};
  }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

// Noise, so that any sample taken from a wrong row shows.
std::vector<uint32_t> noise(int width_px, int height_px, std::mt19937& random) {
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width_px * height_px));
  for (uint32_t& p : pixels) p = 0xFF000000u | (random() & 0xFFFFFFu);
  return pixels;
}

int largestChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int difference = static_cast<int>((a[i] >> shift) & 0xFFu) - static_cast<int>((b[i] >> shift) & 0xFFu);
      largest = std::max(largest, std::abs(difference));
    }
  }
  return largest;
}

TEST(WindowCopy, ChangedBandsLandAsACopyOfTheWholeFrame) {
  struct Case {
    int window_w, window_h, pictureHeight_px;
    WindowScale scale;
  };
  const Case cases[] = {
      {640, 480, 400, WindowScale::Sharp},    // mode 0: 800 rows into 480
      {1280, 960, 400, WindowScale::Sharp},   // mode 0: 1200 into 960
      {1000, 900, 400, WindowScale::Sharp},   // mode 0: 800 into 750
      {640, 480, 480, WindowScale::Sharp},    // mode 12, one to one
      {1280, 960, 480, WindowScale::Sharp},   // mode 12, doubled
      {1000, 900, 480, WindowScale::Sharp},   // mode 12, smoothly larger: one band
      {500, 300, 480, WindowScale::Sharp},    // smaller than the picture
      {1000, 900, 480, WindowScale::Integer},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h << " picture " << c.pictureHeight_px);
    const PictureLayout layout = layoutPicture(c.window_w, c.window_h, c.pictureHeight_px, c.scale);
    const int textureWidth_px = layout.stretchHeight_px > 0 ? layout.stretchWidth_px : kWidthPx;
    const int textureHeight_px = layout.stretchHeight_px > 0 ? layout.stretchHeight_px : c.pictureHeight_px;
    const int rowFactor = textureHeight_px / c.pictureHeight_px;
    const CopyScale scale = layout.smooth ? CopyScale::Smooth : CopyScale::Nearest;
    const CopyBands bands = copyBands(textureHeight_px, layout.height_px, scale);
    const SDL_Rect area{layout.x_px, layout.y_px, layout.width_px, layout.height_px};

    SoftwareWindow shown(c.window_w, c.window_h);
    SoftwareWindow fresh(c.window_w, c.window_h);
    ASSERT_TRUE(shown.ready() && fresh.ready()) << SDL_GetError();
    std::vector<uint32_t> texture = noise(textureWidth_px, textureHeight_px, random);
    shown.load(texture, textureWidth_px, textureHeight_px, scale);
    shown.copy(area, bands, {0, bands.count}, textureWidth_px);

    // One text cell row, then a single pixel row at the bottom, changed in turn.
    for (const RowSpan changed : {RowSpan{16, 32}, RowSpan{c.pictureHeight_px - 1, c.pictureHeight_px}}) {
      const std::vector<uint32_t> fill = noise(textureWidth_px, (changed.end_px - changed.first_px) * rowFactor, random);
      std::memcpy(&texture[static_cast<std::size_t>(changed.first_px * rowFactor * textureWidth_px)], fill.data(),
                  fill.size() * sizeof(uint32_t));
      shown.load(texture, textureWidth_px, textureHeight_px, scale);
      shown.copy(area, bands, bandsHolding(bands, {changed.first_px * rowFactor, changed.end_px * rowFactor}),
                 textureWidth_px);
    }
    fresh.load(texture, textureWidth_px, textureHeight_px, scale);
    fresh.copy(area, bands, {0, bands.count}, textureWidth_px);
    EXPECT_TRUE(shown.pixels() == fresh.pixels());

    // Painted a few bands at a time into a texture of their rows only, each
    // band lands exactly as from the texture of the whole picture: the copy
    // of a band reads no row outside it, and the texture is painted anew only
    // after the copies queued from it.
    for (const int atATime : {1, 3, 10}) {
      SoftwareWindow banded(c.window_w, c.window_h);
      banded.copyFromBandTexture(texture, textureWidth_px, area, bands, atATime, scale);
      EXPECT_TRUE(banded.pixels() == fresh.pixels()) << atATime << " bands at a time";
    }

    // And the bands show no seams: they are what one copy of the whole gives,
    // up to the 2 levels that SDL's own stepping drifts over a tall copy.
    SoftwareWindow single(c.window_w, c.window_h);
    single.load(texture, textureWidth_px, textureHeight_px, scale);
    single.copy(area, {textureHeight_px, layout.height_px, 1}, {0, 1}, textureWidth_px);
    EXPECT_LE(largestChannelDifference(single.pixels(), fresh.pixels()), 2);
  }
}

}  // namespace
