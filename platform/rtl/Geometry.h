#pragma once
// The runtime's plain geometry: a point and a rectangle by its four edges, in whatever units
// their user works in. What an edge means (inclusive or not) is the user's rule.
#include <cstdint>

namespace corvinel::rtl {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

}  // namespace corvinel::rtl
