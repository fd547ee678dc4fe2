// Committing one refund.
#pragma once

#include "console/console.h"
#include "refund/refundstate.h"

namespace box {

// Books the accepted refund quantity: tally, attendance, seats, terminal total, refund form,
// drawer and journal line, in that order. Does nothing while every quantity is 0. A journal
// pointer that names no usable journal, or a file this station may not write, stops the
// refund before anything is booked, with the file named on screen until a key. Other errors
// are passed over and the next step runs; a station holding the journal or the feature's
// description is waited for and the journal step runs again, the drawer opening only once.
void commitRefund(Console& console, RefundRun& run);

}  // namespace box
