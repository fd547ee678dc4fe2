#include "console/keys.h"

#include <utility>

namespace box {

namespace {

// Sequences after ESC, by the terminals that send them. A terminal's own entry may name other
// forms; these are the ones a cash desk meets when its TERM says something else (PuTTY and
// the Linux console under TERM=xterm, an xterm under TERM=linux).
// clang-format off: a table, a terminal's kin on one line
constexpr std::pair<std::string_view, int> kSequences[] = {
    // VT220 editing keys: the Linux console, PuTTY, xterm's keypad
    {"[1~", kKeyHome},
    {"[2~", kKeyIns},
    {"[3~", kKeyDel},
    {"[4~", kKeyEnd},
    {"[5~", kKeyPgUp},
    {"[6~", kKeyPgDn},
    // rxvt's Home and End
    {"[7~", kKeyHome},
    {"[8~", kKeyEnd},
    // xterm's cursor keys, normal and application mode
    {"[A", kKeyUp},
    {"[B", kKeyDown},
    {"[C", kKeyRight},
    {"[D", kKeyLeft},
    {"[H", kKeyHome},
    {"[F", kKeyEnd},
    {"OA", kKeyUp},
    {"OB", kKeyDown},
    {"OC", kKeyRight},
    {"OD", kKeyLeft},
    {"OH", kKeyHome},
    {"OF", kKeyEnd},
    // Ctrl+arrows: xterm, rxvt
    {"[1;5D", kKeyCtrlLeft},
    {"[1;5C", kKeyCtrlRight},
    {"Od", kKeyCtrlLeft},
    {"Oc", kKeyCtrlRight},
    // F1-F4: xterm (SS3), PuTTY and old xterm (ESC [ 11 ~), the Linux console (ESC [ [ A)
    {"OP", kKeyF1},
    {"OQ", kKeyF2},
    {"OR", kKeyF3},
    {"OS", kKeyF4},
    {"[11~", kKeyF1},
    {"[12~", kKeyF2},
    {"[13~", kKeyF3},
    {"[14~", kKeyF4},
    {"[[A", kKeyF1},
    {"[[B", kKeyF2},
    {"[[C", kKeyF3},
    {"[[D", kKeyF4},
    {"[[E", kKeyF5},
    // F5-F12 as both send them
    {"[15~", kKeyF5},
    {"[17~", kKeyF6},
    {"[18~", kKeyF7},
    {"[19~", kKeyF8},
    {"[20~", kKeyF9},
    {"[21~", kKeyF10},
    {"[23~", kKeyF11},
    {"[24~", kKeyF12},
    // Shift+Tab
    {"[Z", kKeyShiftTab},
};
// clang-format on

}  // namespace

int keyForSequence(std::string_view afterEsc) {
  for (const auto& [bytes, key] : kSequences)
    if (bytes == afterEsc) return key;
  return 0;
}

std::string keyName(int key) {
  switch (key) {
    case kNoKey: return "no key";
    case kKeyResize: return "resize";
    case kKeyBackspace: return "Backspace";
    case kKeyTab: return "Tab";
    case kKeyEnter: return "Enter";
    case kKeyEsc: return "Esc";
    case kKeySpace: return "Space";
    case kKeyShiftTab: return "Shift+Tab";
    case kKeyHome: return "Home";
    case kKeyUp: return "Up";
    case kKeyPgUp: return "PgUp";
    case kKeyLeft: return "Left";
    case kKeyRight: return "Right";
    case kKeyEnd: return "End";
    case kKeyDown: return "Down";
    case kKeyPgDn: return "PgDn";
    case kKeyIns: return "Ins";
    case kKeyDel: return "Del";
    case kKeyCtrlLeft: return "Ctrl+Left";
    case kKeyCtrlRight: return "Ctrl+Right";
    default: break;
  }
  if (int f = functionKeyNumber(key)) return "F" + std::to_string(f);
  if (key >= 1 && key < 32) return "Ctrl+" + std::string(1, static_cast<char>('@' + key));
  if (key > 32 && key < 127) return "'" + std::string(1, static_cast<char>(key)) + "'";
  if (key < 0) return "scan " + std::to_string(-key);
  return std::to_string(key);
}

}  // namespace box
