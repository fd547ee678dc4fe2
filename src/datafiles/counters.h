// The running counters of the box office: seats sold and attendance per showing, the next
// ticket numbers of each feature, and the money totals of each terminal.
//
// The seats, attendance and ticket-number files are shared by every station and changed only
// under their locks; what a commit writes is flushed before its locks are released. Terminal
// N's total file data\stationN.dat belongs to that terminal (and the refund program it
// starts) and is used without a lock; the operations below use this PC's (stationNumber).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/numbering.h"
#include "datafiles/recordfile.h"
#include "platform/error.h"

namespace box {

inline std::string seatsFileName(int feature) {
  return "data\\SEAT" + std::to_string(feature) + ".DAT";
}
inline std::string attendanceFileName(int feature) {
  return "data\\HOUR" + std::to_string(feature) + ".DAT";
}
inline constexpr std::string_view kTicketNumberFile = "data\\TICKNUM.DAT";

constexpr int seatsRecord(int showing) { return 10 * showing; }
constexpr int attendanceRecord(int showing, int category) { return 10 * showing + category; }
// Feature n's six ticket numbers lie in records base .. base + 35, base = 40n - 30.
constexpr int ticketNumberBase(int feature) { return 40 * feature - 30; }
constexpr int ticketNumberRecord(int feature, int category) {
  constexpr int kOffset[kCategoryCount] = {0, 10, 20, 30, 25, 35};
  return ticketNumberBase(feature) + kOffset[category - 1];
}
// Record base + 1 of feature n's range carries no number: it holds the terminal (16-bit, 1-9)
// whose booking of feature n is under way, 0 when none. A booking marks itself there, under
// the range lock, before its journal lines go out and clears the mark with its numbers; a
// station that finds another terminal's mark finishes that cut-off booking before its own.
constexpr int bookingMarkRecord(int feature) { return ticketNumberBase(feature) + 1; }

using SeatCounts = std::array<std::int16_t, kShowingCount>;
using CategoryCounts = std::array<std::int16_t, kCategoryCount>;

// Records 10, 20 .. 70 of the seats file, under its whole-file lock (waited for).
Status readSeats(int feature, SeatCounts& seatsSold);
// Tickets sold of feature n in the open sales day: the seven seats records added up, under
// the file's lock. A missing seats file is 0 and is not created.
Status readTicketsSold(int feature, int& sold);
// Seats and attendance of feature n back to 0, under the locks of a booking (seats file, then
// attendance, held together and waited for); what was written is flushed before the locks go.
// Gives the tickets the seats file held just before. Missing files stay missing.
Result<int> clearSalesCounters(int feature);
// Capacity minus sold; negative when a showing is oversold.
inline int seatsRemaining(int capacity, int sold) { return capacity - sold; }

// The shared-counter part of a sale: seats file then attendance file, each locked whole
// (waited for) and held together; the quantities are added to showing s only. A count that
// would pass 32,767 is Overflow (6) and nothing is written.
Status bookSale(int feature, int showing, const CategoryCounts& quantities);

// The seats and attendance files of one feature held for a booking: opened and locked whole
// (seats file first, each waited for), their records read. A sale checks and books under the
// same locks, so nothing another station books can slip in between.
class HeldSeats {
 public:
  int feature = 0;
  SeatCounts seats{};                                 // records 10 * s
  std::array<CategoryCounts, kShowingCount> hours{};  // records 10 * s + c

  // Overflow (6) when adding the quantities to showing s would pass 32,767.
  Status fits(int showing, const CategoryCounts& quantities) const;
  // Writes showing s's seven records as given.
  Status write(int showing, std::int16_t seatsSold, const CategoryCounts& attendance);
  // Flushes what was written, unlocks and closes both files (seats file first).
  Status finish(Status st = Status::ok());
  // The file a failure concerns, as a DOS name.
  std::string seatsName() const { return seatsFileName(feature); }
  std::string hoursName() const { return attendanceFileName(feature); }
  RecordFile& seatRecords() { return seatFile_; }
  RecordFile& hourRecords() { return hourFile_; }

 private:
  friend Result<HeldSeats> holdSeats(int feature, std::string* failedFile);
  RecordFile seatFile_;
  RecordFile hourFile_;
};
// `failedFile`, when given, receives the name of the file whose open or lock failed.
Result<HeldSeats> holdSeats(int feature, std::string* failedFile = nullptr);

// Feature n's ticket numbers, held while its tickets print: the file stays open and the
// range locked until commitTicketNumbers. Another station printing the same feature waits.
class TicketReservation {
 public:
  int feature = 0;
  std::array<float, kCategoryCount> numbers{};  // the number the next ticket will carry
  std::int16_t bookingTerminal = 0;             // the booking mark, as read or last written
  File& file() { return records_.file(); }
  RecordFile& records() { return records_; }

 private:
  friend Result<TicketReservation> reserveTicketNumbers(int feature);
  friend Status commitTicketNumbers(TicketReservation& held);
  friend void releaseTicketNumbers(TicketReservation& held);
  friend Status writeBookingMark(TicketReservation& held, std::int16_t terminal);
  RecordFile records_;
};

Result<TicketReservation> reserveTicketNumbers(int feature);
// Gives the range up without writing anything.
void releaseTicketNumbers(TicketReservation& held);
// Writes all six numbers back (unchanged ones too) and the booking mark as `held` has it,
// flushes, unlocks and closes. The reservation is closed even when a write fails.
Status commitTicketNumbers(TicketReservation& held);
// Writes the booking mark (a terminal, or 0 to clear it) and flushes; the range stays held.
Status writeBookingMark(TicketReservation& held, std::int16_t terminal);

// data\stationN.dat.
struct TerminalTotals {
  float moneyTotal = 0.0f;            // record 1
  float lastSale = 0.0f;              // record 10
  std::int16_t multiSales = 0;        // record 28: sales booked in the open multi-feature sale
  std::int16_t multiOpen = 0;         // record 29: 1 = a multi-feature sale is open
  float multiSubtotal = 0.0f;         // record 30
  std::int16_t returnToFeatures = 0;  // record 32: 1 = back to feature selection after a sale
};
Status readTerminalTotals(TerminalTotals& totals);
inline bool multiSaleOpen(std::int16_t record29) { return record29 == 1; }
// Any value but 1 means "stay on the sale screen".
inline bool returnsToFeatures(std::int16_t record32) { return record32 == 1; }

// The end of a sale: record 1 += amount; record 30 += amount while record 29 is 1, else 0;
// record 10 := amount. Flushed.
struct SaleTotals {
  float moneyTotal = 0.0f;
  bool multiSaleOpen = false;
  float multiSubtotal = 0.0f;
};
Result<SaleTotals> addSaleToTotals(float amount);
// A refund: record 1 -= amount. Flushed.
Status subtractRefundFromTotal(float amount);
// The greeting of a multi-feature sale: record 28 += 1; the new count.
Result<std::int16_t> countMultiSale();
Status writeReturnToFeatures(std::int16_t value);

}  // namespace box
