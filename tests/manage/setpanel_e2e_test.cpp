// The real setpanel on a pseudo-terminal while another PC changes the same settings.
#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

using test::TempSite;

constexpr int kWait = 5000;

bool screenHas(const test::PtyProcess& p, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (p.rowText(r).find(text) != std::string::npos) return true;
  return false;
}

// Line `n` (from 1) of a CR LF file replaced.
std::string withLine(std::string file, int n, const std::string& text) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = file.find("\r\n", at) + 2;
  return file.replace(at, file.find("\r\n", at) - at, text);
}

std::string lineOf(const std::string& file, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = file.find("\r\n", at) + 2;
  return file.substr(at, file.find("\r\n", at) - at);
}

TEST(SetpanelBesideAnotherPc, AChangeSavedMeanwhileIsNamedAndKeptUnlessOverwritten) {
  TempSite site{"box-setpanel-e2e"};
  ASSERT_TRUE(site.made());
  ASSERT_TRUE(writeDemoSite(site.dir().string(), DateTime{2026, 12, 24, 10, 0, 0}));
  test::PtyOptions o;
  o.cwd = site.dir().string();
  test::PtyProcess p(BOX_BIN_DIR "/setpanel", o);
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "1. Theatre"); }, kWait)) << p.dump();
  p.sendText("1");
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Theatre name"); }, kWait)) << p.dump();

  // Another PC renames the theatre; this screen changes the manager and saves.
  TempSite::put("data/QVS.CFG", withLine(TempSite::get("data/QVS.CFG"), 2, "NEW PALACE"));
  p.sendKey(kKeyDown);
  p.sendKey(kKeyCtrlY);
  p.sendText("M. OWNER");
  p.sendKey(kKeyF2);
  ASSERT_TRUE(
      p.waitUntil([&] { return screenHas(p, "R reload, O overwrite, Esc goes back"); }, kWait))
      << p.dump();
  EXPECT_TRUE(screenHas(p, "Saved at another PC")) << p.dump();
  EXPECT_TRUE(screenHas(p, "the theatre name")) << p.dump();
  EXPECT_TRUE(screenHas(p, "File: data\\QVS.CFG")) << p.dump();

  // R reads the screen again: the new name shows and nothing was written.
  p.sendText("r");
  ASSERT_TRUE(p.waitForText(3, 24, "NEW PALACE", kWait)) << p.dump();
  EXPECT_EQ(lineOf(TempSite::get("data/QVS.CFG"), 2), "NEW PALACE");
  EXPECT_NE(lineOf(TempSite::get("data/QVS.CFG"), 3), "M. OWNER");

  // Again, and O: the screen's values go over the other PC's.
  TempSite::put("data/QVS.CFG", withLine(TempSite::get("data/QVS.CFG"), 2, "OTHER PALACE"));
  p.sendKey(kKeyDown);
  p.sendKey(kKeyCtrlY);
  p.sendText("M. OWNER");
  p.sendKey(kKeyF2);
  ASSERT_TRUE(
      p.waitUntil([&] { return screenHas(p, "R reload, O overwrite, Esc goes back"); }, kWait))
      << p.dump();
  p.sendText("o");
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Saved the theatre settings."); }, kWait))
      << p.dump();
  const std::string cfg = TempSite::get("data/QVS.CFG");
  EXPECT_EQ(lineOf(cfg, 2), "NEW PALACE");
  EXPECT_EQ(lineOf(cfg, 3), "M. OWNER");
}

}  // namespace
}  // namespace box
