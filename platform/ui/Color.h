#pragma once
// Colours as the system writes them: 0x00BBGGRR (red in the low byte). The top byte holds flags
// (0x02: nearest palette colour) that do not change the colour shown here.
#include <cstdint>

class QColor;

namespace corvinel::ui {

using TColor = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;  // no colour of its own: the grid's or row's
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clSilver = 0xC0C0C0;
// The light-green band of the results grid (red 216, green 255, blue 216).
inline constexpr TColor clBandGreen = 0x02D8FFD8;

// The colour ignoring the flag byte. clNone gives an invalid QColor.
QColor ToQColor(TColor Color);
constexpr TColor RGBColor(int R, int G, int B) {
  return static_cast<TColor>((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16));
}

}  // namespace corvinel::ui
