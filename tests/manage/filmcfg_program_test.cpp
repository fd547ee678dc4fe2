// The filmcfg program itself: its command line for the CSV, and its place in the menu.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::TempSite;

// Runs the real filmcfg through the shell and checks what a caller sees: exit status, standard
// output, standard error and the files in the site. Each run takes its input from a file and sends
// both outputs to files, which are read back once the program has ended, so one run must finish
// before the next reuses them. The last test instead starts the menu on a pseudo-terminal and goes
// into filmcfg and back by keys.
struct Ran {
  int status = -1;
  std::string out, err;
};

// filmcfg with `args` in the current directory (the site), standard input from `input`.
Ran filmcfg(const std::string& args, const std::string& input = "") {
  // Written on every run, empty by default, so the program never waits on the test's own terminal
  // and never reads an earlier run's input.
  TempSite::put("stdin.txt", input);
  const std::string cmd =
      std::string(BOX_BIN_DIR "/filmcfg ") + args + " < stdin.txt > stdout.txt 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  Ran r;
  // A program ended by a signal gives -1, which no test expects as a status.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = TempSite::get("stdout.txt");
  r.err = TempSite::get("stderr.txt");
  return r;
}

class FilmcfgCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    ASSERT_TRUE(writeDemoSite(site_.dir().string(), DateTime{2026, 12, 24, 10, 0, 0}));
  }
  TempSite site_{"box-filmcfg-cli"};
};

TEST_F(FilmcfgCommand, ExportToAFileOrStandardOutput) {
  const Ran toFile = filmcfg("--export week.csv");
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  const std::string csv = TempSite::get("week.csv");
  // Compares the first line without its line end.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "feature,title,rating,locked,showing,time,capacity,auditorium,categories");
  // The comma inside this title makes the export quote it; SPACE OTTERS below has none and stays
  // bare.
  EXPECT_NE(csv.find("\r\n2,\"DUST, DAWN AND DAYBREAK\",PG-13,N,1,2:15,120,2,"), std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n10,SPACE OTTERS,G,Y,7,7:00,60,4,"), std::string::npos) << csv;
  // A dash stands for standard output, which must carry the same bytes as the file.
  const Ran toOut = filmcfg("--export -");
  EXPECT_EQ(toOut.status, 0);
  EXPECT_EQ(toOut.out, csv);
}

TEST_F(FilmcfgCommand, ImportSaysWhatChangedOrNamesEachFault) {
  const std::string head =
      "feature,title,rating,locked,showing,time,capacity,auditorium,categories\r\n";
  const Ran bad = filmcfg(
      "--import -",
      head + "4,COMET RUN,PG,N,1,1:15,150,4,YYNNNN\r\n4,COMET RUN,PG,N,2,13:75,150,4,YYNNNN\r\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "line 3: time: \"13:75\" is not a time: hour 1-12, a colon, two-digit minutes, such "
            "as 7:05 or 12:30\n");
  EXPECT_EQ(bad.out, "");
  // The first data row was good, yet nothing of it is written: one fault stops the whole import.
  EXPECT_FALSE(fs::exists("data/FEATURE4.FLM"));

  TempSite::put("week.csv", head + "4,COMET RUN,PG,N,1,1:15,150,4,YYNNNN\r\n");
  const Ran good = filmcfg("--import week.csv");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "feature 4 changed\n");
  EXPECT_EQ(good.err, "");
  // The CSV has no column for the file's second line, so a new feature gets it empty.
  EXPECT_EQ(TempSite::get("data/FEATURE4.FLM"), "\"COMET RUN\"\r\n\"\"\r\n\"PG\"\r\n");
}

TEST_F(FilmcfgCommand, AWrongCommandLineIsRefused) {
  // A switch without its file, two actions at once, --replace-sold without an import, and an
  // unknown switch.
  for (const char* args : {"--export", "--import a.csv --export b.csv", "--replace-sold",
                           "--export a.csv --replace-sold", "--frobnicate"}) {
    const Ran r = filmcfg(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: filmcfg"), std::string::npos) << args;
  }
  // The command line is well formed here and the work itself fails, which gives status 1 and not
  // 2.
  EXPECT_EQ(filmcfg("--import missing.csv").status, 1);
}

// Uses plain TEST, since the fixture would write the demo site and with it the data directory that
// has to be absent.
TEST(FilmcfgElsewhere, OutsideASiteItSaysSo) {
  TempSite elsewhere("box-filmcfg-nosite");
  ASSERT_TRUE(elsewhere.made());
  const Ran r = filmcfg("--export -");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "filmcfg: no data directory here; start filmcfg in the site directory\n");
}

TEST_F(FilmcfgCommand, TheMenuStartsItAndComesBackAfterIt) {
  test::PtyOptions o;
  o.cwd = site_.dir().string();
  // With only the system directories in PATH, the menu gets no help from the caller's own setting
  // in finding filmcfg.
  o.env = {{"PATH", "/usr/bin:/bin"}};
  test::PtyProcess p(BOX_BIN_DIR "/korvelt", o);
  ASSERT_TRUE(p.waitForText(6, 36, "MAIN MENU", 5000)) << p.dump();
  p.sendText("1");
  p.sendKey(kKeyEnter);
  // The screen arrives in pieces: wait for the row checked, not only the heading.
  ASSERT_TRUE(p.waitUntil(
      [&] {
        return p.rowText(1).find("Features: the week's program") != std::string::npos &&
               p.rowText(4).find("THE LONG VOYAGE HOME") != std::string::npos;
      },
      5000))
      << p.dump();
  p.sendKey(kKeyF10);
  ASSERT_TRUE(p.waitForText(6, 36, "MAIN MENU", 5000)) << p.dump();
  p.sendKey(kKeyF12);
}

}  // namespace
}  // namespace box
