// The window presenter: the display shown in a resizable SDL2 window.
//
// present() paints the rows of the display that changed since the last frame
// (window_picture) as colours, a band at a time, into a small buffer that goes
// into a texture, and draws the texture scaled into the window. In mode 0 the
// texture already holds the rows stretched by whole factors (each pixel
// repeated), so a smooth copy brings it into the window. The software
// renderer draws into the window's own memory, which keeps the last frame:
// there the picture is copied in bands (copyBands), and a frame copies again
// only the bands that hold the changed rows. Since a band's copy reads only
// its own rows, the software renderer keeps no texture of the whole picture
// (mode 0's stretch alone is 2 MB at 640 x 480): the bands to be copied are
// painted a few at a time into one small texture and copied from it. The
// accelerated renderer keeps a texture of the whole picture for each mode,
// and copies it whole. The display shown last is kept,
// so an expose or a resize draws it again, whole, without the program.
// poll() turns SDL's events into keys (sdl_keys) and the window's close into
// a Closed event. The beep opens the audio device
// the first time it sounds; without one it stays silent.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/presenters.h"
#include "platform/sdl_keys.h"
#include "platform/window_destroyed.h"
#include "platform/window_failure.h"
#include "platform/window_module.h"
#include "services/picture.h"
#include "services/font.h"
#include "services/graphics.h"

namespace velquarin {

namespace {

constexpr int kMinWindowWidth_px = 320;
constexpr int kMinWindowHeight_px = 240;
// Room left on the screen for the window's title bar and frame.
constexpr int kDecorationAllowance_px = 64;

// The most pixels painted at a time on their way into a texture, and the
// size of the software renderer's band texture.
constexpr int kBandPixels = 64 * 1024;
constexpr int kBandTexturePixels = 8 * 1024;

constexpr int kBeepFrequency_hz = 800;
constexpr int kBeepLength_ms = 200;
constexpr int kBeepFade_ms = 5;
constexpr int kBeepAmplitude = 6000;

enum class AudioState { Untried, Open, Unavailable };

// What a draw puts into the window: all of it, or only the rows that changed
// since the last frame, where the window still holds that frame.
enum class Frame { Whole, ChangedRows };

// SDL queues a key's text event together with its key-down.
bool textEventFollows() {
  SDL_Event next;
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
         next.type == SDL_TEXTINPUT;
}

// The sound libraries SDL tries write their complaints about a machine without
// a sound card straight to standard error, and libwayland its own about a
// compositor it cannot reach; the program says what matters in its own line,
// so standard error points to /dev/null while SDL looks for them.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

class WindowPresenter final : public Presenter {
 public:
  WindowPresenter(const WindowSettings& settings, const Font& glyphs) : settings_(settings), glyphs_(glyphs) {}
  ~WindowPresenter() override;
  Status open();

  void present(const Display& shown) override;
  std::optional<PresenterEvent> poll(int timeoutMs) override;
  void beep() override;

 private:
  void destroyTextures();
  SDL_Texture* textureFor(const PictureLayout& layout, RowSpan& repaint);
  bool paintRows(SDL_Texture* texture, const PictureLayout& layout, RowSpan rows);
  bool drawBands(const PictureLayout& layout, RowSpan repaint, Frame frame);
  void draw(RowSpan repaint, Frame frame);
  void paintStretchedRow(int y, int colFactor, int rowFactor, uint32_t* line) const;
  void copyIntoWindow(SDL_Texture* texture, const PictureLayout& layout);
  void handle(const SDL_Event& event);
  void openAudio();

  const WindowSettings settings_;
  const Font& glyphs_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool software_ = false;  // the renderer draws into the window's memory, kept from frame to frame
  // One texture for each mode (0, 12), holding the last display's
  // picture at the size it is drawn from; kept while the window keeps its size.
  struct PictureTexture {
    SDL_Texture* texture = nullptr;
    int width_px = 0;
    int height_px = 0;
  };
  std::array<PictureTexture, 2> textures_{};
  // The software renderer's: a few bands of the picture on their way into the window.
  PictureTexture bandTexture_{};
  // The texture of the shown mode holds all of `shown_`; with the software
  // renderer, which keeps no such texture: the last frame showed all of it.
  bool texturesCurrent_ = false;
  // The window holds the last frame, drawn at this size in this mode.
  struct DrawnFrame {
    bool held = false;
    int width_px = 0;
    int height_px = 0;
    int mode = 0;
  };
  DrawnFrame drawn_{};
  std::array<uint32_t, 16> argb_ = argbColours(defaultPalette);
  std::unique_ptr<Display> shown_ = std::make_unique<Display>();
  std::vector<uint32_t> band_;  // the rows on their way into the texture
  bool hasPicture_ = false;
  KeyReader keys_;
  std::deque<PresenterEvent> waiting_;
  bool closed_ = false;
  AudioState audio_ = AudioState::Untried;
  SDL_AudioDeviceID audioDevice_ = 0;
  std::vector<int16_t> tone_;
};

WindowPresenter::~WindowPresenter() {
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
  destroyTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

Status WindowPresenter::open() {
  // The program reads Ctrl-C itself; SDL must not turn SIGINT into a quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A program that waits at a prompt for hours should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  auto variable = [](const char* name) {
    const char* value = SDL_getenv(name);
    return std::string(value ? value : "");
  };
  const velquarin::DisplayEnvironment names{variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
                                            variable("SDL_VIDEODRIVER")};
  const bool asked = !names.driverAsked.empty();
  if (!asked && names.x11.empty() && names.wayland.empty()) {
    return Failure{velquarin::windowFailureReason(names, "")};
  }
  // Try only the display that is there, so a missing one is reported plainly.
  if (!asked && names.wayland.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (!asked && names.x11.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  int initialised = 0;
  {
    // libwayland writes its own lines to standard error when it cannot
    // connect; the program's one line says what is wrong.
    QuietStandardError quiet;
    takeX11Errors();
    initialised = SDL_Init(SDL_INIT_VIDEO);
  }
  if (initialised != 0) {
    return Failure{velquarin::windowFailureReason(names, SDL_GetError())};
  }
  // With no display at all SDL falls back to drivers that show nothing; a
  // window nobody can see would wait for keys forever.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == names.driverAsked)) {
    return Failure{velquarin::windowFailureReason(names, "")};
  }

  // The largest whole multiple of 640 x 480 that fits on the screen.
  int factor = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    factor = std::max(1, std::min(usable.w / kWidthPx, (usable.h - kDecorationAllowance_px) / kHeightPx));
  }
  const std::vector<WindowRenderer> renderers = velquarin::renderersToTry(settings_.renderer, driver);
  // The software renderer draws into the window's surface in plain memory,
  // not into a texture of a graphics driver (which would load it after all).
  if (renderers.front() == WindowRenderer::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_ = SDL_CreateWindow("VELQUARIN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWidthPx * factor, kHeightPx * factor,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    return Failure{SDL_GetError()};
  }
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth_px, kMinWindowHeight_px);
  for (const WindowRenderer renderer : renderers) {
    if (renderer_ != nullptr) break;
    renderer_ = SDL_CreateRenderer(window_, -1,
                                   renderer == WindowRenderer::Software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
  }
  if (renderer_ == nullptr) {
    return Failure{std::string("no way to draw in it: ") + SDL_GetError()};
  }
  watchForDestroyElsewhere(window_);
  SDL_StartTextInput();
  // The window is opened on the program's main thread and drawn from the
  // screens' thread: an OpenGL context is let go here, and SDL makes it
  // current again on the thread that draws next.
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (info.name != nullptr && std::strncmp(info.name, "opengl", 6) == 0) SDL_GL_MakeCurrent(window_, nullptr);
  }
  // Nothing is drawn yet: the program presents its first screen straight away.
  return Done{};
}

void WindowPresenter::destroyTextures() {
  for (PictureTexture& t : textures_) {
    if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
    t = PictureTexture{};
  }
  if (bandTexture_.texture != nullptr) SDL_DestroyTexture(bandTexture_.texture);
  bandTexture_ = PictureTexture{};
  texturesCurrent_ = false;
}

void WindowPresenter::present(const Display& shown) {
  RowSpan repaint{0, pictureHeight_px(shown)};
  if (hasPicture_ && texturesCurrent_) {
    repaint = changedRows(*shown_, shown);
    // The frame on the screen is already this one.
    if (repaint.first_px >= repaint.end_px) return;
  }
  *shown_ = shown;
  hasPicture_ = true;
  draw(repaint, Frame::ChangedRows);
}

// The texture the picture is drawn from at this layout: the picture's size, or
// in mode 0 its stretch. A new one (the first, or the window's size changed
// the stretch) is to be painted whole.
SDL_Texture* WindowPresenter::textureFor(const PictureLayout& layout, RowSpan& repaint) {
  const int height_px = pictureHeight_px(*shown_);
  const int width_px = layout.stretchHeight_px > 0 ? layout.stretchWidth_px : kWidthPx;
  const int textureHeight_px = layout.stretchHeight_px > 0 ? layout.stretchHeight_px : height_px;
  PictureTexture& t = textures_[shown_->mode == 12 ? 1 : 0];
  if (t.texture == nullptr || t.width_px != width_px || t.height_px != textureHeight_px) {
    if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
    t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width_px,
                                  textureHeight_px);
    // Every pixel is opaque: copied, not blended.
    if (t.texture != nullptr) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
    t.width_px = width_px;
    t.height_px = textureHeight_px;
    repaint = {0, height_px};
  }
  if (t.texture == nullptr) t = PictureTexture{};
  return t.texture;
}

// Row y of the picture as rowFactor rows of the stretch from `line` on, each
// pixel repeated colFactor times.
void WindowPresenter::paintStretchedRow(int y, int colFactor, int rowFactor, uint32_t* line) const {
  const int width_px = kWidthPx * colFactor;
  paintArgbRow(*shown_, glyphs_, argb_, y, line);
  // Widened in place from the right, so no pixel is overwritten before it is read.
  if (colFactor > 1) {
    for (int x = width_px - 1; x >= 0; --x) line[x] = line[x / colFactor];
  }
  for (int copy = 1; copy < rowFactor; ++copy) {
    std::memcpy(line + static_cast<std::ptrdiff_t>(copy) * width_px, line, static_cast<std::size_t>(width_px) * sizeof(uint32_t));
  }
}

// Paints the picture's rows into the texture, each pixel repeated by the
// stretch's whole factors (1 when there is none). A band of rows at a time
// keeps the buffer small (a texture with a buffer of its own costs the first
// frame several milliseconds in a software renderer).
bool WindowPresenter::paintRows(SDL_Texture* texture, const PictureLayout& layout, RowSpan rows) {
  const int height_px = pictureHeight_px(*shown_);
  const int colFactor = layout.stretchHeight_px > 0 ? layout.stretchWidth_px / kWidthPx : 1;
  const int rowFactor = layout.stretchHeight_px > 0 ? layout.stretchHeight_px / height_px : 1;
  const int width_px = kWidthPx * colFactor;
  const int bandRows = std::clamp(kBandPixels / (width_px * rowFactor), 1, kCellHeightPx);
  band_.resize(static_cast<std::size_t>(width_px) * static_cast<std::size_t>(rowFactor * bandRows));
  for (int first = rows.first_px; first < rows.end_px; first += bandRows) {
    const int end = std::min(first + bandRows, rows.end_px);
    uint32_t* line = band_.data();
    for (int y = first; y < end; ++y) {
      paintStretchedRow(y, colFactor, rowFactor, line);
      line += static_cast<std::ptrdiff_t>(rowFactor) * width_px;
    }
    const SDL_Rect area{0, first * rowFactor, width_px, (end - first) * rowFactor};
    if (SDL_UpdateTexture(texture, &area, band_.data(), width_px * static_cast<int>(sizeof(uint32_t))) != 0) {
      return false;
    }
  }
  return true;
}

void WindowPresenter::draw(RowSpan repaint, Frame frame) {
  int width_px = 0;
  int height_px = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width_px, &height_px) != 0) return;
  const bool held = software_ && drawn_.held && drawn_.width_px == width_px && drawn_.height_px == height_px &&
                    drawn_.mode == shown_->mode && texturesCurrent_;
  if (!held) frame = Frame::Whole;
  drawn_ = DrawnFrame{};
  if (frame == Frame::Whole) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  if (hasPicture_) {
    const PictureLayout layout = layoutPicture(width_px, height_px, pictureHeight_px(*shown_), settings_.scale);
    if (software_) {
      texturesCurrent_ = drawBands(layout, repaint, frame);
    } else {
      if (!texturesCurrent_) repaint = {0, pictureHeight_px(*shown_)};
      SDL_Texture* texture = textureFor(layout, repaint);
      texturesCurrent_ = texture != nullptr && paintRows(texture, layout, repaint);
      if (texturesCurrent_) copyIntoWindow(texture, layout);
    }
  }
  SDL_RenderPresent(renderer_);
  if (hasPicture_ && texturesCurrent_) drawn_ = DrawnFrame{true, width_px, height_px, shown_->mode};
}

// The texture scaled into the picture's area, whole, by a graphics driver.
void WindowPresenter::copyIntoWindow(SDL_Texture* texture, const PictureLayout& layout) {
  if (layout.width_px <= 0 || layout.height_px <= 0) return;
  SDL_SetTextureScaleMode(texture, layout.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  const SDL_Rect area{layout.x_px, layout.y_px, layout.width_px, layout.height_px};
  SDL_RenderCopy(renderer_, texture, nullptr, &area);
}

// The software renderer's frame: the bands of the stretched picture that it
// copies (all of them, or those that hold the changed rows) are painted from
// the display a few at a time into the band texture and copied from there
// into the picture's area. A band's copy reads only the band's own rows, so
// it lands as it would from a texture of the whole picture (WindowCopy). The
// texture is painted again only once the copies from it are done: SDL
// carries out the copies queued from a texture before it is updated.
bool WindowPresenter::drawBands(const PictureLayout& layout, RowSpan repaint, Frame frame) {
  if (layout.width_px <= 0 || layout.height_px <= 0) return true;
  const int height_px = pictureHeight_px(*shown_);
  const int colFactor = layout.stretchHeight_px > 0 ? layout.stretchWidth_px / kWidthPx : 1;
  const int rowFactor = layout.stretchHeight_px > 0 ? layout.stretchHeight_px / height_px : 1;
  const int width_px = kWidthPx * colFactor;
  const CopyScale scale = layout.smooth ? CopyScale::Smooth : CopyScale::Nearest;
  const CopyBands bands = copyBands(height_px * rowFactor, layout.height_px, scale);
  const BandRange copied = frame == Frame::Whole
                               ? BandRange{0, bands.count}
                               : bandsHolding(bands, {repaint.first_px * rowFactor, repaint.end_px * rowFactor});
  if (copied.first >= copied.end) return true;
  const int bandsAtATime = std::max(1, kBandTexturePixels / (width_px * bands.textureRows_px));
  const int textureRows_px = std::min(bandsAtATime, bands.count) * bands.textureRows_px;
  PictureTexture& t = bandTexture_;
  if (t.texture == nullptr || t.width_px != width_px || t.height_px != textureRows_px) {
    if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
    // In the window's own format when that is the colours without alpha, so
    // that SDL copies and scales without converting each pixel: the rows'
    // 0xAARRGGBB words are the same colours read as 0x00RRGGBB, alpha unread.
    const Uint32 format = SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                                        : SDL_PIXELFORMAT_ARGB8888;
    t.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, width_px, textureRows_px);
    if (t.texture == nullptr) {
      t = PictureTexture{};
      return false;
    }
    // Every pixel is opaque: copied, not blended.
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
    t.width_px = width_px;
    t.height_px = textureRows_px;
  }
  SDL_SetTextureScaleMode(t.texture, scale == CopyScale::Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  // The picture's rows that reach into the bands painted at a time, whole.
  band_.resize(static_cast<std::size_t>(width_px) * static_cast<std::size_t>(textureRows_px + 2 * rowFactor));
  for (int first = copied.first; first < copied.end; first += bandsAtATime) {
    const int end = std::min(first + bandsAtATime, copied.end);
    const int top_px = first * bands.textureRows_px;
    const int bottom_px = end * bands.textureRows_px;
    const int firstRow = top_px / rowFactor;
    const int endRow = (bottom_px + rowFactor - 1) / rowFactor;
    uint32_t* line = band_.data();
    for (int y = firstRow; y < endRow; ++y) {
      paintStretchedRow(y, colFactor, rowFactor, line);
      line += static_cast<std::ptrdiff_t>(rowFactor) * width_px;
    }
    const SDL_Rect painted{0, 0, width_px, bottom_px - top_px};
    const uint32_t* from = band_.data() + static_cast<std::ptrdiff_t>(top_px - firstRow * rowFactor) * width_px;
    if (SDL_UpdateTexture(t.texture, &painted, from, width_px * static_cast<int>(sizeof(uint32_t))) != 0) return false;
    for (int band = first; band < end; ++band) {
      const SDL_Rect source{0, (band - first) * bands.textureRows_px, width_px, bands.textureRows_px};
      const SDL_Rect to{layout.x_px, layout.y_px + band * bands.areaRows_px, layout.width_px, bands.areaRows_px};
      SDL_RenderCopy(renderer_, t.texture, &source, &to);
    }
  }
  return true;
}

std::optional<PresenterEvent> WindowPresenter::poll(int timeoutMs) {
  const Uint64 start_ms = SDL_GetTicks64();
  for (;;) {
    if (!waiting_.empty()) {
      const PresenterEvent event = waiting_.front();
      waiting_.pop_front();
      return event;
    }
    if (windowDestroyedElsewhere()) closed_ = true;
    if (closed_) return PresenterEvent{PresenterEventKind::Closed, Key{}};

    SDL_Event event;
    int got = 0;
    if (timeoutMs < 0) {
      got = SDL_WaitEvent(&event);
    } else {
      const Uint64 elapsed_ms = SDL_GetTicks64() - start_ms;
      const auto limit_ms = static_cast<Uint64>(timeoutMs);
      const Uint64 left_ms = elapsed_ms >= limit_ms ? 0 : limit_ms - elapsed_ms;
      got = left_ms == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, static_cast<int>(left_ms));
    }
    if (got == 0) {
      // A timeout; SDL_WaitEvent only returns 0 on an error, which ends no better by waiting on.
      return std::nullopt;
    }
    handle(event);
  }
}

void WindowPresenter::handle(const SDL_Event& event) {
  auto deliver = [this](Key key) { waiting_.push_back(PresenterEvent{PresenterEventKind::Key, key}); };
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_KEYDOWN:
      if (auto key = readKeyDown(keys_, event.key.keysym)) {
        if (!(keypadKeyMayType(event.key.keysym) && textEventFollows())) deliver(*key);
      }
      break;
    case SDL_KEYUP:
      if (auto key = readKeyUp(keys_, event.key.keysym)) deliver(*key);
      break;
    case SDL_TEXTINPUT:
      for (Key key : readText(keys_, event.text.text)) deliver(key);
      break;
    case SDL_SYSWMEVENT:
      noteSystemEvent(event);
      if (windowDestroyedElsewhere()) closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          resetKeyReader(keys_);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The software renderer's window memory still holds the last frame
          // at this size: it is shown again as it is, with nothing drawn.
          draw(RowSpan{}, Frame::ChangedRows);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          draw(RowSpan{}, Frame::Whole);
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      draw(RowSpan{}, Frame::Whole);
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures are gone with the device; the next draw makes and paints new ones.
      destroyTextures();
      draw(RowSpan{}, Frame::Whole);
      break;
    default:
      break;
  }
}

void WindowPresenter::openAudio() {
  audio_ = AudioState::Unavailable;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec obtained{};
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  }
  if (audioDevice_ == 0) return;

  // A square wave like the PC speaker's, faded in and out so it does not click.
  const int samples = wanted.freq * kBeepLength_ms / 1000;
  const int fade = wanted.freq * kBeepFade_ms / 1000;
  const int halfPeriod = wanted.freq / (2 * kBeepFrequency_hz);
  tone_.resize(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const int edge = std::min({i, samples - 1 - i, fade});
    const int amplitude = kBeepAmplitude * edge / fade;
    tone_[static_cast<std::size_t>(i)] = static_cast<int16_t>((i / halfPeriod) % 2 == 0 ? amplitude : -amplitude);
  }
  SDL_PauseAudioDevice(audioDevice_, 0);
  audio_ = AudioState::Open;
}

void WindowPresenter::beep() {
  if (audio_ == AudioState::Untried) openAudio();
  if (audio_ != AudioState::Open) return;
  // A new beep replaces one still sounding, so held keys do not pile them up.
  SDL_ClearQueuedAudio(audioDevice_);
  SDL_QueueAudio(audioDevice_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(int16_t)));
}

}  // namespace

// The module's entry point, the one symbol it shows: a plain C entry, so the
// failure comes back as a null presenter and its reason in `error`; the loader
// turns it into a Result.
extern "C" __attribute__((visibility("default"))) Presenter* velquarinOpenWindow(const WindowSettings& settings,
                                                                               const Font& glyphs,
                                                                               std::string& error) {
  static_assert(std::is_same_v<decltype(&velquarinOpenWindow), OpenWindowEntry>);
  auto presenter = std::make_unique<WindowPresenter>(settings, glyphs);
  if (Status opened = presenter->open(); !opened) {
    error = opened.error();
    return nullptr;
  }
  return presenter.release();
}

}  // namespace velquarin
