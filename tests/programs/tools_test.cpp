// The site makers and the capture viewer as the operator calls them: their usage lines, their
// errors, the demo's printer for each terminal build and the new site's files and rights.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs a tool of the build in the current directory, its output kept.
Ran run(const std::string& tool, const std::string& args) {
  const std::string cmd =
      std::string(BOX_BIN_DIR) + "/" + tool + " " + args + " >tool.out 2>tool.err";
  const int rc = std::system(cmd.c_str());
  Ran out;
  out.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  out.out = test::TempSite::get("tool.out");
  out.err = test::TempSite::get("tool.err");
  return out;
}

TEST(Tools, WrongCallsGiveAUsageLineOrAClearErrorAndStatusTwo) {
  test::TempSite site("tools");
  ASSERT_TRUE(site.made());
  fs::create_directory("capdir");
  struct Case {
    const char* tool;
    const char* args;
    const char* said;
  } cases[] = {
      {"mkdemo", "", "usage: mkdemo"},
      {"mkdemo", "--bogus demo", "unknown option --bogus"},
      {"mkdemo", "--terminal vendrx1 demo", "vendrx1 is no terminal build"},
      {"viewcap", "capdir", "capdir is a directory, not a capture file"},
      {"viewcap", "", "usage: viewcap"},
      {"mksite", "", "usage: mksite"},
      {"mksite", "--bogus new", "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    const Ran r = run(c.tool, c.args);
    EXPECT_EQ(r.status, 2) << c.tool << " " << c.args;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.tool << " " << c.args << ": " << r.err;
  }
  // Nothing was written for any of them: no site named after an option, no demo.
  EXPECT_FALSE(fs::exists("--help"));
  EXPECT_FALSE(fs::exists("demo"));
  EXPECT_FALSE(fs::exists("new"));
}

TEST(Tools, HelpPrintsTheUsageAndExitsZero) {
  test::TempSite site("tools");
  ASSERT_TRUE(site.made());
  for (const char* tool : {"mkdemo", "mksite", "viewcap"}) {
    const Ran r = run(tool, "--help");
    EXPECT_EQ(r.status, 0) << tool << ": " << r.err;
    EXPECT_NE(r.out.find(std::string("usage: ") + tool), std::string::npos) << tool << r.out;
  }
  EXPECT_FALSE(fs::exists("--help"));
}

TEST(Tools, TheDemoPrinterMatchesTheTerminalBuild) {
  test::TempSite site("tools");
  ASSERT_TRUE(site.made());
  struct Case {
    const char* args;
    const char* printer;  // item 1 of data\printer1.dat
  } cases[] = {
      {"one", "EPSON TM-T85"},
      {"--terminal vendr1 two", "EPSON TM-T85"},
      {"--terminal vendrb1 three", "BOCA/FGL"},
      {"--terminal=VENDRP1 four", "PA 2002"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("mkdemo", c.args).status, 0) << c.args;
    const std::string dir = std::string(c.args).substr(std::string(c.args).rfind(' ') + 1);
    const std::string printer = test::TempSite::get(fs::path(dir) / "data" / "PRINTER1.DAT");
    EXPECT_EQ(printer.substr(0, printer.find("\r\n")), "\"" + std::string(c.printer) + "\"")
        << c.args;
  }
}

// Every file below `dir` with its bytes, for "nothing was changed".
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[e.path().string()] = e.is_regular_file() ? test::TempSite::get(e.path()) : "<dir>";
  return files;
}

struct stat statOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

TEST(Tools, MksiteMakesAnEmptySiteTheProgramsStartOn) {
  test::TempSite site("tools");
  ASSERT_TRUE(site.made());
  const mode_t old = ::umask(022);
  const Ran r = run("mksite", "cinema");
  ::umask(old);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"QVS.CFG", "PRINTER1.DAT", "POLE1.DAT", "RATINGS.DAT", "LOCKOUT.DAT",
                           "OPTIONS.DAT", "ZLTPASS.DAT"})
    EXPECT_TRUE(fs::is_regular_file(fs::path("cinema/data") / name)) << name;
  EXPECT_TRUE(fs::is_directory("cinema/data/JOURNAL"));
  // No feature and no sales day: the owner's editors and F5 come first.
  for (const auto& e : fs::directory_iterator("cinema/data")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".FLM"), std::string::npos) << name;
    EXPECT_NE(name, "LOG.DAT");
  }
  // The password file is nobody else's to read; the rest follows the umask.
  EXPECT_EQ(statOf("cinema/data/ZLTPASS.DAT").st_mode & 0777, 0600u);
  EXPECT_EQ(statOf("cinema/data/QVS.CFG").st_mode & 0777, 0644u);
  // Line 2 of the theatre file is its name, line 24 the blanker minutes.
  const std::string qvs = test::TempSite::get("cinema/data/QVS.CFG");
  EXPECT_EQ(qvs.substr(0, qvs.find("\r\n", qvs.find("\r\n") + 2) + 2),
            "BOX OFFICE CONFIGURATION\r\nNEW CINEMA\r\n");
}

TEST(Tools, MksiteRefusesADirectoryThatHoldsASiteAndChangesNothing) {
  test::TempSite site("tools");
  ASSERT_TRUE(site.made());
  ASSERT_EQ(run("mkdemo", "demo").status, 0);
  ASSERT_EQ(run("mksite", "fresh").status, 0);
  fs::create_directories("lower/DATA");
  for (const char* dir : {"demo", "fresh", "lower"}) {
    const auto before = snapshot(dir);
    const Ran r = run("mksite", std::string(dir) + " --group 0");
    EXPECT_EQ(r.status, 1) << dir;
    EXPECT_NE(r.err.find("holds a site already"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir), before) << dir;
  }
  const Ran nogroup = run("mksite", "other --group no-such-group-here");
  EXPECT_EQ(nogroup.status, 1);
  EXPECT_NE(nogroup.err.find("no group no-such-group-here"), std::string::npos) << nogroup.err;
  EXPECT_FALSE(fs::exists("other"));
}

TEST(Tools, MksiteWithAGroupGivesItEveryFolderAndFile) {
  test::TempSite site("tools");
  ASSERT_TRUE(site.made());
  // Root may give any group; anyone else one of its own.
  const gid_t group = ::geteuid() == 0 ? 4321 : ::getegid();
  const mode_t old = ::umask(022);
  const Ran r = run("mksite", "shared/cinema --group " + std::to_string(group));
  ::umask(old);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* dir :
       {"shared", "shared/cinema", "shared/cinema/data", "shared/cinema/data/JOURNAL"}) {
    const struct stat st = statOf(dir);
    EXPECT_EQ(st.st_gid, group) << dir;
    EXPECT_EQ(st.st_mode & 07070, 02070u) << dir;  // set-group-id, the group's to write
  }
  for (const auto& e : fs::directory_iterator("shared/cinema/data")) {
    if (!e.is_regular_file()) continue;
    const struct stat st = statOf(e.path());
    EXPECT_EQ(st.st_gid, group) << e.path();
    EXPECT_EQ(st.st_mode & 0060, 0060u) << e.path();
  }
  EXPECT_EQ(statOf("shared/cinema/data/ZLTPASS.DAT").st_mode & 0777, 0660u);
}

}  // namespace
}  // namespace box
