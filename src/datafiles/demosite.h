// The sites the box office is started on: a new, empty one for a real cinema, and a small,
// complete and consistent demo for trying it out: four features with their schedules, six
// priced categories, the settings files, empty counters, seeded ticket numbers and a sales day
// opened for `today`. Both are written by one site writer.
#pragma once

#include <optional>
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

// A new, empty site for a real cinema in <dir> (made when missing, its parent must exist):
// data with terminal 1's settings at plain defaults (theatre "NEW CINEMA", categories ADULT,
// CHILD, SENIOR and MATINEE at no price yet, no printer, no pole), the rating and lockout
// tables, the options and password files (no password asked), ticket numbers starting at 1,
// and data\JOURNAL; no feature and no sales day. Refuses (FileAlreadyOpen, 55) a <dir> that
// holds a data directory already, before anything is made. With `group` (a group id) every
// folder it makes belongs to that group, with group write and the set-group-id bit, and so
// every file made in them.
Status writeNewSite(std::string_view dir, std::optional<unsigned> group = std::nullopt);

// Terminal n's (2-9) own settings in a demo site written before: a printer of the family
// `terminal` drives, terminal 1's pole and second line, and feature 1 in use.
Status writeDemoTerminal(std::string_view dir, int station, std::string_view terminal = "vendr1");

}  // namespace box
