// Committing one refund.
#pragma once

#include "console/console.h"
#include "refund/refundstate.h"

namespace box {

// Books the accepted refund quantity as one booking on the terminal's booking path
// (datafiles/salerecord.h): the refund tally, attendance, seats, the terminal's money total
// and the journal line, all of it or nothing, noted so that a refund cut off is finished by the
// next start of the refund program or the terminal; then the refund form, the drawer and the
// description probe. Does nothing while every quantity is 0. A journal pointer that names no
// usable journal, a file this station may not write, a full disk or an overflow stops the
// refund with nothing booked and the reason on screen until a key; a station holding a file
// the refund needs is waited for.
void commitRefund(Console& console, RefundRun& run);

}  // namespace box
