// Small helpers of the terminal's screens: line characters and writing a text at a place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace box::term {

// Code page 437 line and block characters.
inline constexpr std::uint8_t kHLine = 196, kDoubleHLine = 205, kVLine = 179, kTopLeft = 218,
                              kTopRight = 191, kBottomLeft = 192, kBottomRight = 217,
                              kLeftTee = 195, kRightTee = 180, kShade = 178;

inline void put(Screen& s, int row, int col, int fg, int bg, std::string_view cp437) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(cp437);
}
inline void putChars(Screen& s, int row, int col, int fg, int bg, std::uint8_t ch, int count) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(ch, count);
}
inline std::string repeat(std::uint8_t ch, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
}
// A box line: corner, `inner` horizontal lines, corner.
inline std::string boxLine(std::uint8_t left, int inner, std::uint8_t right) {
  return static_cast<char>(left) + repeat(kHLine, inner) + static_cast<char>(right);
}

}  // namespace box::term
