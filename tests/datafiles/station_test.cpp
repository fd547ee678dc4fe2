// The terminal number of a PC and the files it gives the terminal, on a site directory.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "data_dir.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/station.h"
#include "datafiles/termlock.h"
#include "support/station_env.h"

namespace box {
namespace {

using test::ScopedStation;

// A null pointer stands for an unset variable and, like empty text, means terminal 1. Otherwise
// the value must be exactly one digit from 1 to 9; blanks are not trimmed and a leading zero is
// refused, so "02" is not terminal 2.
TEST(Station, ValueOfTheVariable) {
  struct Case {
    const char* value;
    std::optional<int> station;
  };
  const Case cases[] = {
      {nullptr, 1},
      {"", 1},
      {"1", 1},
      {"2", 2},
      {"9", 9},
      {"0", std::nullopt},
      {"10", std::nullopt},
      {"x", std::nullopt},
      {" 2", std::nullopt},
      {"2 ", std::nullopt},
      {"-1", std::nullopt},
      {"02", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseStation(c.value), c.station) << (c.value ? c.value : "(unset)");
  }
}

TEST(Station, RefusalNamesTheVariableAndTheAllowedValues) {
  for (const char* bad : {"0", "10", "x"}) {
    // stationRefusal is given only the program's name and takes the value from the environment,
    // which is set here for one round of the loop.
    ScopedStation env(bad);
    const std::string message = stationRefusal("vendr1");
    EXPECT_NE(message.find("BOX_STATION"), std::string::npos) << message;
    EXPECT_NE(message.find("1 to 9"), std::string::npos) << message;
    // rfind with position 0 can match only at the start, so this requires the message to begin
    // with the program's name.
    EXPECT_EQ(message.rfind("vendr1", 0), 0u) << message;
  }
  // The cast is needed because a bare nullptr has its own type, and the list could not be deduced
  // next to the string literals.
  for (const char* good : {static_cast<const char*>(nullptr), "", "1", "9"}) {
    ScopedStation env(good);
    EXPECT_EQ(stationRefusal("vendr1"), "");
  }
}

// Names that end in a digit simply change it. LASTMOVE and SYSTEMUP have no digit and already fill
// eight characters, so from terminal 2 on the number replaces their last letter: LASTMOV2,
// SYSTEMU2.
TEST(Station, TerminalOneKeepsItsNamesAndTheOthersCarryTheirNumber) {
  struct Case {
    int station;
    const char *lock, *total, *printer, *pole, *poleSecond, *lastMove, *systemUp;
  };
  const Case cases[] = {
      {1, "data\\VENDR1.DAT", "data\\STATION1.DAT", "data\\PRINTER1.DAT", "data\\POLE1.DAT",
       "data\\PSEC1.DAT", "data\\LASTMOVE.DAT", "SYSTEMUP.$$$"},
      {2, "data\\VENDR2.DAT", "data\\STATION2.DAT", "data\\PRINTER2.DAT", "data\\POLE2.DAT",
       "data\\PSEC2.DAT", "data\\LASTMOV2.DAT", "SYSTEMU2.$$$"},
      {9, "data\\VENDR9.DAT", "data\\STATION9.DAT", "data\\PRINTER9.DAT", "data\\POLE9.DAT",
       "data\\PSEC9.DAT", "data\\LASTMOV9.DAT", "SYSTEMU9.$$$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    EXPECT_EQ(terminalLockFileName(c.station), c.lock);
    EXPECT_EQ(terminalTotalFileName(c.station), c.total);
    EXPECT_EQ(printerFileName(c.station), c.printer);
    EXPECT_EQ(poleFileName(c.station), c.pole);
    EXPECT_EQ(poleSecondLineFileName(c.station), c.poleSecond);
    EXPECT_EQ(lastMoveFileName(c.station), c.lastMove);
    EXPECT_EQ(systemUpFileName(c.station), c.systemUp);
  }
}

// One terminal takes the singular, and the last two are joined by "and" without a comma before it.
TEST(Station, LoggedInTextNamesEveryTerminal) {
  EXPECT_EQ(loggedInText({2}), "Terminal 2 is logged in.");
  EXPECT_EQ(loggedInText({1, 2}), "Terminals 1 and 2 are logged in.");
  EXPECT_EQ(loggedInText({1, 2, 5}), "Terminals 1, 2 and 5 are logged in.");
}

using StationFiles = test::DataDir;

// A terminal 2 and its refunds book into terminal 2's files; terminal 1's stay as they were.
TEST_F(StationFiles, TerminalTwoKeepsItsOwnTotalsAndLastFeature) {
  // The calls below name no terminal; this setting alone directs them to terminal 2's files.
  // Terminal 1's files are seeded so that a wrong write would change known bytes.
  ScopedStation env("2");
  put("data/STATION1.DAT", std::string(128, '\0'));
  put("data/LASTMOVE.DAT", numberedRecords(1));  // terminal 1 last sold feature 1
  ASSERT_TRUE(addSaleToTotals(13.0f).isOk());
  // The refund lowers the money total from 13.00 to 6.50 but leaves the last sale at 13.00.
  ASSERT_TRUE(subtractRefundFromTotal(6.5f).isOk());
  ASSERT_TRUE(saveLastFeature(3).isOk());
  TerminalTotals totals;
  ASSERT_TRUE(readTerminalTotals(totals).isOk());
  EXPECT_EQ(totals.moneyTotal, 6.5f);
  EXPECT_EQ(totals.lastSale, 13.0f);
  EXPECT_EQ(readLastFeature().valueOr(0), 3);

  EXPECT_EQ(get("data/STATION1.DAT"), std::string(128, '\0'));
  EXPECT_EQ(get("data/LASTMOVE.DAT"), numberedRecords(1));
  EXPECT_EQ(recordValue(get("data/LASTMOV2.DAT"), 1), 3);
  float money = 0;
  const std::string station2 = get("data/STATION2.DAT");
  // The copy below needs four bytes, so a shorter file has to end the test here.
  ASSERT_GE(station2.size(), 4u);
  // The money total is the single at the very start of the file. Reading it directly checks the
  // stored bytes independently of readTerminalTotals.
  std::memcpy(&money, station2.data(), 4);
  EXPECT_EQ(money, 6.5f);
}

// Terminal 1 and terminal 2 hold their locks side by side; a second terminal 2 is refused,
// and the day programs see which terminals are in.
TEST_F(StationFiles, EachTerminalHasItsOwnLock) {
  // The lock objects must stay alive through the following checks, since each terminal counts as
  // logged in only while its lock is held.
  Result<TerminalLock> one = TerminalLock::acquire(1);
  Result<TerminalLock> two = TerminalLock::acquire(2);
  ASSERT_TRUE(one.isOk());
  ASSERT_TRUE(two.isOk());
  EXPECT_EQ(TerminalLock::acquire(2).code(), ErrorCode::PermissionDenied);
  EXPECT_TRUE(terminalLoggedIn(2).valueOr(false));
  EXPECT_FALSE(terminalLoggedIn(3).valueOr(true)) << "a terminal that never ran";

  Result<SiteLock> site = SiteLock::acquire();
  ASSERT_TRUE(site.isOk());
  // acquire returns OK even when terminals are logged in. The caller has to ask held, and loggedIn
  // names the terminals in the way.
  EXPECT_FALSE(site->held());
  EXPECT_EQ(site->loggedIn(), (std::vector<int>{1, 2}));

  ASSERT_TRUE(one->release().isOk());
  // The answer is a snapshot, so the site lock is acquired again after each release to see the
  // change.
  site = SiteLock::acquire();
  ASSERT_TRUE(site.isOk());
  EXPECT_EQ(site->loggedIn(), (std::vector<int>{2}));
  ASSERT_TRUE(two->release().isOk());

  site = SiteLock::acquire();
  ASSERT_TRUE(site.isOk());
  EXPECT_TRUE(site->held());
  EXPECT_TRUE(site->loggedIn().empty());
  // A held site lock shuts out all terminals tried, including 9, which has not run before. Once it
  // is released, terminal 9 gets in, so the refusal came from the site lock alone.
  EXPECT_EQ(TerminalLock::acquire(1).code(), ErrorCode::PermissionDenied)
      << "the day start holds it";
  EXPECT_EQ(TerminalLock::acquire(9).code(), ErrorCode::PermissionDenied);
  ASSERT_TRUE(site->release().isOk());
  EXPECT_TRUE(TerminalLock::acquire(9).isOk());
}

}  // namespace
}  // namespace box
