// Writing a text at a place in given colours, the one drawing verb of the menu's screens, and
// the frames its boxes are drawn with.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen.h"

namespace box {

inline void paint(Screen& s, int row, int col, int fg, int bg, std::string_view cp437) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(cp437);
}

// The code page 437 characters of a frame.
struct FrameChars {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
inline constexpr FrameChars kSingleFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// A frame from (top, left) to (bottom, right) in the current colours. With `fill` the inside
// is blanked; without it what stands inside stays.
void drawFrame(Screen& s, int top, int bottom, int left, int right, const FrameChars& c, bool fill);

}  // namespace box
