/*
 * Changes one feature's stored counters under their locks, each function checking its arguments
 * before it touches a file and giving back a count or the first failure.
 */
#include "datafiles/featuresetup.h"

#include <array>

#include "datafiles/counters.h"
#include "datafiles/recordfile.h"
#include "datafiles/steps.h"
#include "platform/file.h"

namespace box {

Result<int> seedTicketNumbers(int feature) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  const int base = ticketNumberBase(feature);
  Result<RecordFile> f = RecordFile::open(kTicketNumberFile);
  if (!f) return f.code();
  // The range a sale holds while it books, so no sale of this feature runs meanwhile.
  if (Status st = f->lockRecords(base, base + 35, LockWait::Wait); !st) {
    (void)f->close();
    return st;
  }
  int seeded = 0;
  Status st;
  // A failed write ends the loop through `st`, and the unlock and close below still run.
  for (int c = 1; st && c <= kCategoryCount; ++c) {
    Result<float> n = f->readSingle(ticketNumberRecord(feature, c));
    if (!n) {
      st = n.status();
      break;
    }
    // Stored numbers 0, 1200, 0 become 1000, 1200, 1000 and count as two seeded; a second run
    // changes nothing.
    if (*n != 0.0f) continue;
    st = f->writeSingle(ticketNumberRecord(feature, c), kSeedTicketNumber);
    if (st) ++seeded;
  }
  if (st && seeded > 0) st = f->flush();
  const Status un = f->unlockRecords(base, base + 35);
  const Status closed = f->close();
  // The earliest failure wins: read, write or flush, then unlock, then close.
  if (!st) return st;
  if (!un) return un;
  if (!closed) return closed;
  return seeded;
}

Result<int> clearShowingCounters(int feature, int showing) {
  if (!steps::validFeature(feature) || showing < 1 || showing > kShowingCount)
    return ErrorCode::InvalidArgument;
  // One existing file is enough to go on.
  if (!fileExists(seatsFileName(feature)) && !fileExists(attendanceFileName(feature))) return 0;
  Result<HeldSeats> held = holdSeats(feature);
  if (!held) return held.status();
  // Taken before the write zeroes it; showing 1 is index 0.
  const int tickets = held->seats[static_cast<std::size_t>(showing - 1)];
  const Status st = held->write(showing, 0, CategoryCounts{});
  // Called after a failed write too, with that status passed in.
  const Status done = held->finish(st);
  if (!done) return done;
  return tickets;
}

}  // namespace box
