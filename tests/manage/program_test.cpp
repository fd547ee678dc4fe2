// The week's program: the checks of typed and imported values, and the files the editor
// writes, read back by the terminal's own readers.
#include "manage/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "datafiles/counters.h"
#include "datafiles/recordfile.h"
#include "platform/syscalls.h"
#include "support/temp_site.h"

namespace box {
namespace {

using test::TempSite;

// Tests the checks on show times, titles, ratings and the order of showings, then saves feature
// slots and compares the files byte for byte and through the functions that read them. The plain
// tests work on values alone; the ProgramFiles tests each start with a new data directory. A save
// takes the slot as it was and as it should become, writes the differences, and reports the names
// of the files it wrote, which is how the tests see what was left alone. The checks return an
// empty string to accept a value and a reason to refuse it.
TEST(ShowTimeCheck, TheTerminalsForm) {
  struct Case {
    const char* time;
    bool good;
  };
  // Hour 1 to 12 with no leading zero, a colon, two-digit minutes up to 59, and nothing before or
  // after. An empty time is refused here, although in a schedule it marks a showing not in use.
  for (const Case& c :
       {Case{"7:05", true}, Case{"12:30", true}, Case{"1:00", true}, Case{"10:45", true},
        Case{"12:59", true}, Case{"07:05", false}, Case{"13:00", false}, Case{"0:30", false},
        Case{"7:5", false}, Case{"7:60", false}, Case{"705", false}, Case{"7.05", false},
        Case{"7:05p", false}, Case{" 7:05", false}, Case{"", false}, Case{"12:300", false},
        Case{"a:bc", false}}) {
    EXPECT_EQ(checkShowTime(c.time).empty(), c.good) << c.time;
  }
  // A refused time names the form wanted, with the time meant where it can be told.
  struct Told {
    const char* time;
    const char* says;
  };
  // The time suggested is worked out from the one typed: 18:00 gives 18 - 12 = 6:00, and 0:30
  // gives 12:30. For 13:75 the minutes make no time, so the message describes the form instead.
  for (const Told& t :
       {Told{"13:75",
             "\"13:75\" is not a time: hour 1-12, a colon, two-digit minutes, such as "
             "7:05 or 12:30"},
        Told{"18:00",
             "\"18:00\" is not a time: the 12-hour clock without AM or PM, as the "
             "tickets print it: 6:00"},
        Told{"0:30", "the 12-hour clock without AM or PM, as the tickets print it: 12:30"},
        Told{"6:00 PM",
             "\"6:00 PM\" is not a time: no AM or PM, the time alone as the tickets "
             "print it: 6:00"},
        Told{"9:15am", "no AM or PM, the time alone as the tickets print it: 9:15"},
        Told{"07:30", "\"07:30\" is not a time: no leading zero, as the tickets print it: 7:30"}})
    EXPECT_NE(checkShowTime(t.time).find(t.says), std::string::npos)
        << t.time << ": " << checkShowTime(t.time);
  // A time already on sale in the file stays acceptable.
  EXPECT_EQ(checkShowTime("07:30", "07:30"), "");
  // The second argument is the time already stored, and it excuses the very same text alone: a
  // stored 7:30 does not let 07:30 through.
  EXPECT_NE(checkShowTime("07:30", "7:30"), "");
}

TEST(TitleCheck, LengthQuotesAndControls) {
  EXPECT_EQ(checkTitle("THE LONG VOYAGE HOME"), "");  // 20 characters
  // This title has 21 characters, one over the limit.
  EXPECT_EQ(checkTitle("DUST, DAWN AND DAYBRE"),
            "\"DUST, DAWN AND DAYBRE\" is longer than 20 characters");
  // At 26 characters it is too long, but it passes because it equals the stored title given as the
  // second argument.
  EXPECT_EQ(checkTitle("MIDNIGHT AT THE LIGHTHOUSE", "MIDNIGHT AT THE LIGHTHOUSE"), "");
  // Items are stored between double quotes, so a quote inside a title would end the item early.
  EXPECT_NE(checkTitle("SAY \"HI\""), "");
  // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  EXPECT_NE(checkTitle(std::string("A\x0D"
                                   "B")),
            "");
  EXPECT_NE(checkTitle(std::string("A\x1A"
                                   "B")),
            "");
  // These bytes are above 127 and negative where char is signed, so a test for control characters
  // must not catch them.
  EXPECT_EQ(checkTitle("CAF\x82 M\x9A"
                       "NCHEN"),
            "");                  // code page 437 letters
  EXPECT_EQ(checkTitle(""), "");  // an empty slot
}

TEST(RatingCheck, NamesOfTheTable) {
  RatingTable t;
  t.names = {"G", "PG", "PG-13", "R", "", "NR"};
  struct Case {
    const char* rating;
    const char* stored;
    bool good;
  };
  // Case and trailing blanks make no difference, and an empty rating is accepted. X is not in the
  // table, so it passes just where it is the stored rating already.
  for (const Case& c :
       {Case{"PG-13", "", true}, Case{"r", "", true}, Case{"R  ", "", true}, Case{"", "", true},
        Case{"NC-17", "", false}, Case{"X", "X", true}, Case{"X", "R", false}}) {
    EXPECT_EQ(checkRating(c.rating, t, c.stored).empty(), c.good) << c.rating;
  }
  // The empty fifth name is left out of the list; the others keep the order of the table.
  EXPECT_EQ(checkRating("XX", t), "\"XX\" is not one of G, PG, PG-13, R, NR");
}

// Fills the showings from the first one up; the rest keep an empty time and so are not in use. The
// list must not be longer than a Schedule.
Schedule scheduleOf(std::initializer_list<const char*> times) {
  Schedule s{};
  std::size_t i = 0;
  for (const char* t : times) s[i++].showTime = t;
  return s;
}

TEST(PackedShowings, FromShowingOneUp) {
  int gap = 0;
  EXPECT_EQ(checkPacked(scheduleOf({"1:00", "3:00", "5:00"}), gap), "");
  EXPECT_EQ(checkPacked(scheduleOf({}), gap), "");
  // The gap is the number of the first showing left out, counted from 1: with times in 1 and 3 it
  // is 2.
  EXPECT_EQ(checkPacked(scheduleOf({"1:00", "", "5:00"}), gap),
            "showing 3 has a time but showing 2 has none: showings in use go from showing 1 up");
  EXPECT_EQ(gap, 2);
  EXPECT_NE(checkPacked(scheduleOf({"     ", "3:00"}), gap), "");  // five blanks: not in use
  EXPECT_EQ(gap, 1);
}

TEST(SameSchedule, ShowingsNotInUseHoldNothing) {
  Schedule a = scheduleOf({"1:00", "3:00"});
  Schedule b = a;
  b[4].seatCapacity = 99;  // leftovers of a showing not in use
  b[5].showTime = "     ";
  EXPECT_TRUE(sameSchedule(a, b));
  // Y and y both mean on sale, so the two schedules are still the same; the N below is a real
  // difference.
  b[1].categoryOnSale[0] = 'y';
  a[1].categoryOnSale[0] = 'Y';
  EXPECT_TRUE(sameSchedule(a, b));
  b[1].categoryOnSale[0] = 'N';
  EXPECT_FALSE(sameSchedule(a, b));
  // Copying again removes the earlier difference, so the auditorium is the only thing that
  // differs.
  b = a;
  b[0].auditorium = 3;
  EXPECT_FALSE(sameSchedule(a, b));
}

// GoogleTest builds a new fixture for each test, so each has its own site and files do not carry
// over. If the site cannot be made, the ASSERT in SetUp keeps the test body from running.
class ProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    std::filesystem::create_directories("data");
  }
  TempSite site_{"box-manage"};
};

TEST_F(ProgramFiles, FileLayoutsTheTerminalsRead) {
  FeatureSlot before, after;
  after.info = {"NEW, FILM", "", "PG"};
  after.schedule[0] = {"7:05", 150, {'Y', 'N', 'Y', 'N', 'N', 'N'}, 4};
  after.schedule[1] = {"9:30", 120, {'Y', 'Y', 'Y', 'Y', 'Y', 'Y'}, 12};
  after.locked = true;
  std::vector<std::string> written;
  ASSERT_TRUE(saveFeatureSlot(4, before, after, written));
  // The order is checked too: schedule, ticket numbers, feature, lockouts. The names are reported
  // with backslashes, while the tests open the files with forward slashes.
  EXPECT_EQ(written, (std::vector<std::string>{"data\\TIMES4.DAT", "data\\TICKNUM.DAT",
                                               "data\\FEATURE4.FLM", "data\\LOCKOUT.DAT"}));
  // One quoted item to a line, ended by CR LF; the comma stays inside the quotes, and the empty
  // second item still takes a line.
  EXPECT_EQ(TempSite::get("data/FEATURE4.FLM"), "\"NEW, FILM\"\r\n\"\"\r\n\"PG\"\r\n");
  const std::string unused = "\"\",0,\"N\",\"N\",\"N\",\"N\",\"N\",\"N\",0\r\n";
  // The file has seven lines whatever is in use, here two showings and five unused ones. Numbers
  // are written without quotes.
  EXPECT_EQ(TempSite::get("data/TIMES4.DAT"),
            "\"7:05\",150,\"Y\",\"N\",\"Y\",\"N\",\"N\",\"N\",4\r\n"
            "\"9:30\",120,\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",12\r\n" +
                unused + unused + unused + unused + unused);
  std::string lockout;
  // The lockout file did not exist before, yet it gets a line for each of the twelve features,
  // with Y on the fourth.
  for (int n = 1; n <= 12; ++n) lockout += n == 4 ? "\"Y\"\r\n" : "\"N\"\r\n";
  EXPECT_EQ(TempSite::get("data/LOCKOUT.DAT"), lockout);

  // The terminal's readers.
  FeatureInfo info;
  std::int16_t showing = 0;
  ASSERT_TRUE(loadFeature(4, info, showing));
  EXPECT_EQ(info.title, "NEW, FILM");
  EXPECT_EQ(info.rating, "PG");
  Schedule s{};
  ASSERT_TRUE(loadSchedule(4, s));
  EXPECT_EQ(s[0].showTime, "7:05");
  EXPECT_EQ(s[0].seatCapacity, 150);
  EXPECT_TRUE(categoryAvailable(s[0].categoryOnSale[2]));
  EXPECT_FALSE(categoryAvailable(s[0].categoryOnSale[1]));
  EXPECT_EQ(s[1].auditorium, 12);
  EXPECT_FALSE(showingInUse(s[2].showTime));
  std::array<bool, kFeatureCount> locks{};
  ASSERT_TRUE(readLockouts(locks));
  // The array counts from 0, so locks[3] is feature 4.
  EXPECT_TRUE(locks[3]);
  EXPECT_FALSE(locks[2]);
}

TEST_F(ProgramFiles, OnlyWhatChangedIsWrittenAndOtherLocksStay) {
  TempSite::put("data/LOCKOUT.DAT", "\"N\"\r\n\"y\"\r\n");  // feature 2 locked, in its own spelling
  TempSite::put("data/FEATURE3.FLM", "\"OLD\"\r\n\"KEEP\"\r\n\"G\"\r\n");
  FeatureSlot before;
  // The slot is read first because the save compares before with after, not with the file, to
  // decide what to write.
  ASSERT_TRUE(readFeatureSlot(3, before));
  FeatureSlot after = before;
  std::vector<std::string> written;
  ASSERT_TRUE(saveFeatureSlot(3, before, after, written));
  EXPECT_TRUE(written.empty());

  after.locked = true;
  ASSERT_TRUE(saveFeatureSlot(3, before, after, written));
  EXPECT_EQ(written, std::vector<std::string>{"data\\LOCKOUT.DAT"});
  std::array<bool, kFeatureCount> locks{};
  ASSERT_TRUE(readLockouts(locks));
  // Feature 2 is still locked after the rewrite, though its line held a small y.
  EXPECT_TRUE(locks[1]);
  EXPECT_TRUE(locks[2]);
  EXPECT_EQ(TempSite::get("data/FEATURE3.FLM"), "\"OLD\"\r\n\"KEEP\"\r\n\"G\"\r\n");

  // A new title keeps the item the editor does not show.
  written.clear();
  after.info.title = "NEW";
  ASSERT_TRUE(saveFeatureSlot(3, before, after, written));
  EXPECT_EQ(TempSite::get("data/FEATURE3.FLM"), "\"NEW\"\r\n\"KEEP\"\r\n\"G\"\r\n");
}

TEST_F(ProgramFiles, ACurrentShowingThatGoesOutOfUseGoesBackToShowingOne) {
  FeatureSlot before;
  before.info.title = "COMET RUN";
  for (int s = 0; s < 4; ++s) before.schedule[static_cast<std::size_t>(s)].showTime = "1:00";
  FeatureSlot after = before;
  // Showings 3 and 4 go out of use, which leaves 1 and 2.
  after.schedule[2].showTime = "";
  after.schedule[3].showTime = "";
  struct Case {
    std::int16_t current;  // record 7 of showtime.dat: feature 4
    std::int16_t then;
    bool written;
  };
  // A current showing of 2 is still in use and stays; 3 and 4 are not, so they go back to 1. A 0
  // is left as it is, and then the file is not reported as written.
  for (const Case& c : {Case{2, 2, false}, Case{3, 1, true}, Case{4, 1, true}, Case{0, 0, false}}) {
    ASSERT_TRUE(writeInt16Record(kShowtimeFile, currentShowingRecord(4), c.current, true));
    // Feature 5 also stands at showing 3, to show that the save resets the record of its own
    // feature and no other.
    ASSERT_TRUE(writeInt16Record(kShowtimeFile, currentShowingRecord(5), 3, true));
    std::vector<std::string> written;
    ASSERT_TRUE(saveFeatureSlot(4, before, after, written));
    std::int16_t now = -1;
    ASSERT_TRUE(readInt16Record(kShowtimeFile, currentShowingRecord(4), now, true));
    EXPECT_EQ(now, c.then) << c.current;
    EXPECT_EQ(
        std::find(written.begin(), written.end(), std::string(kShowtimeFile)) != written.end(),
        c.written)
        << c.current;
    ASSERT_TRUE(readInt16Record(kShowtimeFile, currentShowingRecord(5), now, true));
    EXPECT_EQ(now, 3);  // other features keep theirs
  }
}

TEST_F(ProgramFiles, AFeaturePutOnSaleHasItsTicketNumbersSeeded) {
  // Opens the file anew on each call, so it reads what the last save left. A record that cannot be
  // read gives -1, which matches none of the expected numbers.
  const auto number = [](int feature, int category) {
    float v = -1;
    RecordFile f = std::move(RecordFile::open(kTicketNumberFile).value());
    v = f.readSingle(ticketNumberRecord(feature, category)).valueOr(-1.0f);
    return v;
  };
  // Feature 6 sold two tickets of category 1 under an earlier title; feature 7 never sold.
  {
    // The block ends the life of this RecordFile before saveFeatureSlot works on the same file.
    RecordFile f = std::move(RecordFile::open(kTicketNumberFile).value());
    ASSERT_TRUE(f.writeSingle(ticketNumberRecord(6, 1), 2.0f));
  }
  FeatureSlot empty, film;
  film.info.title = "COMET RUN";
  film.schedule[0] = {"7:05", 150, {'Y', 'Y', 'N', 'N', 'N', 'N'}, 4};
  std::vector<std::string> written;
  ASSERT_TRUE(saveFeatureSlot(7, empty, film, written));
  for (int c = 1; c <= kCategoryCount; ++c) EXPECT_EQ(number(7, c), 1000.0f) << c;
  for (int c = 1; c <= kCategoryCount; ++c) EXPECT_EQ(number(8, c), 0.0f) << "others stay";

  // A new film in a slot that sold: the numbers in use never move back; the unused ones
  // are seeded.
  FeatureSlot old = film;
  old.info.title = "STAR WAGON";
  // Only the title differs between the two slots, and that is enough to seed. Category 1 keeps its
  // 2, although that is below 1000, while category 2 was at 0 and becomes 1000.
  ASSERT_TRUE(saveFeatureSlot(6, old, film, written));
  EXPECT_EQ(number(6, 1), 2.0f);
  EXPECT_EQ(number(6, 2), 1000.0f);

  // A sale moves them on; saving the same feature again changes nothing.
  {
    Result<TicketReservation> held = reserveTicketNumbers(7);
    ASSERT_TRUE(held);
    // Index 0 is category 1, the record read back as 1003 after the next save.
    held->numbers[0] = 1003.0f;
    ASSERT_TRUE(commitTicketNumbers(*held));
  }
  FeatureSlot retimed = film;
  retimed.schedule[0].showTime = "8:15";
  written.clear();
  ASSERT_TRUE(saveFeatureSlot(7, film, retimed, written));
  // Same title, new time: the schedule is the one file written, and the ticket numbers are not
  // seeded again.
  EXPECT_EQ(written, std::vector<std::string>{"data\\TIMES7.DAT"});
  EXPECT_EQ(number(7, 1), 1003.0f);
}

TEST_F(ProgramFiles, RatingTableLayout) {
  RatingTable t;
  t.names = {"G", "PG", "PG-13", "R", "NC-17", "NR"};
  t.carried = {"A", "B", "C", "D", "E", "F"};
  t.restricted = {"N", "N", "N", "Y", "Y", "N"};
  ASSERT_TRUE(writeRatings(t));
  // The table is stored by column, not by rating: six names, then the six carried values, then the
  // six restricted flags, one to a line.
  EXPECT_EQ(TempSite::get("data/RATINGS.DAT"),
            "\"G\"\r\n\"PG\"\r\n\"PG-13\"\r\n\"R\"\r\n\"NC-"
            "17\"\r\n\"NR\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\"\r\n\"E\"\r\n"
            "\"F\"\r\n\"N\"\r\n\"N\"\r\n\"N\"\r\n\"Y\"\r\n\"Y\"\r\n\"N\"\r\n");
  RatingTable back;
  ASSERT_TRUE(readRatings(back));
  std::string flag;
  // The small r matches R, the fourth name, so the flag comes from the fourth restricted value, Y.
  applyRestrictedFlag(back, "r", flag);
  EXPECT_TRUE(isRestricted(flag));
}

// While a day is open the earlier time goes beside the journal before the schedule changes;
// when it cannot be kept, the schedule stays as it was.
TEST_F(ProgramFiles, AShowTimeChangedWhileTheDayIsOpenIsNotedFirst) {
  TempSite::put("data/LOG.DAT", "\"data\\JOURNAL\\20261224.JNL\"\r\n\"12-24-2026\"\r\n");
  std::filesystem::create_directories("data/JOURNAL");
  FeatureSlot before;
  before.info.title = "COMET RUN";
  before.schedule[0] = {"7:30", 100, {'Y', 'N', 'N', 'N', 'N', 'N'}, 1};
  std::vector<std::string> written;
  ASSERT_TRUE(saveFeatureSlot(4, FeatureSlot{}, before, written));
  const std::string schedule = TempSite::get("data/TIMES4.DAT");
  // The showing had no time before, so there was no earlier time to note.
  EXPECT_FALSE(std::filesystem::exists("data/JOURNAL/20261224.TIM"));  // a new showing

  FeatureSlot after = before;
  after.schedule[0].showTime = "7:40";
  {
    FaultInjector faults;
    // One write fails for lack of space. The note comes before the schedule, so the save stops
    // with DiskFull, reports no file, and leaves TIMES4.DAT as it was.
    faults.failOnce(Sys::Pwrite, 1, ENOSPC);
    written.clear();
    EXPECT_EQ(saveFeatureSlot(4, before, after, written), ErrorCode::DiskFull);
  }
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(TempSite::get("data/TIMES4.DAT"), schedule);

  written.clear();
  ASSERT_TRUE(saveFeatureSlot(4, before, after, written));
  // The note shares the journal's name, with the ending TIM, and comes first in the list.
  EXPECT_EQ(written, (std::vector<std::string>{"data\\JOURNAL\\20261224.TIM", "data\\TIMES4.DAT"}));
  // Feature 4, showing 1, the earlier time, then the new one.
  EXPECT_EQ(TempSite::get("data/JOURNAL/20261224.TIM"), "4,1,\"7:30\",\"7:40\"\r\n");
}

TEST_F(ProgramFiles, TicketsSoldAndClearingCounters) {
  int sold = -1;
  ASSERT_TRUE(readTicketsSold(5, sold));
  // It started at -1, so the 0 was set by the call: a feature with no counter file has sold
  // nothing, and that is not an error.
  EXPECT_EQ(sold, 0);
  EXPECT_FALSE(std::filesystem::exists("data/SEAT5.DAT"));  // reading creates nothing
  Result<int> none = clearSalesCounters(5);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0);
  EXPECT_FALSE(std::filesystem::exists("data/SEAT5.DAT"));

  ASSERT_TRUE(bookSale(5, 1, {2, 1, 0, 0, 0, 0}));
  ASSERT_TRUE(bookSale(5, 3, {0, 0, 4, 0, 0, 0}));
  ASSERT_TRUE(readTicketsSold(5, sold));
  // The two sales add up to (2 + 1) + 4 = 7, over all showings and categories.
  EXPECT_EQ(sold, 7);
  Result<int> held = clearSalesCounters(5);
  ASSERT_TRUE(held);
  // Clearing returns how many tickets the counters held before they were set to zero.
  EXPECT_EQ(*held, 7);
  SeatCounts seats{};
  ASSERT_TRUE(readSeats(5, seats));
  EXPECT_EQ(seats, SeatCounts{});
  RecordFile hours = std::move(RecordFile::open(attendanceFileName(5)).value());
  // The records match the showing and category of the sales above: 1 and 1, 1 and 2, 3 and 3. An
  // unreadable record gives -1 and fails, so the zeros must really be in the file.
  for (int r : {11, 12, 33}) EXPECT_EQ(hours.readInt16(r).valueOr(-1), 0) << r;
}

}  // namespace
}  // namespace box
