/*
 * Checks the daily journal: the fixed columns of ticket and refund lines, the pointer file that
 * says which journal is current, and appending. readJournalPointer takes a name and a sales date
 * from LOG.DAT and accepts the name only if journalNameFault finds nothing against it. The
 * accepted name goes to Journal::open, and formatted lines are added with append until close.
 * Column positions are checked character by character because a value that is too wide moves the
 * rest to a new line.
 */
#include "datafiles/journal.h"

#include <gtest/gtest.h>

#include <string>

#include "data_dir.h"

namespace box {
namespace {

// Text of a line from column `col` (counted from 1).
std::string at(const std::string& line, int col, std::size_t n) {
  // Column 1 is index 0. substr shortens a count that runs over the end but throws when the start
  // lies beyond it, so a line that is too short fails the test either way.
  return line.substr(static_cast<std::size_t>(col - 1), n);
}

// The time takes 8 characters and 3 blanks, so the title starts in column 12. Title (20), gap (3)
// and showtime (4) end in column 38. The starred number starts in 43, the category in 58, the
// price in 69, and the closing 1 stands in 79, followed by CR LF.
TEST(JournalLine, TicketColumns) {
  const std::string line =
      formatTicketLine("19:05:30", "THE LONG VOYAGE HOME", "7:30", 1234.0f, "ADULT", 6.5f);
  ASSERT_EQ(line.size(), 79u + 2);
  EXPECT_EQ(at(line, 1, 11), "19:05:30   ");
  EXPECT_EQ(at(line, 12, 27), "THE LONG VOYAGE HOME   7:30");
  EXPECT_EQ(at(line, 39, 4), "    ");
  EXPECT_EQ(at(line, 43, 9), "*****1234");
  EXPECT_EQ(at(line, 52, 6), "      ");
  EXPECT_EQ(at(line, 58, 11), "ADULT      ");
  EXPECT_EQ(at(line, 69, 6), "$ 6.50");
  EXPECT_EQ(at(line, 75, 4), "    ");
  EXPECT_EQ(at(line, 79, 3), "1\r\n");
}

TEST(JournalLine, RefundColumnsAndAmountMasks) {
  const struct {
    int quantity;
    float amount;
    const char* shown;
  } cases[] = {
      {3, 12.0f, "$12.00 "},
      {3, 13.5f, "$13.50 "},
      {25, 125.0f, "$125.00"},
      {250, 1250.0f, "$1250.00"},
  };
  for (const auto& c : cases) {
    const std::string line =
        formatRefundLine("20:00:01", "SPACE OTTERS", "10:00", c.quantity, "CHILD", c.amount);
    EXPECT_EQ(at(line, 43, 11), "REFUND     ");
    EXPECT_EQ(at(line, 54, 4), std::string(c.quantity < 10    ? "  "
                                           : c.quantity < 100 ? " "
                                                              : "") +
                                   std::to_string(c.quantity) + " ");
    EXPECT_EQ(at(line, 58, 5), "CHILD");
    EXPECT_EQ(at(line, 69, std::string(c.shown).size()), c.shown);
    EXPECT_EQ(line.substr(line.size() - 3), "1\r\n");
    // The first CR LF is also the last, so no field was pushed to a second line.
    EXPECT_EQ(line.find("\r\n"), line.size() - 2) << "one physical line";
  }
}

// Time and blanks take 11 characters, the title 30, the gap 3 and the showtime 5, so the text ends
// in column 49. The number's column 43 is already passed, so the line is ended and the number goes
// to column 43 of the next one.
TEST(JournalLine, LongTitleEndsTheLineEarly) {
  // 30 characters of title and a showtime reach past column 42.
  const std::string line =
      formatTicketLine("12:00:00", "THE EXTRAORDINARILY LONG TITLE", "12:30", 7.0f, "ADULT", 6.5f);
  const auto first = line.find("\r\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(line.substr(0, first), "12:00:00   THE EXTRAORDINARILY LONG TITLE   12:30");
  const std::string second = line.substr(first + 2);
  EXPECT_EQ(at(second, 1, 42), std::string(42, ' '));
  EXPECT_EQ(at(second, 43, 9), "********7");
  EXPECT_EQ(at(second, 69, 6), "$ 6.50");
  EXPECT_EQ(second.size(), 79u + 2);

  // A category name of 12 characters pushes the price to column 69 of a new line.
  const std::string wide = formatTicketLine("12:00:00", "X", "1:00", 7.0f, "SENIOR CITIZ", 4.75f);
  const auto nl = wide.find("\r\n");
  // Index 57 is column 58. Twelve characters from there occupy column 69 too, where the price
  // should start, so the price wraps.
  EXPECT_EQ(wide.substr(57, nl - 57), "SENIOR CITIZ");
  EXPECT_EQ(at(wide.substr(nl + 2), 69, 6), "$ 4.75");
}

using JournalFile = test::DataDir;

TEST_F(JournalFile, PointerAndAppendCreateTheJournal) {
  put("data/LOG.DAT", "\"data\\JOURNAL\\12242026.JNL\"\r\n\"12-24-2026\"\r\n");
  JournalPointer p;
  ASSERT_TRUE(readJournalPointer(p).isOk());
  EXPECT_EQ(p.journalName, "data\\JOURNAL\\12242026.JNL");
  EXPECT_EQ(p.salesDate, "12-24-2026");

  // The directory is lower case while the journal name says JOURNAL, so opening must match
  // directories without regard to case too.
  std::filesystem::create_directory("data/journal");
  Result<Journal> j = Journal::open(p.journalName);
  ASSERT_TRUE(j.isOk());
  ASSERT_TRUE(j->append("one\r\n").isOk());
  ASSERT_TRUE(j->close().isOk());
  // Opening the journal again has to continue after the first entry. If it truncated the file,
  // only "two" would be left.
  j = Journal::open(p.journalName);
  ASSERT_TRUE(j.isOk());
  ASSERT_TRUE(j->append("two\r\n").isOk());
  ASSERT_TRUE(j->close().isOk());
  EXPECT_EQ(get("data/journal/12242026.JNL"), "one\r\ntwo\r\n");
}

// Items are stored as they are read, so the new name stands beside the old date after the error. A
// caller must check the code before using the pair.
TEST_F(JournalFile, ShortPointerFileKeepsWhatWasNotRead) {
  put("data/LOG.DAT", "\"data\\J.JNL\"\r\n");
  JournalPointer p{"old", "01-01-2026"};
  EXPECT_EQ(readJournalPointer(p).code(), ErrorCode::ReadPastEnd);
  EXPECT_EQ(p.journalName, "data\\J.JNL");
  EXPECT_EQ(p.salesDate, "01-01-2026");
  std::filesystem::remove("data/LOG.DAT");
  EXPECT_EQ(readJournalPointer(p).code(), ErrorCode::FileNotFound);
}

// The order of the checks decides which fault is named: data\.\TICKNUM.DAT is refused for its dot
// part before its file name is considered. A trailing dot does not disguise a data file, and an
// extension does not disguise a device. The extension alone does not settle it for .TXT, where
// journal.txt is taken and DESC_1.TXT is not.
TEST(JournalName, OnlyAJournalInsideTheSiteIsTaken) {
  struct Case {
    const char* name;
    const char* fault;  // empty: taken
  } cases[] = {
      {"data\\JOURNAL\\20261225.JNL", ""},
      {"data\\journal.txt", ""},
      {"DAY.JNL", ""},
      {"data/JOURNAL/20261225.J01", ""},
      {"..\\..\\escape.JNL", "leaves the site"},
      {"data\\..\\..\\escape.JNL", "leaves the site"},
      {"data\\.\\TICKNUM.DAT", "leaves the site"},
      {"\\escape.JNL", "is not inside the site"},
      {"/tmp/escape.JNL", "is not inside the site"},
      {"C:\\JOURNAL.JNL", "has a drive or device"},
      {"C:escape.JNL", "has a drive or device"},
      {"data\\TICKNUM.DAT", "is one of the data files"},
      {"DATA\\seat1.dat", "is one of the data files"},
      {"data\\QVS.CFG", "is one of the data files"},
      {"data\\FEATURE1.FLM", "is one of the data files"},
      {"data\\DESC_1.TXT", "is one of the data files"},
      {"data\\TICKNUM.DAT.", "is one of the data files"},
      {"PRN", "is a device"},
      {"data\\NUL", "is a device"},
      {"data\\COM1.JNL", "is a device"},
      {"LPT2", "is a device"},
      {"", "names no journal"},
      {"data\\\\journal.txt", "is not a file name"},
      {"data\\*.JNL", "is not a file name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(journalNameFault(c.name), c.fault) << c.name;
  }
}

// A refused name leaves the pointer empty and goes to the optional second argument, so that the
// caller can show it. journalPointerFault then builds the message from the pointer file's name,
// the refused name and the text of journalNameFault.
TEST_F(JournalFile, ARefusedJournalNameIsNotTaken) {
  put("data/LOG.DAT", "\"..\\..\\escape.JNL\"\r\n\"12-24-2026\"\r\n");
  JournalPointer p;
  std::string refused;
  EXPECT_EQ(readJournalPointer(p, &refused).code(), ErrorCode::BadFileName);
  EXPECT_EQ(p.journalName, "");
  EXPECT_EQ(refused, "..\\..\\escape.JNL");
  EXPECT_EQ(journalPointerFault(refused),
            "data\\log.dat: journal \"..\\..\\escape.JNL\" leaves the site");
}

}  // namespace
}  // namespace box
