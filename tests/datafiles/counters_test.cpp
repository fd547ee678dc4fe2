/*
 * Checks the record files behind a sale or refund: seats sold, attendance, ticket numbers,
 * terminal totals and refund counts. Tests prepare files in a temporary data folder, as raw images
 * or through RecordFile, run the operations, and then inspect the bytes or read the values back.
 * Records are 128 bytes long and count from 1, so record r starts at byte (r - 1) * 128. The
 * numbered images give each record its own number as value, which makes a write to a wrong record
 * visible.
 */
#include "datafiles/counters.h"

#include <gtest/gtest.h>

#include <string>

#include "data_dir.h"
#include "datafiles/refundtally.h"

namespace box {
namespace {

using Counters = test::DataDir;

TEST_F(Counters, BookSaleChangesOnlyItsShowing) {
  put("data/SEAT3.DAT", numberedRecords(70));
  put("data/HOUR3.DAT", numberedRecords(76));
  const std::string seatsBefore = get("data/SEAT3.DAT");
  const std::string hoursBefore = get("data/HOUR3.DAT");

  // Showing 3 uses seat record 30, which gains the sum 2 + 1 + 4 = 7, and attendance records 31 to
  // 36, which gain their own category's count.
  ASSERT_TRUE(bookSale(3, 3, {2, 1, 0, 0, 0, 4}).isOk());

  const std::string seats = get("data/SEAT3.DAT");
  const std::string hours = get("data/HOUR3.DAT");
  EXPECT_EQ(recordValue(seats, 30), 30 + 7);
  const int added[] = {2, 1, 0, 0, 0, 4};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(recordValue(hours, 30 + c), 30 + c + added[c - 1]);
  // Every other byte of both files is as it was.
  ASSERT_EQ(seats.size(), seatsBefore.size());
  ASSERT_EQ(hours.size(), hoursBefore.size());
  for (std::size_t i = 0; i < seats.size(); ++i)
    if (i / 128 + 1 != 30) {
      ASSERT_EQ(seats[i], seatsBefore[i]) << "seats byte " << i;
    }
  for (std::size_t i = 0; i < hours.size(); ++i) {
    const std::size_t r = i / 128 + 1;
    if (r < 31 || r > 36) {
      ASSERT_EQ(hours[i], hoursBefore[i]) << "attendance byte " << i;
    }
  }
}

TEST_F(Counters, SeatsReadAndMissingFilesStartAtZero) {
  std::string seats = numberedRecords(70);
  // Only the low byte is replaced; the high byte is already 0, so the record reads 200. That must
  // not turn negative, as a signed byte would.
  seats[(50 - 1) * 128] = static_cast<char>(200);  // showing 5 oversold against 150 seats
  put("data/SEAT2.DAT", seats);
  SeatCounts sold{};
  ASSERT_TRUE(readSeats(2, sold).isOk());
  EXPECT_EQ(sold, (SeatCounts{10, 20, 30, 40, 200, 60, 70}));
  EXPECT_EQ(seatsRemaining(150, sold[4]), -50);

  // Starts with ones so that the zeros found afterwards must come from readSeats. Reading also
  // creates the missing file.
  SeatCounts fresh{1, 1, 1, 1, 1, 1, 1};
  ASSERT_TRUE(readSeats(9, fresh).isOk());
  EXPECT_EQ(fresh, SeatCounts{});
  EXPECT_TRUE(std::filesystem::exists("data/SEAT9.DAT"));
}

TEST_F(Counters, BookingPast32767WritesNothing) {
  std::string seats(70 * 128, '\0');
  // The low byte comes first: FE 7F is 0x7FFE, or 32766.
  seats[(20 - 1) * 128] = static_cast<char>(0xFE);  // 32766 tickets sold for showing 2
  seats[(20 - 1) * 128 + 1] = 0x7F;
  put("data/SEAT1.DAT", seats);
  put("data/HOUR1.DAT", numberedRecords(76));
  // Two more tickets would make 32768, one too many for 16 bits. Neither file may change, so the
  // limit has to be checked before the first write.
  EXPECT_EQ(bookSale(1, 2, {1, 1, 0, 0, 0, 0}).code(), ErrorCode::Overflow);
  EXPECT_EQ(get("data/SEAT1.DAT"), seats);
  EXPECT_EQ(get("data/HOUR1.DAT"), numberedRecords(76));
  // Works only because the refused sale left 32766 in place.
  EXPECT_TRUE(bookSale(1, 2, {1, 0, 0, 0, 0, 0}).isOk()) << "32767 itself still fits";
  EXPECT_EQ(bookSale(13, 1, {1, 0, 0, 0, 0, 0}).code(), ErrorCode::InvalidArgument);
  EXPECT_EQ(bookSale(1, 8, {1, 0, 0, 0, 0, 0}).code(), ErrorCode::InvalidArgument);
}

TEST_F(Counters, TicketNumbersMoveOnOnlyForSoldCategories) {
  {
    Result<RecordFile> f = RecordFile::open("data\\ticknum.dat");
    ASSERT_TRUE(f.isOk());
    for (int c = 1; c <= 6; ++c)
      ASSERT_TRUE(f->writeSingle(ticketNumberRecord(4, c), 10.0f * c).isOk());
    ASSERT_TRUE(f->writeSingle(ticketNumberRecord(4, 2), 100.0f).isOk());
    ASSERT_TRUE(f->close().isOk());
  }
  // The reservation holds its file open until the commit, which writes the advanced numbers and
  // closes it.
  Result<TicketReservation> held = reserveTicketNumbers(4);
  ASSERT_TRUE(held.isOk());
  EXPECT_EQ(held->numbers, (std::array<float, 6>{10, 100, 30, 40, 50, 60}));
  // Three tickets of category 2 carry 100, 101 and 102; the next one will be 103.
  held->numbers[1] += 3;
  ASSERT_TRUE(commitTicketNumbers(*held).isOk());
  EXPECT_FALSE(held->file().isOpen());

  Result<RecordFile> f = RecordFile::open("data\\TICKNUM.DAT");
  ASSERT_TRUE(f.isOk());
  const float expected[] = {10, 103, 30, 40, 50, 60};
  for (int c = 1; c <= 6; ++c)
    EXPECT_EQ(f->readSingle(ticketNumberRecord(4, c)).valueOr(-1), expected[c - 1]);
  EXPECT_EQ(commitTicketNumbers(*held).code(), ErrorCode::BadFile) << "a reservation commits once";
}

TEST_F(Counters, TerminalTotalsAtTheEndOfASaleAndARefund) {
  const struct {
    std::int16_t record29;
    float subtotalAfter;
  } cases[] = {{1, 15.0f + 13.0f}, {0, 0.0f}, {5, 0.0f}};
  // The rounds share one file, so each writes every record it relies on again. Only the value 1 in
  // record 29 lets the subtotal grow, to 15 + 13 = 28; 0 and 5 reset it to 0.
  for (const auto& c : cases) {
    {
      Result<RecordFile> f = RecordFile::open("data\\station1.dat");
      ASSERT_TRUE(f.isOk());
      ASSERT_TRUE(f->writeSingle(1, 100.0f).isOk());
      ASSERT_TRUE(f->writeSingle(10, 2.0f).isOk());
      ASSERT_TRUE(f->writeInt16(29, c.record29).isOk());
      ASSERT_TRUE(f->writeSingle(30, 15.0f).isOk());
      ASSERT_TRUE(f->writeInt16(32, 5).isOk());
      ASSERT_TRUE(f->close().isOk());
    }
    Result<SaleTotals> t = addSaleToTotals(13.0f);
    ASSERT_TRUE(t.isOk());
    EXPECT_EQ(t->multiSaleOpen, c.record29 == 1);
    ASSERT_TRUE(subtractRefundFromTotal(4.5f).isOk());
    TerminalTotals read;
    ASSERT_TRUE(readTerminalTotals(read).isOk());
    // 100 + 13 - 4.5 gives 108.5. The refund lowers this total only, so the last sale below is
    // still 13.
    EXPECT_EQ(read.moneyTotal, 100.0f + 13.0f - 4.5f);
    EXPECT_EQ(read.lastSale, 13.0f);
    EXPECT_EQ(read.multiSubtotal, c.subtotalAfter) << "record 29 = " << c.record29;
    EXPECT_FALSE(returnsToFeatures(read.returnToFeatures)) << "5 behaves like 0";
  }
}

TEST_F(Counters, StationFileIsOneFileUnderEitherSpelling) {
  {
    Result<RecordFile> f = RecordFile::open("data\\STATION1.dat");
    ASSERT_TRUE(f.isOk());
    ASSERT_TRUE(f->writeSingle(1, 42.5f).isOk());
    ASSERT_TRUE(f->close().isOk());
  }
  TerminalTotals t;
  ASSERT_TRUE(readTerminalTotals(t).isOk());  // opens data\station1.dat
  EXPECT_EQ(t.moneyTotal, 42.5f);
  // On a file system that distinguishes letter case, a second spelling could create a second file;
  // one entry shows that both names reached the same one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data"), {}), 1);
}

TEST_F(Counters, MultiSaleCountAndRefundTally) {
  // No file exists yet, so counting starts from 0 and returns the new value.
  EXPECT_EQ(countMultiSale().valueOr(-1), 1);
  EXPECT_EQ(countMultiSale().valueOr(-1), 2);

  // Repeated bookings add up: record 20 gets 3 + 1 = 4. The booking under 1 goes to record 5 and
  // must not appear when the counts for 2 are read.
  ASSERT_TRUE(bookRefundTally(2, {3, 0, 0, 0, 0, 1}).isOk());
  ASSERT_TRUE(bookRefundTally(2, {1, 0, 0, 0, 0, 0}).isOk());
  ASSERT_TRUE(bookRefundTally(1, {0, 2, 0, 0, 0, 0}).isOk());
  const std::string tally = get("data/REFUND.DAT");
  EXPECT_EQ(recordValue(tally, 20), 4);
  EXPECT_EQ(recordValue(tally, 37), 1);
  EXPECT_EQ(recordValue(tally, 5), 2);
  CategoryCounts counts{};
  ASSERT_TRUE(readRefundTally(2, counts).isOk());
  EXPECT_EQ(counts, (CategoryCounts{4, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace box
