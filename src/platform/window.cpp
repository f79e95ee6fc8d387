// The window presenter: the display shown in a resizable SDL2 window.
//
// present() paints the display into colour numbers (window_picture), converts
// them through the 16 colours into one streaming texture and draws it scaled
// into the window; the painted picture is kept, so an expose or a resize draws
// it again without the program. poll() turns SDL's events into keys (sdl_keys)
// and the window's close into a Closed event. The beep opens the audio device
// the first time it sounds; without one it stays silent.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/presenter.h"
#include "platform/sdl_keys.h"
#include "platform/window_picture.h"
#include "services/font.h"
#include "services/graphics.h"

namespace {

constexpr int kMinWindowWidth_px = 320;
constexpr int kMinWindowHeight_px = 240;
// Room left on the screen for the window's title bar and frame.
constexpr int kDecorationAllowance_px = 64;

constexpr int kBeepFrequency_hz = 800;
constexpr int kBeepLength_ms = 200;
constexpr int kBeepFade_ms = 5;
constexpr int kBeepAmplitude = 6000;

enum class AudioState { Untried, Open, Unavailable };

// SDL queues a key's text event together with its key-down.
bool textEventFollows() {
  SDL_Event next;
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
         next.type == SDL_TEXTINPUT;
}

// The sound libraries SDL tries write their complaints about a machine without
// a sound card straight to standard error; there the beep is simply silent, so
// standard error points to /dev/null while the audio device is looked for.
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
  ~WindowPresenter() override;
  bool open(std::string& error);

  void present(const Display& shown) override;
  std::optional<PresenterEvent> poll(int timeoutMs) override;
  void beep() override;

 private:
  bool createTextures();
  void destroyTextures();
  void uploadPicture();
  void draw();
  void handle(const SDL_Event& event);
  void openAudio();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;  // 640 x 480, streaming; mode 0 uses its top 400 rows
  SDL_Texture* stretch_ = nullptr;  // mode 0's rows stretched by whole factors
  int stretchWidth_px_ = 0;
  int stretchHeight_px_ = 0;
  bool canStretch_ = false;         // the renderer can draw into a texture
  std::array<uint32_t, 16> argb_ = argbColours(defaultPalette);
  Picture painted_;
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

bool WindowPresenter::open(std::string& error) {
  // The program reads Ctrl-C itself; SDL must not turn SIGINT into a quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A program that waits at a prompt for hours should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!asked && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    error = "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // Try only the display that is there, so a missing one is reported plainly.
  if (!asked && !SDL_getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (!asked && !SDL_getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // With no display at all SDL falls back to drivers that show nothing; a
  // window nobody can see would wait for keys forever.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
    error = "no display to show it on (is DISPLAY set?)";
    return false;
  }

  // The largest whole multiple of 640 x 480 that fits on the screen.
  int factor = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    factor = std::max(1, std::min(usable.w / kWidthPx, (usable.h - kDecorationAllowance_px) / kHeightPx));
  }
  window_ = SDL_CreateWindow("VELQUARIN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWidthPx * factor, kHeightPx * factor,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth_px, kMinWindowHeight_px);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr || !createTextures()) {
    error = std::string("no way to draw in it: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  canStretch_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  SDL_StartTextInput();
  draw();
  return true;
}

bool WindowPresenter::createTextures() {
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kWidthPx, kHeightPx);
  return picture_ != nullptr;
}

void WindowPresenter::destroyTextures() {
  if (stretch_ != nullptr) SDL_DestroyTexture(stretch_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  stretch_ = nullptr;
  picture_ = nullptr;
  stretchWidth_px_ = 0;
  stretchHeight_px_ = 0;
}

void WindowPresenter::present(const Display& shown) {
  paintPicture(shown, font(), painted_);
  hasPicture_ = true;
  uploadPicture();
  draw();
}

void WindowPresenter::uploadPicture() {
  if (!hasPicture_ || picture_ == nullptr) return;
  const SDL_Rect area{0, 0, painted_.width_px, painted_.height_px};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, &area, &pixels, &pitch) != 0) return;
  for (int y = 0; y < painted_.height_px; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
    const uint8_t* in = &painted_.colours[static_cast<std::size_t>(y) * painted_.width_px];
    for (int x = 0; x < painted_.width_px; ++x) out[x] = argb_[in[x] & 15];
  }
  SDL_UnlockTexture(picture_);
}

void WindowPresenter::draw() {
  int width_px = 0;
  int height_px = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width_px, &height_px) != 0) return;
  const PictureLayout layout = layoutPicture(width_px, height_px, painted_.height_px);
  const SDL_Rect source{0, 0, painted_.width_px, painted_.height_px};
  const SDL_Rect area{layout.x_px, layout.y_px, layout.width_px, layout.height_px};

  SDL_Texture* shown = picture_;
  const SDL_Rect* shownSource = &source;
  bool smooth = layout.smooth;
  if (hasPicture_ && picture_ != nullptr && layout.stretchHeight_px > 0 && canStretch_) {
    if (stretch_ == nullptr || stretchWidth_px_ != layout.stretchWidth_px ||
        stretchHeight_px_ != layout.stretchHeight_px) {
      if (stretch_ != nullptr) SDL_DestroyTexture(stretch_);
      stretch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   layout.stretchWidth_px, layout.stretchHeight_px);
      stretchWidth_px_ = layout.stretchWidth_px;
      stretchHeight_px_ = layout.stretchHeight_px;
    }
    if (stretch_ != nullptr && SDL_SetRenderTarget(renderer_, stretch_) == 0) {
      SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, picture_, &source, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      shown = stretch_;
      shownSource = nullptr;
    }
  }

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (hasPicture_ && shown != nullptr && area.w > 0 && area.h > 0) {
    SDL_SetTextureScaleMode(shown, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, shown, shownSource, &area);
  }
  SDL_RenderPresent(renderer_);
}

std::optional<PresenterEvent> WindowPresenter::poll(int timeoutMs) {
  const Uint64 start_ms = SDL_GetTicks64();
  for (;;) {
    if (!waiting_.empty()) {
      const PresenterEvent event = waiting_.front();
      waiting_.pop_front();
      return event;
    }
    if (closed_) return PresenterEvent{PresenterEventKind::Closed, Key{}};

    SDL_Event event;
    int got = 0;
    if (timeoutMs < 0) {
      got = SDL_WaitEvent(&event);
    } else {
      const Uint64 elapsed_ms = SDL_GetTicks64() - start_ms;
      const Uint64 left_ms = elapsed_ms >= static_cast<Uint64>(timeoutMs) ? 0 : timeoutMs - elapsed_ms;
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
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          resetKeyReader(keys_);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          draw();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      draw();
      break;
    case SDL_RENDER_DEVICE_RESET:
      destroyTextures();
      if (createTextures()) uploadPicture();
      draw();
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
  tone_.resize(samples);
  for (int i = 0; i < samples; ++i) {
    const int edge = std::min({i, samples - 1 - i, fade});
    const int amplitude = kBeepAmplitude * edge / fade;
    tone_[i] = static_cast<int16_t>((i / halfPeriod) % 2 == 0 ? amplitude : -amplitude);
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

std::unique_ptr<Presenter> openWindowPresenter(std::string& error) {
  auto presenter = std::make_unique<WindowPresenter>();
  if (!presenter->open(error)) return nullptr;
  return presenter;
}
