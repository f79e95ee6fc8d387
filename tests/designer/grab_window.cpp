// Writes what an X window shows as a PNG, for pictures of the design window
// (the README's) and the tests that look at it.
// Usage: grab_window WINDOW-ID OUT.png   (on $DISPLAY); exit status 0, or 1
// with the reason on standard error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Copies a window's pixels from the X server into a packed RGB buffer and has libpng write that
// buffer out. The image and the display connection are released before the PNG is made, so from
// then on only the buffer and the size in attributes are used.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: grab_window WINDOW-ID OUT.png\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "grab_window: no display\n");
    return 1;
  }
  // Base 0 lets strtoul take the ID in decimal or, with a 0x prefix, in hexadecimal.
  const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    std::fprintf(stderr, "grab_window: no window %s\n", argv[1]);
    return 1;
  }
  XImage* grabbed = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (grabbed == nullptr) {
    std::fprintf(stderr, "grab_window: the window could not be read\n");
    return 1;
  }
  const auto width = static_cast<std::size_t>(attributes.width);
  const auto height = static_cast<std::size_t>(attributes.height);
  std::vector<unsigned char> rgb(width * height * 3);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(grabbed, static_cast<int>(x), static_cast<int>(y));
      unsigned char* out = &rgb[(y * width + x) * 3];
      // The shifts belong to masks with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
      out[0] = static_cast<unsigned char>((pixel & grabbed->red_mask) >> 16);
      out[1] = static_cast<unsigned char>((pixel & grabbed->green_mask) >> 8);
      out[2] = static_cast<unsigned char>(pixel & grabbed->blue_mask);
    }
  }
  // Frees the pixel data too, so it has to come after the loop.
  XDestroyImage(grabbed);
  XCloseDisplay(display);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(attributes.width);
  png.height = static_cast<png_uint_32>(attributes.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows follow each other without padding, as they were
  // filled above.
  if (png_image_write_to_file(&png, argv[2], 0, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "grab_window: %s could not be written\n", argv[2]);
    return 1;
  }
  return 0;
}
