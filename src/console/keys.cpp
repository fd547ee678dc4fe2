#include "console/keys.h"

namespace box {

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
