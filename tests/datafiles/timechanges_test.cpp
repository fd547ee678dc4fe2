// Show time changes of the open day: the file beside the journal, its lines, and which showing
// an earlier time belongs to.
#include "datafiles/timechanges.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "data_dir.h"
#include "platform/syscalls.h"

namespace box {
namespace {

using test::DataDir;

TEST(ShowTimeChangesFile, NamedAfterItsJournal) {
  struct Case {
    const char* journal;
    const char* changes;
  };
  for (const Case& c : {
           Case{"data\\JOURNAL\\20261222.JNL", "data\\JOURNAL\\20261222.TIM"},
           Case{"data\\JOURNAL\\20261222.J01", "data\\JOURNAL\\20261222.T01"},
           Case{"data\\JOURNAL\\20261222.j12", "data\\JOURNAL\\20261222.T12"},
           Case{"data\\journal.jnl", "data\\journal.TIM"}, Case{"data\\DAY.LOG", "data\\DAY.TIM"},
           Case{"SALES", "SALES.TIM"}, Case{"old.d\\SALES", "old.d\\SALES.TIM"},
           Case{"data\\JOURNAL\\DAY.TIM", ""},  // the journal itself: none is kept
       }) {
    EXPECT_EQ(showTimeChangesFileName(c.journal), c.changes) << c.journal;
  }
}

TEST(ShowTimeChangesFile, LinesAndTheShowingAnEarlierTimeBelongsTo) {
  const std::string text =
      showTimeChangeLine({1, 1, "7:30", "7:40"}) + showTimeChangeLine({1, 2, "9:00", "9:30"}) +
      showTimeChangeLine({1, 1, "7:40", "7:50"}) + showTimeChangeLine({2, 1, "7:30", "8:00"}) +
      showTimeChangeLine({1, 3, "6:00", "7:30"});
  EXPECT_EQ(text.substr(0, 19), "1,1,\"7:30\",\"7:40\"\r\n");
  const ShowTimeChanges changes = parseShowTimeChanges(text);
  ASSERT_EQ(changes.changes.size(), 5u);
  struct Case {
    int feature;
    const char* time;
    int showing;
  };
  for (const Case& c : {
           Case{1, "7:40", 1},  // an earlier time that was itself changed again
           Case{1, "7:50", 1}, Case{1, "9:00", 2}, Case{1, "6:00", 3},
           Case{1, "7:30", 3},  // showings 1 and 3 had it: showing 3 had it last
           Case{2, "7:30", 1},  // each feature its own
           Case{2, "9:00", 0}, Case{1, "8:15", 0},  // never a time of the feature
       }) {
    EXPECT_EQ(changes.showingOf(c.feature, c.time), c.showing) << c.feature << " " << c.time;
  }
}

TEST(ShowTimeChangesFile, LinesThatAreNoChangeArePassedOver) {
  const ShowTimeChanges changes = parseShowTimeChanges(
      "13,1,\"7:30\",\"7:40\"\r\n"   // no feature 13
      "1,8,\"7:30\",\"7:40\"\r\n"    // no showing 8
      "1,1,\"\",\"7:40\"\r\n"        // no earlier time
      "1,1,\"7:30\"\r\n"             // cut short
      "1,1,\"7:30\",\"7:40\",9\r\n"  // an item too many
      "garbage\r\n"
      "2,3, \"1:15 \" ,\"2:15\"\n"  // LF alone; blanks around the time
      "4,4,\"4:00\",\"4:30\"\x1A"   // a Ctrl-Z ends the text
      "5,5,\"5:00\",\"5:30\"\r\n");
  ASSERT_EQ(changes.changes.size(), 2u);
  EXPECT_EQ(changes.changes[0].feature, 2);
  EXPECT_EQ(changes.changes[0].showing, 3);
  EXPECT_EQ(changes.changes[0].earlier, "1:15");
  EXPECT_EQ(changes.changes[0].later, "2:15");
  EXPECT_EQ(changes.changes[1].feature, 4);
}

class NotedChanges : public DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    put("data/TIMES3.DAT",
        "\"1:00\",100,\"Y\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n"
        "\"4:15\",100,\"Y\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n"
        "\"7:30\",100,\"Y\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n");
    ASSERT_EQ(loadSchedule(3, next_), ErrorCode::ReadPastEnd);
  }
  Schedule next_{};
};

TEST_F(NotedChanges, OnlyTimesOfShowingsInUseThatChangeWhileADayIsOpen) {
  next_[0].showTime = "1:10";
  next_[0].seatCapacity = 50;  // other values are no change of time
  next_[1].showTime = "";      // out of use: its tickets keep their time
  next_[3].showTime = "9:45";  // new: it had none
  // No sales day: nothing to note.
  Result<std::string> noted = noteShowTimeChanges(3, next_);
  ASSERT_TRUE(noted);
  EXPECT_EQ(*noted, "");

  put("data/LOG.DAT", "\"data\\JOURNAL\\20261224.J01\"\r\n\"12-24-2026\"\r\n");
  std::filesystem::create_directory("data/JOURNAL");
  noted = noteShowTimeChanges(3, next_);
  ASSERT_TRUE(noted);
  EXPECT_EQ(*noted, "data\\JOURNAL\\20261224.T01");
  EXPECT_EQ(get("data/JOURNAL/20261224.T01"), "3,1,\"1:00\",\"1:10\"\r\n");

  // The schedule file is what counts: after it is written the next change follows on.
  ASSERT_TRUE(writeSchedule(3, next_));
  next_[0].showTime = "1:20";
  next_[2].showTime = "7:40";
  noted = noteShowTimeChanges(3, next_);
  ASSERT_TRUE(noted);
  EXPECT_EQ(get("data/JOURNAL/20261224.T01"),
            "3,1,\"1:00\",\"1:10\"\r\n3,1,\"1:10\",\"1:20\"\r\n3,3,\"7:30\",\"7:40\"\r\n");
  Result<ShowTimeChanges> back = readShowTimeChanges("data\\JOURNAL\\20261224.J01");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->changes.size(), 3u);
  EXPECT_EQ(back->showingOf(3, "1:00"), 1);

  ASSERT_TRUE(writeSchedule(3, next_));
  noted = noteShowTimeChanges(3, next_);
  ASSERT_TRUE(noted);
  EXPECT_EQ(*noted, "");
}

TEST_F(NotedChanges, AFullDiskLeavesNoFileAndNoPieceOfALine) {
  put("data/LOG.DAT", "\"data\\DAY.JNL\"\r\n\"12-24-2026\"\r\n");
  next_[0].showTime = "1:10";
  {
    FaultInjector faults;
    faults.failOnce(Sys::Pwrite, 1, ENOSPC);
    Result<std::string> noted = noteShowTimeChanges(3, next_);
    EXPECT_EQ(noted.code(), ErrorCode::DiskFull);
  }
  EXPECT_FALSE(std::filesystem::exists("data/DAY.TIM"));

  put("data/DAY.TIM", "3,2,\"4:00\",\"4:15\"\r\n");
  {
    FaultInjector faults;
    faults.failOnce(Sys::Pwrite, 1, ENOSPC);
    EXPECT_FALSE(noteShowTimeChanges(3, next_));
  }
  EXPECT_EQ(get("data/DAY.TIM"), "3,2,\"4:00\",\"4:15\"\r\n");
  // Missing, it holds no change.
  std::filesystem::remove("data/DAY.TIM");
  Result<ShowTimeChanges> none = readShowTimeChanges("data\\DAY.JNL");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->changes.empty());
}

}  // namespace
}  // namespace box
