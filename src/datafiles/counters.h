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
#include <vector>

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

// Records 10, 20 .. 70 of the seats file, under its whole-file lock (waited for). The seat
// display reads them without the lock (`lock` false): a read needs none to be whole, and the
// display once a second would otherwise keep every station's booking waiting behind it.
Status readSeats(int feature, SeatCounts& seatsSold, bool lock = true);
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

  // The seats file's whole-file lock, then its records read; the attendance file's the same.
  // holdSeats takes both in order, waiting; a booking may take them side by side (together),
  // each without waiting.
  Status takeSeatFile(LockWait wait);
  Status takeHourFile(LockWait wait);
  // Overflow (6) when adding the quantities to showing s would pass 32,767.
  Status fits(int showing, const CategoryCounts& quantities) const;
  // Writes showing s's seven records as given: the seats record, then the six attendance
  // records in one write. Each file's part alone, for writing them side by side.
  Status write(int showing, std::int16_t seatsSold, const CategoryCounts& attendance);
  Status writeSeats(int showing, std::int16_t seatsSold);
  Status writeHours(int showing, const CategoryCounts& attendance);
  // Flushes what was written, unlocks and closes both files (seats file first).
  Status finish(Status st = Status::ok());
  // Room on the disk for showing s's records: written as they stand where the files do not
  // reach them yet, so that writing them later takes no new room.
  Status makeRoomFor(int showing);
  // The file a failure concerns, as a DOS name.
  std::string seatsName() const { return seatsFileName(feature); }
  std::string hoursName() const { return attendanceFileName(feature); }
  RecordFile& seatRecords() { return seatFile_; }
  RecordFile& hourRecords() { return hourFile_; }

 private:
  friend Result<HeldSeats> openSeats(int feature, std::string* failedFile);
  RecordFile seatFile_;
  RecordFile hourFile_;
  std::uint64_t seatEnd_ = 0;  // how far each file reached when it was read (at least)
  std::uint64_t hourEnd_ = 0;
};
// `failedFile`, when given, receives the name of the file whose open or lock failed.
Result<HeldSeats> holdSeats(int feature, std::string* failedFile = nullptr);
// Both files opened, neither locked nor read yet.
Result<HeldSeats> openSeats(int feature, std::string* failedFile = nullptr);

// Feature n's ticket numbers, held while a booking of the feature runs: the file stays open
// and records base .. base + 35 locked until commitTicketNumbers or releaseTicketNumbers. Another
// station booking the same feature waits.
inline constexpr int kTicketNumberRecords = 36;
class TicketReservation {
 public:
  int feature = 0;
  std::array<float, kCategoryCount> numbers{};  // the number the next ticket will carry
  std::int16_t bookingTerminal = 0;             // the booking mark, as read or last written
  File& file() { return records_.file(); }
  RecordFile& records() { return records_; }

 private:
  friend Result<TicketReservation> reserveTicketNumbers(int feature, bool read);
  friend Status readTicketNumbers(TicketReservation& held);
  friend Status writeTicketNumbers(TicketReservation& held);
  friend Status commitTicketNumbers(TicketReservation& held);
  friend void releaseTicketNumbers(TicketReservation& held);
  friend Status writeBookingMark(TicketReservation& held, std::int16_t terminal);
  friend Status makeRoomForTicketNumbers(TicketReservation& held);
  friend Status clearBookingMark(TicketReservation& held);
  RecordFile records_;
  // The range as read, carried back whole by each write of it, and how far the file reached.
  // (On the heap: a reservation moves through its results without copying them.)
  std::vector<std::uint8_t> range_ =
      std::vector<std::uint8_t>(kTicketNumberRecords * kRecordBytes, 0);
  std::uint64_t end_ = 0;
};

// Records base .. base + 35 locked (waited for) and read in one read; with `read` false only
// locked, for readTicketNumbers beside other requests.
Result<TicketReservation> reserveTicketNumbers(int feature, bool read = true);
Status readTicketNumbers(TicketReservation& held);
// Gives the range up without writing anything.
void releaseTicketNumbers(TicketReservation& held);
// The six numbers and the booking mark as `held` has them, in one write of the range (the
// other records as read), flushed; the range stays held.
Status writeTicketNumbers(TicketReservation& held);
// writeTicketNumbers, then unlocks and closes. The reservation is closed even when the write
// fails.
Status commitTicketNumbers(TicketReservation& held);
// Writes the booking mark alone (a terminal, or 0 to clear it) and flushes; the range stays
// held.
Status writeBookingMark(TicketReservation& held, std::int16_t terminal);
// Room on the disk for the range: written as it stands where the file does not reach it yet.
Status makeRoomForTicketNumbers(TicketReservation& held);
// The end of a booking that is on the disk whole: the mark cleared without a flush, the range
// still held (releaseTicketNumbers gives it back). A clear that a power cut loses leaves a
// mark whose note holds no booking under way, which the next station to hold the range clears.
Status clearBookingMark(TicketReservation& held);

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

// A terminal's total file held for a booking, records 1-32 as read. The file is this
// terminal's alone (and the refund program's it starts, which never runs beside it), so while
// the program keeps its files open (keepFilesOpen) the records are read once and then taken
// as this program last left them, until kept contents are forgotten (keptContentGeneration:
// a restart, a new sales day, its folder changed).
class HeldTotals {
 public:
  TerminalTotals values;
  // Room on the disk for records 1-30: written as they stand where the file is shorter.
  Status makeRoom();
  // Records 1 (money total), 10 (last sale) and 30 (multi-feature subtotal) in one write of
  // records 1-30, the others as read.
  Status write(float moneyTotal, float lastSale, float multiSubtotal);
  // Record `record` alone.
  Status writeInt16(int record, std::int16_t value);
  // Flushes what was written (when commits are durable).
  Status flush() { return file_.flush(); }
  // flush, then closes.
  Status finish(Status st = Status::ok());

 private:
  friend Result<HeldTotals> holdTotals(int terminal);
  void decode();
  RecordFile file_;
  std::string name_;
  std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(32 * kRecordBytes, 0);
  std::uint64_t end_ = 0;
};
Result<HeldTotals> holdTotals(int terminal);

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
