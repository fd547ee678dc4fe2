// A small, complete and consistent site for trying the box office out: four features with
// their schedules, six priced categories, the settings files, empty counters, seeded ticket
// numbers and a sales day opened for `today`.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/error.h"

namespace box {

// The printer data\printer1.dat names for the demo of one terminal build ("vendr1",
// "vendrb1", "vendrp1"), so its tickets and refund forms come from the same printer family;
// empty for a name that is no build.
std::string demoPrinterFor(std::string_view terminal);

// Writes <dir>/data for `terminal`. Refuses (FileAlreadyOpen, 55) when <dir>/data exists
// already, so a live site is never overwritten, and a terminal that is no build
// (InvalidArgument) before writing anything.
Status writeDemoSite(std::string_view dir, const DateTime& today,
                     std::string_view terminal = "vendr1");

// Terminal n's (2-9) own settings in a demo site written before: a printer of the family
// `terminal` drives, terminal 1's pole and second line, and feature 1 in use.
Status writeDemoTerminal(std::string_view dir, int station, std::string_view terminal = "vendr1");

}  // namespace box
