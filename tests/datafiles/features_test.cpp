/*
 * Checks how a theatre site's data files are read and written: features, ratings, lockouts,
 * schedules, last feature, configuration, printer and pole. A test seeds exact bytes with put,
 * calls a reader, then compares the returned code and the output arguments. Both matter because
 * several readers report an error and still deliver what they got before or after it. Output
 * variables are often preset to odd values so that "left alone", "cleared" and "defaulted" can be
 * told apart. Features and Config are the same fixture under two names, used to group the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "data_dir.h"
#include "datafiles/config.h"
#include "datafiles/demosite.h"
#include "datafiles/feature.h"
#include "datafiles/schedule.h"

namespace box {
namespace {

using Features = test::DataDir;

// loadFeature combines two sources, the feature's own file and its record in showtime.dat.
// Two-digit features drop the E of FEATURE to stay within eight characters, hence FEATUR10 here
// and FEATURE9 below.
TEST_F(Features, LoadFeatureReadsTitleRatingAndShowing) {
  put("data/FEATUR10.FLM", "\"DUST, DAWN AND DAYBREAK\",\"HIGH PLAINS\",\"PG-13\"\r\n");
  FeatureInfo info;
  std::int16_t showing = 0;
  ASSERT_TRUE(loadFeature(10, info, showing).isOk());
  EXPECT_EQ(info.title, "DUST, DAWN AND DAYBREAK");
  EXPECT_EQ(info.rating, "PG-13");
  EXPECT_EQ(showing, 1) << "a showtime.dat that does not exist yields showing 1";
  EXPECT_TRUE(std::filesystem::exists("data/SHOWTIME.DAT"));

  // An unquoted comma shifts the rating to the item after it.
  put("data/FEATURE9.FLM", "DUST, DAWN,HIGH PLAINS,PG-13\r\n");
  // The items are now DUST, DAWN, HIGH PLAINS and PG-13. The rating is taken as the third item by
  // position, so it becomes HIGH PLAINS and the fourth item is not looked at.
  ASSERT_TRUE(readFeatureFile(9, info).isOk());
  EXPECT_EQ(info.title, "DUST");
  EXPECT_EQ(info.rating, "HIGH PLAINS");
}

// The showing is stored first, so a missing feature file is the one thing that can fail.
// loadFeature has to return that error and still fill in showing 3, which means it may not stop at
// the first failure.
TEST_F(Features, MissingFeatureFileLeavesTheTitleButStillReadsTheShowing) {
  ASSERT_TRUE(writeShowingForAdvance(4, 3).isOk());
  FeatureInfo info{"", "", ""};
  std::int16_t showing = 0;
  EXPECT_EQ(loadFeature(4, info, showing).code(), ErrorCode::FileNotFound);
  EXPECT_EQ(info.title, "");
  EXPECT_EQ(showing, 3);
  ASSERT_TRUE(readShowingForAdvance(4, showing).isOk());
  EXPECT_EQ(showing, 3);
  // SHOWTIME.DAT exists by now but nothing was stored for feature 5, so the default of 1 applies
  // to an unwritten record as well as to an absent file.
  ASSERT_TRUE(readCurrentShowing(5, showing).isOk());
  EXPECT_EQ(showing, 1);
}

// RATINGS.DAT holds three runs of six items. A name in the first run pairs with the flag at the
// same place in the third: R is third, so its flag is the third of N, N, Y, y, N, y, which is Y. X
// stands fifth (N) and sixth (y), and y is kept.
TEST_F(Features, RestrictedFlagFollowsTheRatingTable) {
  put("data/RATINGS.DAT",
      "\"G\"\r\n\"PG\"\r\n\"R\"\r\n\"r\"\r\n\"X\"\r\n\"X\"\r\n"
      "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n\"f\"\r\n"
      "\"N\"\r\n\"N\"\r\n\"Y\"\r\n\"y\"\r\n\"N\"\r\n\"y\"\r\n");
  RatingTable table;
  ASSERT_TRUE(readRatings(table).isOk());
  const struct {
    const char* rating;
    const char* flag;
  } cases[] = {
      {"r", "Y"},        // the feature's rating is upper-cased; the name "r" never matches
      {"R  ", "Y"},      // and right-trimmed
      {"X", "y"},        // duplicate names: the last one wins
      {"PG-13", "old"},  // no name equal: the flag stays
  };
  for (const auto& c : cases) {
    // Reset for each row, since applyRestrictedFlag writes only on a match and a flag left from
    // the row before would hide a miss.
    std::string flag = "old";
    applyRestrictedFlag(table, c.rating, flag);
    EXPECT_EQ(flag, c.flag) << c.rating;
  }
  // The flag is copied in the table's own case, as the X row shows, so the test for it must accept
  // a small y.
  EXPECT_TRUE(isRestricted("y"));
  EXPECT_FALSE(isRestricted("N"));
}

TEST_F(Features, LockoutsAndTitlesOfTheSelectionScreen) {
  put("data/LOCKOUT.DAT", "\"N\"\r\n\"y\"\r\n\"Y\"\r\nYES\r\n");
  std::array<bool, kFeatureCount> locked{};
  // Preset to true because false is what the array starts with; only a true value can show that
  // the reader did not clear the tail.
  locked[11] = true;
  EXPECT_EQ(readLockouts(locked).code(), ErrorCode::ReadPastEnd);
  EXPECT_FALSE(locked[0]);
  EXPECT_TRUE(locked[1]);
  EXPECT_TRUE(locked[2]);
  // The whole item must be y or Y here, so YES does not lock. The schedule's availability flags
  // are looser and accept the word yes.
  EXPECT_FALSE(locked[3]);
  EXPECT_TRUE(locked[11]) << "items not in the file stay as they were";

  put("data/FEATURE1.FLM", "\"ONE\",\"\",\"G\"\r\n");
  put("data/FEATUR12.FLM", "\"TWELVE\",\"\",\"G\"\r\n");
  std::array<std::string, kFeatureCount> titles;
  // Features 2 to 11 have no file. The reader reports that but carries on to feature 12, and
  // stores each title at index feature minus one.
  EXPECT_EQ(readFeatureTitles(titles).code(), ErrorCode::FileNotFound);
  EXPECT_EQ(titles[0], "ONE");
  EXPECT_EQ(titles[1], "");
  EXPECT_EQ(titles[11], "TWELVE");
}

// A line holds one showing: time, capacity, six category flags and auditorium, nine items in all.
// Three lines fill slots 0 to 2, and the read for slot 3 then runs past the end.
TEST_F(Features, ScheduleClearsTimesOnlyAndReadsAvailability) {
  put("data/TIMES2.DAT",
      "\"1:00\",180,\"yes\",\"N\",\"Y\",\"\",\"n\",\"Y\",4\r\n"
      "\"3:30\",180,\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",4\r\n"
      "\"7:05\",90,\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",12\r\n");
  Schedule s;
  // Fills all slots with values the file does not contain. Afterwards an empty time proves
  // clearing, and 55 proves that the capacity was kept.
  for (ShowingSlot& slot : s) {
    slot.showTime = "9:99";
    slot.seatCapacity = 55;
    slot.auditorium = 7;
  }
  EXPECT_EQ(loadSchedule(2, s).code(), ErrorCode::ReadPastEnd);
  EXPECT_EQ(s[0].showTime, "1:00");
  EXPECT_EQ(s[2].seatCapacity, 90);
  EXPECT_EQ(s[2].auditorium, 12);
  EXPECT_TRUE(categoryAvailable(s[0].categoryOnSale[0])) << "the word yes counts by its y";
  EXPECT_FALSE(categoryAvailable(s[0].categoryOnSale[1]));
  EXPECT_FALSE(categoryAvailable(s[0].categoryOnSale[3]));
  EXPECT_FALSE(categoryAvailable(s[0].categoryOnSale[4]));
  for (int i = 3; i < kShowingCount; ++i) {
    EXPECT_EQ(s[static_cast<std::size_t>(i)].showTime, "");
    EXPECT_EQ(s[static_cast<std::size_t>(i)].seatCapacity, 55) << "capacities are not cleared";
  }
  EXPECT_TRUE(showingInUse("7:05"));
  EXPECT_FALSE(showingInUse("     "));
  EXPECT_FALSE(showingInUse(""));
}

TEST_F(Features, LastFeatureRecords) {
  // An absent file counts as feature 0 and not as an error; the fallback -1 would show up if the
  // read had failed.
  EXPECT_EQ(readLastFeature().valueOr(-1), 0);
  ASSERT_TRUE(saveLastFeature(7).isOk());
  EXPECT_EQ(readLastFeature().valueOr(-1), 7);
  ASSERT_TRUE(writeLastFeatureUnlocked(8).isOk());
  EXPECT_EQ(readLastFeature().valueOr(-1), 8);
  put("data/LASTMOVE.DAT", numberedRecords(3));
  // The exit save writes two records: the feature number to record 1 and zero to record 3. The
  // seeded records make a stray write to record 2 visible.
  ASSERT_TRUE(saveLastFeatureForExit(2).isOk());
  const std::string b = get("data/LASTMOVE.DAT");
  EXPECT_EQ(recordValue(b, 1), 2);
  EXPECT_EQ(recordValue(b, 2), 2) << "record 2 untouched";
  EXPECT_EQ(recordValue(b, 3), 0);
}

// A probe must neither create a missing description nor alter an existing one, so the contents are
// compared after it.
TEST_F(Features, ProbeDescription) {
  EXPECT_EQ(probeDescription(3).code(), ErrorCode::FileNotFound);
  put("data/DESC_3.TXT", "synopsis");
  EXPECT_TRUE(probeDescription(3).isOk());
  EXPECT_EQ(get("data/DESC_3.TXT"), "synopsis");
}

using Config = test::DataDir;

TEST_F(Config, DemoSiteConfigurationReadsBack) {
  // Removes the empty directory so that writeDemoSite has to create it. This overload of remove
  // throws if anything is left inside.
  std::filesystem::remove("data");
  ASSERT_TRUE(writeDemoSite(".", DateTime{2026, 12, 24, 9, 0, 0, 0}).isOk());
  // A second call refuses to write over the existing site, whatever date it is given.
  EXPECT_EQ(writeDemoSite(".", DateTime{}).code(), ErrorCode::FileAlreadyOpen);

  TheatreConfig c;
  ASSERT_TRUE(readTheatreConfig(c).isOk());
  // categoryPrice is the base price plus tax. These amounts are exact in binary, so comparing
  // floats for equality is sound.
  EXPECT_EQ(c.categoryPrice[0], 6.5f) << "6.25 + 0.25";
  EXPECT_EQ(c.categoryTax[0], 0.25f);
  EXPECT_EQ(c.categoryName[0], "ADULT");
  EXPECT_FALSE(c.categoryName[5].empty());
  EXPECT_GT(c.categoryPrice[5], 0.0f);
  EXPECT_EQ(c.blankerMinutes, 5);
  EXPECT_TRUE(isYesAnyCase(c.stubOption));
  EXPECT_EQ(c.adMessageOption, "N");

  FeatureInfo f;
  ASSERT_TRUE(readFeatureFile(2, f).isOk());
  EXPECT_NE(f.title.find(','), std::string::npos) << "one demo title holds a comma";

  PrinterSettings p;
  ASSERT_TRUE(readPrinterSettings(p).isOk());
  EXPECT_EQ(p.name, "EPSON TM-T85");
  EXPECT_EQ(p.lineFeeds, 5);
  EXPECT_EQ(p.drawerPulse, "Y");
  std::string option = "x";
  ASSERT_TRUE(readExitPasswordOption(option).isOk());
  EXPECT_EQ(option, "N");
  std::string password;
  ASSERT_TRUE(readStoredPassword(password).isOk());
  EXPECT_EQ(password.size(), 8u);
}

// Not everything is kept when the files are missing. The category price is still worked out as
// base plus tax, here 2.0 plus the default tax of 0, and the line feed count falls back to 5
// although it was 7.
TEST_F(Config, MissingConfigurationKeepsValues) {
  TheatreConfig c;
  c.blankerMinutes = 1;
  c.basePrice[2] = 2.0f;
  EXPECT_EQ(readTheatreConfig(c).code(), ErrorCode::FileNotFound);
  EXPECT_EQ(c.blankerMinutes, 1);
  EXPECT_EQ(c.categoryPrice[2], 2.0f);

  PrinterSettings p{"KEEP", 7, "S"};
  EXPECT_EQ(readPrinterSettings(p).code(), ErrorCode::FileNotFound);
  EXPECT_EQ(p.name, "KEEP");
  EXPECT_EQ(p.lineFeeds, 5);

  std::string option = "kept";
  // This option lives in a record file, which is created on opening, so a missing file is a
  // success that overwrites the old value with empty text.
  EXPECT_TRUE(readExitPasswordOption(option).isOk()) << "a record file is created empty";
  EXPECT_EQ(option, "");
}

// Counts from 1 to 9 are taken; others become 5. "abc" gets there as the number 0, and 99999
// because it does not fit 16 bits.
TEST_F(Config, PrinterLineFeedRule) {
  const struct {
    const char* item;
    int feeds;
  } cases[] = {{"0", 5}, {"10", 5}, {"-3", 5}, {"1", 1}, {"9", 9}, {"abc", 5}, {"99999", 5}};
  for (const auto& c : cases) {
    put("data/PRINTER1.DAT", std::string("\"citizen 231 thermal\"\r\n") + c.item + "\r\n\"N\"\r\n");
    PrinterSettings p;
    // A valid count that no row expects, so a result of 5 must have been assigned and not left
    // over.
    p.lineFeeds = 3;
    (void)readPrinterSettings(p);
    EXPECT_EQ(p.lineFeeds, c.feeds) << c.item;
    EXPECT_EQ(p.name, "citizen 231 thermal");
    EXPECT_EQ(p.drawerPulse, "N") << "the item after a bad count is still read";
  }
}

TEST_F(Config, PoleAndSecondLine) {
  put("data/POLE1.DAT", "\"n\"\r\n1\r\n\"HELLO\"\r\n");
  PoleSettings pole;
  ASSERT_TRUE(readPoleSettings(pole).isOk());
  EXPECT_EQ(pole.port, 0) << "no pole fitted: the other items are not read";
  // Seven items: the fitted flag, port, first line, three more, and the greeting flag last. The
  // same struct is reused, so port 0 from the read before must be replaced.
  put("data/POLE1.DAT", "\"y\"\r\n2\r\n\"THANKS\"\r\n\"Y\"\r\n\"IDLE\"\r\n\"Y\"\r\n\"n\"\r\n");
  ASSERT_TRUE(readPoleSettings(pole).isOk());
  EXPECT_EQ(pole.port, 2);
  EXPECT_EQ(pole.firstLine, "THANKS");
  EXPECT_EQ(pole.greeting, "n");

  std::string field = poleSecondLineBlank();
  // The field is 45 characters wide. This text has 50, so bcdef is cut off.
  put("data/PSEC1.DAT", "\"" + std::string(45, 'a') + "bcdef\"\r\n");
  ASSERT_TRUE(readPoleSecondLine(field).isOk());
  EXPECT_EQ(field, std::string(45, 'a'));
  put("data/PSEC1.DAT", "SHORT\r\n");
  ASSERT_TRUE(readPoleSecondLine(field).isOk());
  // Five characters plus 40 blanks make 45 again. Without the padding, the a's of the longer text
  // would remain behind SHORT.
  EXPECT_EQ(field, "SHORT" + std::string(40, ' '));
}

}  // namespace
}  // namespace box
