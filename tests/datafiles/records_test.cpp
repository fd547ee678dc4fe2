/*
 * Pins down what other programs on the same site depend on: file names, record numbers and the
 * bytes of a record file. Records are 128 bytes long and counted from 1. Numbers lie at the start
 * of a record, and text is a 16-bit length followed by at most 126 bytes. Opening creates a
 * missing file, and reading what was never written gives zero or empty text without an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "data_dir.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "datafiles/schedule.h"

namespace box {
namespace {

// DOS names are compared without regard to case, as DOS resolves them.
TEST(FileNames, PlainDecimalWithinEightCharacters) {
  EXPECT_STRCASEEQ(featureFileName(9).c_str(), "DATA\\FEATURE9.FLM");
  // FEATURE and two digits would make nine characters, so the E is dropped from feature 10 on.
  // TIMES12 has seven and needs no shortening.
  EXPECT_STRCASEEQ(featureFileName(10).c_str(), "DATA\\FEATUR10.FLM");
  EXPECT_STRCASEEQ(featureTitleFileName(1).c_str(), "data\\feature1.flm");
  EXPECT_STRCASEEQ(featureTitleFileName(12).c_str(), "data\\featur12.flm");
  EXPECT_STRCASEEQ(scheduleFileName(12).c_str(), "DATA\\TIMES12.DAT");
  EXPECT_STRCASEEQ(seatsFileName(3).c_str(), "DATA\\SEAT3.DAT");
  EXPECT_STRCASEEQ(attendanceFileName(3).c_str(), "DATA\\HOUR3.DAT");
  EXPECT_STRCASEEQ(descriptionFileName(7).c_str(), "DATA\\DESC_7.TXT");
}

// Ticket numbers lie 40 records apart per feature, in the order 10, 20, 30, 40, 35, 45: feature
// 12, category 5 is 11 * 40 + 35 = 475. Refund tallies lie 20 apart with offsets 0, 5, 10, 15, 16,
// 17, so feature 2 starts at 20. Feature 1 would start at 0, which is no record, and uses 1.
TEST(RecordNumbers, TicketNumbersAttendanceAndRefundTally) {
  const int ticket1[] = {10, 20, 30, 40, 35, 45};
  const int ticket12[] = {450, 460, 470, 480, 475, 485};
  const int tally1[] = {1, 5, 10, 15, 16, 17};
  const int tally2[] = {20, 25, 30, 35, 36, 37};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(ticketNumberRecord(1, c), ticket1[c - 1]) << c;
    EXPECT_EQ(ticketNumberRecord(12, c), ticket12[c - 1]) << c;
    EXPECT_EQ(attendanceRecord(3, c), 30 + c);
    EXPECT_EQ(refundTallyRecord(1, c), tally1[c - 1]) << c;
    EXPECT_EQ(refundTallyRecord(2, c), tally2[c - 1]) << c;
    EXPECT_EQ(refundTallyRecord(0, c), tally1[c - 1]) << "outside 1-12 counts as feature 1";
    EXPECT_EQ(refundTallyRecord(13, c), tally1[c - 1]);
  }
  EXPECT_EQ(refundTallyRecord(12, 6), 237);
  EXPECT_EQ(seatsRecord(3), 30);
  EXPECT_EQ(currentShowingRecord(12), 23);
}

using Records = test::DataDir;

TEST_F(Records, LayoutIsLittleEndianAtTheRecordStart) {
  {
    Result<RecordFile> f = RecordFile::open("data\\pin.dat");
    ASSERT_TRUE(f.isOk());
    ASSERT_TRUE(f->writeSingle(1, 6.5f).isOk());
    // Record 3 is written before record 2, so the file grows over a gap that is filled afterwards.
    ASSERT_TRUE(f->writeInt16(3, -2).isOk());
    ASSERT_TRUE(f->writeText(2, "ABC").isOk());
    ASSERT_TRUE(f->close().isOk());
  }
  const std::string b = get("data/PIN.DAT");
  // Even the last record is padded to its full 128 bytes, though only two of them were written.
  ASSERT_EQ(b.size(), 3u * 128);
  // 6.5 is 0x40D00000 as a single, stored lowest byte first. The length is passed because the text
  // holds zero bytes.
  EXPECT_EQ(b.substr(0, 4), std::string("\x00\x00\xD0\x40", 4));
  // The literal is split because A, B and C are hex digits and would otherwise become part of the
  // \x00 escape.
  EXPECT_EQ(b.substr(128, 5), std::string("\x03\x00"
                                          "ABC",
                                          5));
  EXPECT_EQ(b.substr(256, 2), "\xFE\xFF");
  // The rest of each record is zero.
  EXPECT_EQ(b.substr(4, 124), std::string(124, '\0'));
  EXPECT_EQ(b.substr(133, 123), std::string(123, '\0'));
  EXPECT_EQ(b.substr(258), std::string(126, '\0'));
}

TEST_F(Records, MissingFileIsCreatedEmptyAndReadsZero) {
  Result<RecordFile> f = RecordFile::open("data\\fresh.dat");
  ASSERT_TRUE(f.isOk());
  EXPECT_EQ(f->readInt16(40).valueOr(-1), 0);
  EXPECT_EQ(f->readSingle(7).valueOr(-1.0f), 0.0f);
  EXPECT_EQ(f->readText(9).valueOr("x"), "");
  ASSERT_TRUE(f->close().isOk());
  EXPECT_TRUE(std::filesystem::exists("data/FRESH.DAT"));
  // Reads far beyond the end must not extend the file.
  EXPECT_EQ(std::filesystem::file_size("data/FRESH.DAT"), 0u);
}

TEST_F(Records, TextStaysInsideItsRecord) {
  Result<RecordFile> f = RecordFile::open("data\\text.dat");
  ASSERT_TRUE(f.isOk());
  // Written first as a guard: if the 300 characters spilled over from record 1, the 77 would be
  // lost.
  ASSERT_TRUE(f->writeInt16(2, 77).isOk());
  ASSERT_TRUE(f->writeText(1, std::string(300, 'p')).isOk());
  EXPECT_EQ(f->readText(1).valueOr(""), std::string(126, 'p'));
  EXPECT_EQ(f->readInt16(2).valueOr(0), 77);
  // A garbled length never reads past the record.
  ASSERT_TRUE(f->writeInt16(3, 0x7FFF).isOk());
  // 0x7FFF claims 32767 characters and is limited to the 126 a record can hold. A negative length,
  // tried next, counts as empty.
  EXPECT_EQ(f->readText(3).valueOr("x").size(), 126u);
  ASSERT_TRUE(f->writeInt16(3, -5).isOk());
  EXPECT_EQ(f->readText(3).valueOr("x"), "");
  ASSERT_TRUE(f->close().isOk());
}

}  // namespace
}  // namespace box
