// The refund program: takes back tickets of the feature and showing selected at this PC's
// terminal.
//
// The terminal leaves its current feature in its last-feature file (data\lastmove.dat at
// terminal 1) and runs the program as a child in the directory that holds `data`. The cashier picks
// a category and types how many tickets come back; each accepted quantity is committed at once:
// counters, tally, terminal total and journal booked whole, then the refund form and the
// drawer. A refund or sale of this terminal cut short is settled when the program starts, and
// told. F10 ends the program.
#pragma once

#include "console/console.h"

namespace box {

// Runs one refund session on `console` until F10; returns the program's exit status.
int runRefunds(Console& console);

}  // namespace box
