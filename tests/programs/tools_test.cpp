// The demo maker and the capture viewer as the operator calls them: their usage lines, their
// errors and the demo's printer for each terminal build.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string err;
};

// Runs a tool of the build in the current directory, stderr kept.
Ran run(const std::string& tool, const std::string& args) {
  const std::string cmd =
      std::string(BOX_BIN_DIR) + "/" + tool + " " + args + " >/dev/null 2>tool.err";
  const int rc = std::system(cmd.c_str());
  Ran out;
  out.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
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
      {"mkdemo", "--help", "usage: mkdemo"},
      {"mkdemo", "", "usage: mkdemo"},
      {"mkdemo", "--bogus demo", "unknown option --bogus"},
      {"mkdemo", "--terminal vendrx1 demo", "vendrx1 is no terminal build"},
      {"viewcap", "capdir", "capdir is a directory, not a capture file"},
      {"viewcap", "", "usage: viewcap"},
  };
  for (const Case& c : cases) {
    const Ran r = run(c.tool, c.args);
    EXPECT_EQ(r.status, 2) << c.tool << " " << c.args;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.tool << " " << c.args << ": " << r.err;
  }
  // Nothing was written for any of them: no site named after an option, no demo.
  EXPECT_FALSE(fs::exists("--help"));
  EXPECT_FALSE(fs::exists("demo"));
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

}  // namespace
}  // namespace box
