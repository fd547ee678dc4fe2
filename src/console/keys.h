// Key codes as readKey returns them.
//
// An ordinary key is its character code (1..255, code page 437). An extended key is the
// negated scan code the PC keyboard sends after a zero byte: Up is -72, F1 is -59.
#pragma once

#include <climits>
#include <string>
#include <string_view>

namespace box {

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyCtrlQ = 17;
inline constexpr int kKeyCtrlY = 25;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeySpace = 32;

inline constexpr int kKeyShiftTab = -15;
inline constexpr int kKeyHome = -71;
inline constexpr int kKeyUp = -72;
inline constexpr int kKeyPgUp = -73;
inline constexpr int kKeyLeft = -75;
inline constexpr int kKeyRight = -77;
inline constexpr int kKeyEnd = -79;
inline constexpr int kKeyDown = -80;
inline constexpr int kKeyPgDn = -81;
inline constexpr int kKeyIns = -82;
inline constexpr int kKeyDel = -83;
inline constexpr int kKeyCtrlLeft = -115;
inline constexpr int kKeyCtrlRight = -116;

inline constexpr int kKeyF1 = -59;
inline constexpr int kKeyF2 = -60;
inline constexpr int kKeyF3 = -61;
inline constexpr int kKeyF4 = -62;
inline constexpr int kKeyF5 = -63;
inline constexpr int kKeyF6 = -64;
inline constexpr int kKeyF7 = -65;
inline constexpr int kKeyF8 = -66;
inline constexpr int kKeyF9 = -67;
inline constexpr int kKeyF10 = -68;
inline constexpr int kKeyF11 = -133;
inline constexpr int kKeyF12 = -134;

// Returned by a timed wait whose deadline passed without a key. No key has this code.
inline constexpr int kNoKey = INT_MIN;
// The terminal changed size. Used inside the terminal backend only; programs never see it.
inline constexpr int kKeyResize = INT_MIN + 1;

// The key code of function key n (1..12); 0 for any other n.
constexpr int functionKey(int n) {
  if (n >= 1 && n <= 10) return -(58 + n);
  if (n == 11) return kKeyF11;
  if (n == 12) return kKeyF12;
  return 0;
}

// 1..12 for F1..F12, 0 for any other key.
constexpr int functionKeyNumber(int key) {
  if (key <= kKeyF1 && key >= kKeyF10) return -key - 58;
  if (key == kKeyF11) return 11;
  if (key == kKeyF12) return 12;
  return 0;
}

// The key an escape sequence stands for, given its bytes after ESC ("[1~" is Home), by the
// forms the Linux console, PuTTY, rxvt and xterm send for the cursor, editing and function
// keys, whatever the terminal's entry names: 0 for a sequence none of them knows, which the
// console drops rather than typing its bytes into a field.
int keyForSequence(std::string_view afterEsc);

// A readable name for test output and logs: "F10", "Ctrl+Left", "'A'", "Ctrl+Q", "127".
std::string keyName(int key);

}  // namespace box
