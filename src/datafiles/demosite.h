// A small, complete and consistent site for trying the box office out: four features with
// their schedules, six priced categories, the settings files, empty counters, seeded ticket
// numbers and a sales day opened for `today`.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "platform/error.h"

namespace box {

// Writes <dir>/data. Refuses (FileAlreadyOpen, 55) when <dir>/data exists already, so a live
// site is never overwritten.
Status writeDemoSite(std::string_view dir, const DateTime& today);

// Terminal n's (2-9) own settings in a demo site written before: terminal 1's printer, pole
// and second line, and feature 1 in use.
Status writeDemoTerminal(std::string_view dir, int station);

}  // namespace box
