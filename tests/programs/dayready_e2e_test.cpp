// End to end: from the menu, F5 on a site without a sales day runs the day start, and the
// status board turns to ready.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/keys.h"
#include "support/pty_harness.h"

namespace box {
namespace {

namespace fs = std::filesystem;

TEST(DayReadyEndToEnd, F5StartsTheDayAndTheBoardTurnsReady) {
  std::string templ = (fs::temp_directory_path() / "dayready-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path site = templ;
  fs::create_directories(site / "data");
  {
    std::ofstream seats(site / "data" / "SEAT1.DAT", std::ios::binary);
    seats.seekp(19 * 128);
    seats.write("\x05\x00", 2);  // 5 seats sold at showing 2 yesterday
  }

  test::PtyOptions o;
  o.cwd = site.string();
  o.env = {{"PATH", "/usr/bin:/bin"}};
  test::PtyProcess p(BOX_BIN_DIR "/korvelt", o);
  ASSERT_TRUE(p.waitForText(21, 5, "    NOT READY    ", 5000)) << p.dump();
  ASSERT_TRUE(p.waitForText(20, 30, " TO INITIALIZE ", 5000)) << p.dump();

  p.sendKey(kKeyF5);
  ASSERT_TRUE(p.waitUntil(
      [&] { return p.rowText(20).find("Initialize the sales day now?") != std::string::npos; },
      5000))
      << p.dump();
  p.sendText("Y");
  ASSERT_TRUE(p.waitForText(20, 30, " SYSTEM INITIALIZED ", 5000)) << p.dump();
  EXPECT_TRUE(p.waitForText(21, 5, "    AVAILABLE    ", 5000)) << p.dump();

  std::ifstream log(site / "data" / "LOG.DAT", std::ios::binary);
  const std::string pointer{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  EXPECT_EQ(pointer.rfind("\"data\\JOURNAL\\", 0), 0u) << pointer;
  // The sales date the board shows is the one written.
  const std::string date = pointer.substr(pointer.find("\r\n") + 3, 10);
  EXPECT_EQ(p.text(21, 35, 10), date) << p.dump();
  std::ifstream seats(site / "data" / "SEAT1.DAT", std::ios::binary);
  seats.seekg(19 * 128);
  char b[2] = {1, 1};
  seats.read(b, 2);
  EXPECT_EQ(b[0], 0);

  p.sendKey(kKeyF12);
  EXPECT_EQ(p.waitExit(5000), 0);
  std::error_code ec;
  fs::remove_all(site, ec);
}

}  // namespace
}  // namespace box
