// Committing one refund.
#pragma once

#include "console/console.h"
#include "refund/refundstate.h"

namespace box {

// Books the accepted refund quantity: tally, attendance, seats, terminal total, refund form,
// drawer and journal line, in that order. Does nothing while every quantity is 0. Every
// error is passed over and the next step runs; only a station refusing the journal or the
// feature's description sends the commit back to the drawer step.
void commitRefund(Console& console, RefundRun& run);

}  // namespace box
