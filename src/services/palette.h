// The 16 colours of the display, shared by the drawing, the pictures and the PNGs.
#pragma once

#include <array>
#include <cstdint>

namespace velquarin {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};
// The 16 colours of the display, by colour number.
inline constexpr std::array<Rgb, 16> defaultPalette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

}  // namespace velquarin
