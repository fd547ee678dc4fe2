// filmcfg, the features editor: the week's program (features 1-12), one feature with its
// seven showings, the rating table, and clearing a feature, on the form toolkit.
#pragma once

#include "console/console.h"

namespace box {

// Runs until the owner leaves the program screen (F10 or Esc). Returns 0.
int runFeaturesEditor(Console& console);

}  // namespace box
