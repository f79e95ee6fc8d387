// Compares what an X window shows with the program's snapshot of the same
// screen (a --dump PNG). The picture is expected in the largest 4:3 area of
// the window, centred, with black bars on one axis:
//  - at a whole multiple of 640 x 480 every pixel must be the snapshot's,
//    pixel repeated, except within one text cell (the text cursor, which the
//    window shows and the snapshot leaves out);
//  - at any other size, every pixel of the bars must be black, and wherever a
//    snapshot pixel and the 24 around it are one colour, the window pixel
//    over its centre must be exactly that colour (a smooth scaling of one
//    colour is that colour, however the scaler places its samples).
// Usage: check_window_picture WINDOW-ID SNAPSHOT.png [SHOWN.png]   (on $DISPLAY)
// SHOWN.png, when given, receives what the window showed, to look at.
// Exit status 0 when the window shows the picture, 1 with the first
// difference on standard error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned> rgb;  // 0xRRGGBB
  unsigned at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

bool readPng(const char* path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return false;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i < image.rgb.size(); ++i) {
    image.rgb[i] = unsigned{bytes[i * 3]} << 16 | unsigned{bytes[i * 3 + 1]} << 8 | bytes[i * 3 + 2];
  }
  return true;
}

bool writePng(const char* path, const Image& image) {
  std::vector<unsigned char> bytes(image.rgb.size() * 3);
  for (std::size_t i = 0; i < image.rgb.size(); ++i) {
    bytes[i * 3] = static_cast<unsigned char>(image.rgb[i] >> 16);
    bytes[i * 3 + 1] = static_cast<unsigned char>(image.rgb[i] >> 8);
    bytes[i * 3 + 2] = static_cast<unsigned char>(image.rgb[i]);
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path, 0, bytes.data(), 0, nullptr) != 0;
}

bool grabWindow(Display* display, Window window, Image& image) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XImage* grabbed = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (grabbed == nullptr) return false;
  image.width = attributes.width;
  image.height = attributes.height;
  image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.rgb[static_cast<std::size_t>(y * image.width + x)] =
          static_cast<unsigned>(XGetPixel(grabbed, x, y)) & 0xFFFFFFu;
    }
  }
  XDestroyImage(grabbed);
  return true;
}

int fail(const char* what, int x, int y, unsigned got, unsigned want) {
  std::fprintf(stderr, "check_window_picture: %s at %d,%d: %06X, not %06X\n", what, x, y, got, want);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: check_window_picture WINDOW-ID SNAPSHOT.png [SHOWN.png]\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  Image snapshot;
  if (!readPng(argv[2], snapshot) || snapshot.width != 640 || snapshot.height != 480) {
    std::fprintf(stderr, "check_window_picture: %s is no 640 x 480 snapshot\n", argv[2]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  Image shown;
  if (display == nullptr || !grabWindow(display, window, shown)) {
    std::fprintf(stderr, "check_window_picture: cannot read window %s\n", argv[1]);
    return 2;
  }
  XCloseDisplay(display);
  if (argc == 4 && !writePng(argv[3], shown)) {
    std::fprintf(stderr, "check_window_picture: cannot write %s\n", argv[3]);
    return 2;
  }

  const int areaWidth = std::min(shown.width, shown.height * 4 / 3);
  const int areaHeight = areaWidth * 3 / 4;
  const int left = (shown.width - areaWidth) / 2;
  const int top = (shown.height - areaHeight) / 2;
  auto inArea = [&](int x, int y) { return x >= left && x < left + areaWidth && y >= top && y < top + areaHeight; };
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (!inArea(x, y) && shown.at(x, y) != 0) return fail("the bar is not black", x, y, shown.at(x, y), 0);
    }
  }

  if (areaWidth % 640 == 0 && areaWidth == areaHeight * 4 / 3) {
    const int factor = areaWidth / 640;
    int firstX = shown.width, firstY = shown.height, lastX = -1, lastY = -1;
    for (int y = 0; y < areaHeight; ++y) {
      for (int x = 0; x < areaWidth; ++x) {
        if (shown.at(left + x, top + y) == snapshot.at(x / factor, y / factor)) continue;
        firstX = std::min(firstX, x / factor);
        firstY = std::min(firstY, y / factor);
        lastX = std::max(lastX, x / factor);
        lastY = std::max(lastY, y / factor);
      }
    }
    // The cursor: within one cell of 8 x 16.
    if (lastX >= 0 && (firstX / 8 != lastX / 8 || firstY / 16 != lastY / 16)) {
      return fail("the picture differs from the snapshot beyond the cursor's cell", firstX, firstY,
                  shown.at(left + firstX * factor, top + firstY * factor), snapshot.at(firstX, firstY));
    }
    std::printf("whole factor %d: every pixel as the snapshot%s\n", factor, lastX >= 0 ? " but the cursor" : "");
    return 0;
  }

  int checked = 0;
  int firstX = -1, firstY = -1, lowX = 640, lowY = 480, highX = -1, highY = -1;
  for (int sy = 2; sy < 478; ++sy) {
    for (int sx = 2; sx < 638; ++sx) {
      const unsigned colour = snapshot.at(sx, sy);
      bool uniform = true;
      for (int dy = -2; dy <= 2 && uniform; ++dy)
        for (int dx = -2; dx <= 2 && uniform; ++dx) uniform = snapshot.at(sx + dx, sy + dy) == colour;
      if (!uniform) continue;
      const int x = left + static_cast<int>((sx + 0.5) * areaWidth / 640);
      const int y = top + static_cast<int>((sy + 0.5) * areaHeight / 480);
      ++checked;
      if (shown.at(x, y) == colour) continue;
      if (firstX < 0) {
        firstX = x;
        firstY = y;
      }
      lowX = std::min(lowX, sx);
      lowY = std::min(lowY, sy);
      highX = std::max(highX, sx);
      highY = std::max(highY, sy);
    }
  }
  // The cursor: one cell, and the two pixels the smooth scaling spreads it by.
  if (highX >= 0 && (highX - lowX >= 8 + 4 || highY - lowY >= 16 + 4)) {
    return fail("the scaled picture differs beyond the cursor's cell", firstX, firstY, shown.at(firstX, firstY),
                snapshot.at(lowX, lowY));
  }
  std::printf("scaled to %d x %d: %d pixels of one colour checked%s\n", areaWidth, areaHeight, checked,
              highX >= 0 ? ", all but the cursor as the snapshot" : "");
  return 0;
}
