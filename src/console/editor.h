// The one-line field editors.
//
// editHidden is the password editor: the field's starting text stays on screen while the
// cashier types, so what is typed is never shown. editVisible shows the text as it is edited,
// with an underline cursor in insert mode and a block in overwrite mode. Both edit `field`
// in place, keep it exactly `length` characters long, and end on Enter, Up or Down.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"

namespace box {

inline constexpr int kEditEnter = 0;
inline constexpr int kEditUp = 1;
inline constexpr int kEditDown = -1;
// Ended by the caller's key hook (such as F10 leaving the program).
inline constexpr int kEditStopped = 2;

enum class KeyVerdict {
  Edit,    // the editor acts on the key as usual
  Ignore,  // the caller handled it; the editor does nothing
  Stop,    // end editing with kEditStopped
};

// How a program keeps its own events running while a field is edited.
struct EditHooks {
  // A running ticker makes the editor wait for keys only until its next deadline; at each
  // tick onTick runs (a once-a-second refresh). The editor does not redraw after a tick:
  // where the cursor stands afterwards is the hook's choice.
  Ticker* ticker = nullptr;
  std::function<void()> onTick;
  // Sees every key before the editor does (function-key events).
  std::function<KeyVerdict(int key)> onKey;
};

// Edits `field` at the cursor position (the field origin). Returns kEditEnter, kEditUp,
// kEditDown or kEditStopped. The field is first padded or cut to `length`.
int editHidden(Console& console, std::string& field, int length, const EditHooks& hooks = {});
int editVisible(Console& console, std::string& field, int length, const EditHooks& hooks = {});

// The error tone of the editors: 999 Hz for one clock tick.
void errorTone(Console& console);

}  // namespace box
