// The week's program as CSV: export, import, the refusals and the byte-identical round trip.
#include "manage/programcsv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/recordfile.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::TempSite;

const std::string kHeader =
    "feature,title,rating,locked,showing,time,capacity,auditorium,categories\r\n";

// Every file below data/ with its bytes.
std::map<std::string, std::string> snapshot() {
  // Keyed by path, so two equal snapshots mean that no file was added, removed or altered. The
  // folder name is relative: what is read is the site that is the working directory at the time of
  // the call.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator("data"))
    if (e.is_regular_file()) out[e.path().string()] = TempSite::get(e.path());
  return out;
}

// Gives each test its own small site with two features in use. Tests that need other features,
// sold tickets or odd files add them on top before they export or import.
class ProgramCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, and the puts below are not
    // reached, so nothing is written when the temporary site could not be made.
    ASSERT_TRUE(site_.made());
    // Feature 1 on sale at two showings, feature 2 with a title and no showing, locked.
    TempSite::put("data/FEATURE1.FLM", "\"STAR WAGON\"\r\n\"X\"\r\n\"PG\"\r\n");
    // Each line is one showing: time, seats, a Y or N for each of six categories, then the
    // auditorium. The first line's Y, Y, N, N, N, N leaves the export as YYNNNN.
    TempSite::put("data/TIMES1.DAT",
                  "\"2:00\",120,\"Y\",\"Y\",\"N\",\"N\",\"N\",\"N\",1\r\n"
                  "\"7:30\",120,\"Y\",\"N\",\"Y\",\"N\",\"N\",\"Y\",1\r\n");
    TempSite::put("data/FEATURE2.FLM", "\"NIGHT TRAIN\"\r\n\"\"\r\n\"R\"\r\n");
    // Line n belongs to feature n, so the second line locks feature 2. A feature past the end of
    // this file is exported as not locked.
    TempSite::put("data/LOCKOUT.DAT", "\"N\"\r\n\"Y\"\r\n");
    TempSite::put("data/RATINGS.DAT",
                  "\"G\"\r\n\"PG\"\r\n\"PG-13\"\r\n\"R\"\r\n\"NC-17\"\r\n\"NR\"\r\n" +
                      std::string(12, ' ') + "\r\n");
  }
  TempSite site_{"box-csv"};
};

TEST_F(ProgramCsv, ExportsOneRowPerShowingInUse) {
  Result<std::string> csv = exportProgram();
  ASSERT_TRUE(csv);
  // Feature 2 has no showing but still gets a row, with the five showing fields empty; otherwise
  // its title, rating and lock would be lost from the export. Slots without a title get no row.
  EXPECT_EQ(*csv, kHeader +
                      "1,STAR WAGON,PG,N,1,2:00,120,1,YYNNNN\r\n"
                      "1,STAR WAGON,PG,N,2,7:30,120,1,YNYNNY\r\n"
                      "2,NIGHT TRAIN,R,Y,,,,,\r\n");
}

TEST_F(ProgramCsv, QuotesAndCodePageLettersInUtf8) {
  // The trailing blank belongs to the title and must survive, and the comma makes the CSV field
  // need quotes.
  TempSite::put("data/FEATURE3.FLM", "\"CAF\x82, \"\"\r\n\"\"\r\n\"G\"\r\n");
  // Here the quotes are part of the title, so the CSV doubles each one and puts a further pair
  // around the field.
  TempSite::put("data/FEATURE4.FLM",
                "SAY \"HI\" M\x9A\r\n\"\"\r\n\"G\"\r\n");  // written unquoted by another program
  Result<std::string> csv = exportProgram();
  ASSERT_TRUE(csv);
  // The search text begins with the line end before the row, so it matches only a complete row
  // from its first column.
  EXPECT_NE(csv->find("\r\n3,\"CAFé, \",G,N,,,,,\r\n"), std::string::npos) << *csv;
  EXPECT_NE(csv->find("\r\n4,\"SAY \"\"HI\"\" MÜ\",G,N,,,,,\r\n"), std::string::npos) << *csv;
}

// One import and the messages it must give. An empty errors text also decides the expected exit
// code and whether files must change.
struct RowCase {
  const char* what;
  std::string rows;    // after the header
  std::string errors;  // standard error, one line each; empty for a good import
};

TEST_F(ProgramCsv, GoodAndBadRows) {
  const RowCase cases[] = {
      {"a new feature",
       "4,NEW FILM,G,N,1,1:15,100,5,YYYYNN\r\n4,NEW FILM,G,N,2,9:00,100,5,YYYYNN\r\n", ""},
      {"LF line ends and quoted fields", "\"4\",\"NEW, FILM\",\"G\",N,1,1:15,100,5,YYYYNN\n", ""},
      {"a lower-case rating the terminal matches", "4,NEW FILM,pg,N,1,1:15,100,5,YYYYNN\r\n", ""},
      {"a title with no showing", "4,NEW FILM,G,Y,,,,,\r\n", ""},
      {"a bad time", "4,NEW FILM,G,N,1,13:75,100,5,YYYYNN\r\n",
       "line 2: time: \"13:75\" is not a time: hour 1-12, a colon, two-digit minutes, such as "
       "7:05 or 12:30\n"},
      {"a time with a leading zero", "4,NEW FILM,G,N,1,07:15,100,5,YYYYNN\r\n",
       "line 2: time: \"07:15\" is not a time: no leading zero, as the tickets print it: 7:15\n"},
      {"feature out of range", "13,NEW FILM,G,N,1,1:15,100,5,YYYYNN\r\n",
       "line 2: feature: \"13\" is not a feature number from 1 to 12\n"},
      {"capacity and auditorium out of range", "4,NEW FILM,G,N,1,1:15,32768,100,YYYYNN\r\n",
       "line 2: capacity: \"32768\" is not a number of seats from 0 to 9999 (the sale screen "
       "shows four digits)\n"
       "line 2: auditorium: \"100\" is not a whole number from 0 to 99\n"},
      {"categories", "4,NEW FILM,G,N,1,1:15,100,5,YYYYN\r\n4,NEW FILM,G,N,2,2:15,100,5,YYXYYY\r\n",
       "line 2: categories: \"YYYYN\" is not six of Y or N\nline 3: categories: \"YYXYYY\" is not "
       "six of Y or N\n"},
      {"locked", "4,NEW FILM,G,yes,,,,,\r\n", "line 2: locked: \"yes\" is not Y or N\n"},
      {"rating not in the table", "4,NEW FILM,XX,N,,,,,\r\n",
       "line 2: rating: \"XX\" is not one of G, PG, PG-13, R, NC-17, NR\n"},
      {"title too long", "4,THE LONGEST FILM TITLE,G,N,,,,,\r\n",
       "line 2: title: \"THE LONGEST FILM TITLE\" is longer than 20 characters\n"},
      {"a character outside code page 437", "4,NEW \xE2\x82\xAC FILM,G,N,,,,,\r\n",
       "line 2: title: \"NEW \xE2\x82\xAC FILM\" holds a character outside code page 437\n"},
      {"showings not packed",
       "4,NEW FILM,G,N,1,1:15,100,5,YYYYNN\r\n4,NEW FILM,G,N,3,5:15,100,5,YYYYNN\r\n",
       "line 3: showing: showing 3 of feature 4 has no showing 2 before it: showings in use go "
       "from showing 1 up\n"},
      {"a showing twice",
       "4,NEW FILM,G,N,1,1:15,100,5,YYYYNN\r\n4,NEW FILM,G,N,1,2:15,100,5,YYYYNN\r\n",
       "line 3: showing: showing 1 of feature 4 is on line 2 already\n"},
      {"rows of one feature disagree",
       "4,NEW FILM,G,N,1,1:15,100,5,YYYYNN\r\n4,OTHER,G,N,2,2:15,100,5,YYYYNN\r\n",
       "line 3: title: \"OTHER\" differs from line 2 for feature 4\n"},
      {"showings without a title", "4,,G,N,1,1:15,100,5,YYYYNN\r\n",
       "line 2: title: feature 4 has showings but no title\n"},
      {"showing fields on a row without a showing", "4,NEW FILM,G,N,,1:15,,,\r\n",
       "line 2: time: \"1:15\" on a row without a showing\n"},
      {"too few fields", "4,NEW FILM,G,N\r\n", "line 2: 4 fields where 9 belong\n"},
      {"an unclosed quote", "4,\"NEW FILM,G,N,,,,,\r\n", "line 2: a quoted field is not closed\n"},
      {"each faulty line named",
       "1,STAR WAGON,PG,N,1,2:00,120,1,YYNNNN\r\n2,NIGHT TRAIN,R,Y,1,25:00,10,1,YNNNNN\r\n"
       "4,NEW FILM,G,N,1,1:15,-1,5,YYYYNN\r\n",
       "line 3: time: \"25:00\" is not a time: hour 1-12, a colon, two-digit minutes, such as "
       "7:05 or 12:30\nline 4: capacity: \"-1\" is not a number of seats from 0 to 9999 (the "
       "sale screen shows four digits)\n"},
  };
  for (const RowCase& c : cases) {
    // Each case starts from a new site, since a good import before it would otherwise leave
    // feature 4 behind and change the result of the next.
    TempSite site("box-csv-case");
    ASSERT_TRUE(site.made());
    TempSite::put("data/FEATURE1.FLM", "\"STAR WAGON\"\r\n\"X\"\r\n\"PG\"\r\n");
    // Ratings are checked against this table: it is what the message for XX lists, and pg is
    // accepted because it matches PG without regard to case.
    TempSite::put("data/RATINGS.DAT",
                  "\"G\"\r\n\"PG\"\r\n\"PG-13\"\r\n\"R\"\r\n\"NC-17\"\r\n\"NR\"\r\n");
    const auto before = snapshot();
    // false means sold tickets are not to be overridden; no tickets are booked in these sites, so
    // it plays no part in the outcome.
    const ImportOutcome out = importProgram(kHeader + c.rows, false);
    // Joins the messages with a line end after each one, the form RowCase keeps them in. One
    // comparison then checks their number, order and wording.
    std::string errors;
    for (const std::string& e : out.errors) errors += e + "\n";
    EXPECT_EQ(errors, c.errors) << c.what;
    EXPECT_EQ(out.exitCode, c.errors.empty() ? 0 : 1) << c.what;
    // Both directions matter: one faulty row must hold back the good rows beside it too, and a
    // good import must really change the site and not just report success.
    if (!c.errors.empty())
      EXPECT_EQ(snapshot(), before) << c.what << ": a refused import wrote";
    else
      EXPECT_NE(snapshot(), before) << c.what;
  }
}

// Files as spreadsheets save them. `feature4` is what data\FEATURE4.FLM holds after a good
// import (empty: refused, nothing written).
TEST_F(ProgramCsv, SpreadsheetFilesAsTheyCome) {
  // The separator found in the header holds for the rows as well. With semicolons a comma is
  // ordinary text, though the case below still has its title in quotes.
  const std::string semicolons =
      "feature;title;rating;locked;showing;time;capacity;auditorium;categories\r\n";
  // file is the whole import, header included, because the header itself varies between these
  // cases.
  struct Case {
    const char* what;
    std::string file;
    std::string errors;
    std::string feature4;
  };
  // The title, an empty second item and the rating, as a new feature is written. Several cases
  // share it since they differ only in how the same values were typed.
  const std::string comet = "\"COMET RUN\"\r\n\"\"\r\n\"G\"\r\n";
  const Case cases[] = {
      {"semicolons between the fields", semicolons + "4;COMET RUN;G;N;1;1:15;100;5;YYYYNN\r\n", "",
       comet},
      {"semicolons, a comma in the title", semicolons + "4;\"COMET, RUN\";G;N;;;;;\r\n", "",
       "\"COMET, RUN\"\r\n\"\"\r\n\"G\"\r\n"},
      {"lower-case y and n", kHeader + "4,COMET RUN,G,n,1,1:15,100,5,yynnyY\r\n", "", comet},
      {"blanks around values, quoted or not",
       kHeader + " 4 , COMET RUN ,G, N ,1, 1:15 ,100 ,5,YYYYNN\r\n4,\"  COMET RUN \",G,N,2,9:00,"
                 "100,5,YYYYNN\r\n",
       "", comet},
      {"a byte order mark and LF", "\xEF\xBB\xBF" + semicolons + "4;COMET RUN;G;N;;;;;\n", "",
       comet},
      {"Latin-1, not UTF-8", kHeader + "4,COMET RUN,G,N,,,,,\r\n4,CAF\xC9,G,N,,,,,\r\n",
       "line 3: the file is not UTF-8 text; save it from the spreadsheet as CSV UTF-8\n", ""},
      {"a 24-hour time", kHeader + "4,COMET RUN,G,N,1,18:00,100,5,YYYYNN\r\n",
       "line 2: time: \"18:00\" is not a time: the 12-hour clock without AM or PM, as the tickets "
       "print it: 6:00\n",
       ""},
      {"a time with PM", kHeader + "4,COMET RUN,G,N,1,6:00 PM,100,5,YYYYNN\r\n",
       "line 2: time: \"6:00 PM\" is not a time: no AM or PM, the time alone as the tickets print "
       "it: 6:00\n",
       ""},
      {"a capacity of 10,000", kHeader + "4,COMET RUN,G,N,1,1:15,10000,5,YYYYNN\r\n",
       "line 2: capacity: \"10000\" is not a number of seats from 0 to 9999 (the sale screen shows "
       "four digits)\n",
       ""},
      {"no seats but on sale", kHeader + "4,COMET RUN,G,N,1,1:15,0,5,NNYNNN\r\n",
       "line 2: capacity: showtime 1:15 has 0 seats and categories on sale: give it its seats, or "
       "take its categories off sale\n",
       ""},
      {"no seats and nothing on sale", kHeader + "4,COMET RUN,G,N,1,1:15,0,5,NNNNNN\r\n", "",
       comet},
      {"a formula title", kHeader + "4,=SUM(A1),G,N,,,,,\r\n", "",
       "\"=SUM(A1)\"\r\n\"\"\r\n\"G\"\r\n"},
      {"a formula title as exported", kHeader + "4,'=SUM(A1),G,N,,,,,\r\n", "",
       "\"=SUM(A1)\"\r\n\"\"\r\n\"G\"\r\n"},
  };
  for (const Case& c : cases) {
    TempSite site("box-csv-sheet");
    ASSERT_TRUE(site.made());
    // The only file in the site: feature 4 does not exist yet, so its file after a good import
    // comes wholly from the rows.
    TempSite::put("data/RATINGS.DAT",
                  "\"G\"\r\n\"PG\"\r\n\"PG-13\"\r\n\"R\"\r\n\"NC-17\"\r\n\"NR\"\r\n");
    const auto before = snapshot();
    const ImportOutcome out = importProgram(c.file, false);
    std::string errors;
    for (const std::string& e : out.errors) errors += e + "\n";
    EXPECT_EQ(errors, c.errors) << c.what;
    EXPECT_EQ(out.exitCode, c.errors.empty() ? 0 : 1) << c.what;
    // Only the title file is compared after a good import; the showings it wrote are left to other
    // tests.
    if (c.errors.empty())
      EXPECT_EQ(TempSite::get("data/FEATURE4.FLM"), c.feature4) << c.what;
    else
      EXPECT_EQ(snapshot(), before) << c.what << ": a refused import wrote";
  }
}

TEST_F(ProgramCsv, TwentyFaultsAreNamedAndTheRestCounted) {
  std::string file = kHeader;
  for (int i = 0; i < 20000; ++i) file += "4,COMET RUN,G,N,1,25:00,100,5,YYYYNN\r\n";
  const auto before = snapshot();
  const ImportOutcome out = importProgram(file, false);
  EXPECT_EQ(out.exitCode, 1);
  // Twenty messages and one closing count, so a file that is wrong throughout does not flood the
  // operator.
  ASSERT_EQ(out.errors.size(), 21u);
  EXPECT_EQ(out.errors[0].substr(0, 21), "line 2: time: \"25:00\"");
  EXPECT_EQ(out.errors[19].substr(0, 8), "line 21:");
  // 20000 faults less the 20 named.
  EXPECT_EQ(out.errors[20], "and 19980 more");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ProgramCsv, AShowingTakenOutOverSoldTicketsNeedsReplaceSold) {
  // Feature 1, showing 2: two tickets in the first category and one in the third, the 3 that the
  // message counts.
  ASSERT_TRUE(bookSale(1, 2, {2, 0, 1, 0, 0, 0}));
  // A ticket on the showing that stays, to prove later that clearing showing 2 leaves its
  // neighbour alone.
  ASSERT_TRUE(bookSale(1, 1, {1, 0, 0, 0, 0, 0}));
  // Showing 2 is taken out simply by having no row, as the rows for a feature replace its whole
  // schedule.
  const std::string rows = kHeader + "1,STAR WAGON,PG,N,1,2:00,120,1,YYNNNN\r\n";
  const auto before = snapshot();
  ImportOutcome out = importProgram(rows, false);
  EXPECT_EQ(out.exitCode, 1);
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0],
            "line 2: showing: showing 2 of feature 1 (7:30) has 3 tickets sold today and the file "
            "takes it out; --replace-sold takes it out and clears its counters");
  EXPECT_EQ(snapshot(), before);

  // The same rows again, now with leave to replace sold showings. The refused attempt changed
  // nothing, so this starts from the same state.
  out = importProgram(rows, true);
  ASSERT_EQ(out.exitCode, 0) << (out.errors.empty() ? "" : out.errors[0]);
  EXPECT_EQ(out.summary, "feature 1 changed; counters of feature 1 showing 2 cleared (3 tickets)");
  SeatCounts seats{};
  // One entry for each showing, counted from 0: seats[0] is showing 1.
  ASSERT_TRUE(readSeats(1, seats));
  EXPECT_EQ(seats[0], 1);  // showing 1 keeps its ticket
  EXPECT_EQ(seats[1], 0);
  // The attendance counters are kept apart from the seat counts, by showing and category, and must
  // be cleared along with them. Otherwise a later showing 2 would start with 2 and 1 tickets from
  // the old one.
  RecordFile hours = std::move(RecordFile::open(attendanceFileName(1)).value());
  // The fallback of -1 keeps a failed read from passing as a cleared counter of 0.
  EXPECT_EQ(hours.readInt16(attendanceRecord(2, 1)).valueOr(-1), 0);
  EXPECT_EQ(hours.readInt16(attendanceRecord(2, 3)).valueOr(-1), 0);
  EXPECT_EQ(hours.readInt16(attendanceRecord(1, 1)).valueOr(-1), 1);
}

TEST_F(ProgramCsv, AFeatureSavedBetweenTheCheckAndTheWritingIsNotOverwritten) {
  // Checking and writing are separate calls here so that a save can happen between them. The row
  // moves the time from 2:00 to 2:15 and drops showing 2, so there is something to write.
  const CheckedImport checked =
      checkImport(kHeader + "1,STAR WAGON,PG,N,1,2:15,120,1,YYNNNN\r\n", false);
  ASSERT_TRUE(checked.ok());
  // Another PC saves feature 1 meanwhile.
  TempSite::put("data/FEATURE1.FLM", "\"STAR WAGON II\"\r\n\"X\"\r\n\"PG\"\r\n");
  // Taken after the other save, so the comparison at the end also proves that STAR WAGON II is
  // still there.
  const auto before = snapshot();
  // The writer compares the files with what the check had read before it writes; the changed title
  // makes it give up the whole import.
  const ImportOutcome out = writeImport(checked);
  EXPECT_EQ(out.exitCode, 1);
  // First which feature changed and in what part, then what the operator can do about it.
  ASSERT_EQ(out.errors.size(), 2u);
  EXPECT_EQ(out.errors[0],
            "feature 1 was saved by another program while the file was checked (the title)");
  EXPECT_EQ(out.errors[1], "nothing was written; import the file again to replace them");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ProgramCsv, FormulaTextsLeaveWithAnApostrophe) {
  // A spreadsheet would calculate a field that begins with = and may do the same after - or @. The
  // apostrophe makes it plain text, and import removes it again.
  TempSite::put("data/FEATURE3.FLM", "\"=SUM(A1)\"\r\n\"\"\r\n\"G\"\r\n");
  TempSite::put("data/FEATURE4.FLM", "\"-1 DAY\"\r\n\"\"\r\n\"G\"\r\n");
  TempSite::put("data/FEATURE5.FLM", "\"@HOME, AGAIN\"\r\n\"\"\r\n\"G\"\r\n");
  Result<std::string> csv = exportProgram();
  ASSERT_TRUE(csv);
  EXPECT_NE(csv->find("\r\n3,'=SUM(A1),G,N,,,,,\r\n"), std::string::npos) << *csv;
  EXPECT_NE(csv->find("\r\n4,'-1 DAY,G,N,,,,,\r\n"), std::string::npos) << *csv;
  // The apostrophe goes in front of the title before the field is quoted, so it stands inside the
  // quotes that the comma calls for.
  EXPECT_NE(csv->find("\r\n5,\"'@HOME, AGAIN\",G,N,,,,,\r\n"), std::string::npos) << *csv;
}

TEST_F(ProgramCsv, TheHeaderMustBeExact) {
  for (const std::string& head :
       {std::string("feature,title,rating,locked,showing,time,capacity,auditorium\r\n"),
        std::string("Feature,title,rating,locked,showing,time,capacity,auditorium,categories\r\n"),
        std::string()}) {
    const ImportOutcome out = importProgram(head + "2,NIGHT TRAIN,R,N,,,,,\r\n", false);
    EXPECT_EQ(out.exitCode, 1);
    // One message only: without a known header the columns mean nothing, so the rows are not
    // judged.
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0],
              "line 1: the first line must be exactly "
              "feature,title,rating,locked,showing,time,capacity,auditorium,categories (or the "
              "same names between semicolons)");
  }
  // A spreadsheet's byte order mark before it is passed over.
  EXPECT_EQ(importProgram("\xEF\xBB\xBF" + kHeader + "2,NIGHT TRAIN,R,N,,,,,\r\n", false).exitCode,
            0);
}

TEST_F(ProgramCsv, AFeatureInTheFileIsReplacedWholeTheOthersStay) {
  // Kept to compare the files that this import must leave byte for byte.
  const auto before = snapshot();
  // Feature 1 keeps only its 7:30 showing, now showing 1; feature 2 is not in the file.
  const ImportOutcome out =
      importProgram(kHeader + "1,STAR WAGON,PG,N,1,7:30,120,1,YNYNNY\r\n", false);
  ASSERT_EQ(out.exitCode, 0) << (out.errors.empty() ? "" : out.errors[0]);
  // No counters are mentioned: nothing was sold, so showing 2 could go without the override.
  EXPECT_EQ(out.summary, "feature 1 changed");
  Schedule s{};
  ASSERT_TRUE(loadSchedule(1, s));
  // Index 0 is showing 1, which now has the time that showing 2 had before.
  EXPECT_EQ(s[0].showTime, "7:30");
  // The old second line must be emptied too, or 7:30 would be on sale twice.
  EXPECT_FALSE(showingInUse(s[1].showTime));
  EXPECT_EQ(TempSite::get("data/FEATURE1.FLM"),
            before.at("data/FEATURE1.FLM"));  // title and rating as they were
  EXPECT_EQ(TempSite::get("data/FEATURE2.FLM"), before.at("data/FEATURE2.FLM"));
  EXPECT_EQ(TempSite::get("data/LOCKOUT.DAT"), before.at("data/LOCKOUT.DAT"));
}

TEST_F(ProgramCsv, ANewTitleOverSoldTicketsNeedsReplaceSold) {
  // Three tickets on showing 2, booked under the title STAR WAGON.
  ASSERT_TRUE(bookSale(1, 2, {3, 0, 0, 0, 0, 0}));
  // This changes the title and also leaves out showing 2. Only the title is reported, as replacing
  // the film already covers its showings.
  const std::string rows = kHeader + "1,COMET RUN,PG,N,1,2:00,120,1,YYNNNN\r\n";
  const auto before = snapshot();
  ImportOutcome out = importProgram(rows, false);
  EXPECT_EQ(out.exitCode, 1);
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0],
            "line 2: title: feature 1 has 3 tickets sold today for \"STAR WAGON\"; --replace-sold "
            "replaces it "
            "and clears its counters");
  EXPECT_EQ(snapshot(), before);

  // Times may change under sold tickets.
  out = importProgram(kHeader +
                          "1,STAR WAGON,PG,N,1,2:30,120,1,YYNNNN\r\n"
                          "1,STAR WAGON,PG,N,2,7:35,120,1,YNYNNY\r\n",
                      false);
  // Allowed without the override: the title and both showing numbers stay, and counters go by
  // showing number, not by time. Moving 7:30 to 7:35 leaves the tickets where they were.
  EXPECT_EQ(out.exitCode, 0);
  int sold = 0;
  ASSERT_TRUE(readTicketsSold(1, sold));
  // The total for the whole feature, still the three from showing 2.
  EXPECT_EQ(sold, 3);

  out = importProgram(rows, true);
  ASSERT_EQ(out.exitCode, 0);
  // A new title clears the counters of the whole feature, where taking out one showing names and
  // clears just that showing.
  EXPECT_EQ(out.summary, "feature 1 changed; counters of feature 1 cleared (3 tickets)");
  ASSERT_TRUE(readTicketsSold(1, sold));
  EXPECT_EQ(sold, 0);
  FeatureInfo info;
  ASSERT_TRUE(readFeatureFile(1, info));
  EXPECT_EQ(info.title, "COMET RUN");
}

TEST_F(ProgramCsv, ATitleWithQuotesKeepsItsFormWhenTheRatingChanges) {
  // Written unquoted by another program: quotes are part of the title.
  TempSite::put("data/FEATURE3.FLM", "SAY \"CHEESE\"\r\n\"\"\r\n\"G\"\r\n");
  const ImportOutcome out =
      importProgram(kHeader + "3,\"SAY \"\"CHEESE\"\"\",PG,N,,,,,\r\n", false);
  // In the CSV the doubled quotes stand for single ones, so the title equals the one on file and
  // only the rating differs.
  ASSERT_EQ(out.exitCode, 0) << (out.errors.empty() ? "" : out.errors[0]);
  FeatureInfo info;
  ASSERT_TRUE(readFeatureFile(3, info));
  // Rewriting the file for the new rating must not lose the quotes or take them for the quotes
  // around an item.
  EXPECT_EQ(info.title, "SAY \"CHEESE\"");
  EXPECT_EQ(info.rating, "PG");
}

TEST_F(ProgramCsv, AnEmptyTitleClearsTheSlot) {
  ASSERT_TRUE(bookSale(1, 1, {2, 0, 0, 0, 0, 0}));
  // Title, rating and showing fields are all empty. Unlike leaving feature 1 out of the file,
  // which keeps it as it is, this row empties it.
  const std::string rows = kHeader + "1,,,N,,,,,\r\n";
  EXPECT_EQ(importProgram(rows, false).exitCode, 1);  // it holds tickets sold today
  const ImportOutcome out = importProgram(rows, true);
  ASSERT_EQ(out.exitCode, 0) << (out.errors.empty() ? "" : out.errors[0]);
  // Clearing the slot counts as replacing the title, so the two tickets sold go with it.
  EXPECT_EQ(out.summary, "feature 1 changed; counters of feature 1 cleared (2 tickets)");
  FeatureInfo info;
  ASSERT_TRUE(readFeatureFile(1, info));
  EXPECT_EQ(info.title, "");
  Schedule s{};
  ASSERT_TRUE(loadSchedule(1, s));
  EXPECT_FALSE(showingInUse(s[0].showTime));
  Result<std::string> csv = exportProgram();
  ASSERT_TRUE(csv);
  // The line end and the comma tie the search to a row of feature 1: feature 10 or a 1 in another
  // column does not match.
  EXPECT_EQ(csv->find("\r\n1,"), std::string::npos);
}

// What export writes, import must take back without touching a file, even where the same values
// typed anew would be refused. It makes its own site and not the fixture's, as it starts from the
// full demo data.
TEST(ProgramRoundTrip, ChangesNoByteOnTheDemoSiteAndOnOddTitles) {
  TempSite site("box-csv-trip");
  ASSERT_TRUE(site.made());
  ASSERT_TRUE(writeDemoSite(site.dir().string(), DateTime{2026, 12, 24, 10, 0, 0}));
  // Odd titles as other programs write them: a comma, quotes in an unquoted item, code page
  // 437 letters, trailing blanks kept by the quotes, a time in a form the editor would not
  // type, and a gap in the showings.
  TempSite::put("data/FEATURE5.FLM", "\"L'\x82T\x82, ENFIN\"\r\n\"\"\r\n\"NR\"\r\n");
  // The lower-case rating matches the table without regard to case, but must not be rewritten as G
  // on the way through.
  TempSite::put("data/FEATURE6.FLM", "SAY \"CHEESE\" \x9A\r\n\"\"\r\n\"g\"\r\n");
  TempSite::put("data/FEATURE7.FLM", "\"TRAILING  \"\r\n\"\"\r\n\"PG\"\r\n");
  // The leading zero in 07:00 and the empty second showing are both refused in a file that brings
  // them in new. They pass here because they are what the site already holds. The answers yes and
  // n must also keep their spelling, though the CSV has only Y and N for them.
  TempSite::put("data/TIMES7.DAT",
                "\"07:00\",50,\"yes\",\"n\",\"Y\",\"Y\",\"Y\",\"Y\",2\r\n\"\",0,\"N\",\"N\",\"N\","
                "\"N\",\"N\",\"N\",0\r\n"
                "\"9:00\",50,\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",2\r\n");
  // Texts a spreadsheet would take for formulas, and values past today's limits: 32,767 seats,
  // 0 seats with categories on sale.
  TempSite::put("data/FEATURE8.FLM", "\"=SUM(A1)\"\r\n\"\"\r\n\"G\"\r\n");
  // This apostrophe is part of the title. Import takes one off before a formula text, so the pair
  // must still bring this title back with its own in place.
  TempSite::put("data/FEATURE9.FLM", "\"'+ONE\"\r\n\"\"\r\n\"G\"\r\n");
  // 32767 is past the limit of 9999, and the second showing has 0 seats with a category on sale.
  // Each would be refused as a new value but is accepted unchanged.
  TempSite::put("data/TIMES9.DAT",
                "\"1:00\",32767,\"Y\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n"
                "\"3:00\",0,\"Y\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n");
  // Taken before the export, so the comparison covers both halves: neither exporting nor importing
  // may write.
  const auto before = snapshot();
  Result<std::string> csv = exportProgram();
  ASSERT_TRUE(csv);
  const ImportOutcome out = importProgram(*csv, false);
  ASSERT_EQ(out.exitCode, 0) << (out.errors.empty() ? "" : out.errors[0]);
  // The numbers are the features that had rows in the file; 4, 11 and 12 had none and are not
  // listed.
  EXPECT_EQ(out.summary, "no feature changed; 1, 2, 3, 5, 6, 7, 8, 9, 10 as before");
  EXPECT_EQ(snapshot(), before);
  // A second export checks the text as well as the files: the same site must give the same CSV
  // each time.
  Result<std::string> again = exportProgram();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *csv);
}

}  // namespace
}  // namespace box
