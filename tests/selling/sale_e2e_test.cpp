// A whole sale on the real vendr1 in a pseudo-terminal, printer and pole captured to files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
#include "sale_site.h"
#include "support/pty_harness.h"
#include "support/text_count.h"

namespace box {
namespace {

using test::PtyProcess;
using test::slurp;

using test::count;

// Returns the bytes of the first file under data whose extension is .JNL in any letter case, or an
// empty string when there is none, so the test can poll it before the journal exists. The cast to
// unsigned char is needed because toupper is undefined for negative char values.
std::string journalOf(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "data")) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".JNL") return slurp(e.path());
  }
  return {};
}

TEST(SaleOnTheRealTerminal, TwoAdultsAndASeniorPrintJournalAndShowTheTotal) {
  char tmpl[] = "/tmp/box-sale-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, which is why tmpl is an array and not a
  // pointer to a literal.
  const std::filesystem::path dir = mkdtemp(tmpl);
  // Feature 1 "THE LONG VOYAGE HOME"; ADULT 6.25 + 0.25 on F1, SENIOR 4.50 + 0.25 on F3;
  // every ticket number starts at 1000; EPSON TM-T85 with the printer-driven drawer; pole on COM1.
  ASSERT_TRUE(writeDemoSite(dir.string(), systemClock().now()));
  test::PtyOptions o;
  o.cwd = dir.string();
  o.env = {{"LPT1", (dir / "lpt1.out").string()}, {"COM1", (dir / "com1.out").string()}};
  {
    PtyProcess p(BOX_BIN_DIR "/vendr1", o);
    ASSERT_TRUE(p.waitForText(25, 1, "  Terminal #1 ", 10000)) << p.dump();
    p.sendKey(kKeyF1);
    p.sendKey(kKeyF1);
    p.sendKey(kKeyF3);
    p.sendKey(' ');
    // Two adults at 6.50 and one senior at 4.75 make 17.75.
    ASSERT_TRUE(p.waitForText(19, 67, "$    17.75", 10000)) << p.dump();
    // The wait accepts three or more line ends; the exact count is checked below, once p is gone.
    ASSERT_TRUE(p.waitUntil([&] { return count(journalOf(dir), "\r\n") >= 3; }, 10000));
  }

  const std::string journal = journalOf(dir);
  EXPECT_EQ(count(journal, "\r\n"), 3u) << journal;
  EXPECT_EQ(journal.substr(42, 9), "*****1000");
  // A line takes 81 bytes with its CR LF, so line n, counted from 0, starts at 81 * n. The third
  // line is back at 1000 because SENIOR has its own run of numbers.
  EXPECT_EQ(journal.substr(81 + 42, 9), "*****1001");
  EXPECT_EQ(journal.substr(2 * 81 + 42, 9), "*****1000");
  EXPECT_EQ(journal.substr(2 * 81 + 57, 6), "SENIOR");

  const std::string printer = slurp(dir / "lpt1.out");
  // The length 5 is needed: the third byte is NUL, and a plain literal would end there.
  EXPECT_EQ(printer.substr(0, 5), std::string("\x1b\x70\x00\x19\x7d", 5)) << "drawer first";
  EXPECT_EQ(count(printer, "ADULT $ 6.50 - # 1000 "), 1u);
  EXPECT_EQ(count(printer, "ADULT $ 6.50 - # 1001 "), 1u);
  EXPECT_EQ(count(printer, "SENIOR $ 4.75 - # 1000 "), 1u);
  EXPECT_LT(printer.find("# 1001 "), printer.find("SENIOR"));

  const std::string pole = slurp(dir / "com1.out");
  EXPECT_EQ(count(pole, "Welcome to          \r\n"), 1u) << pole;
  EXPECT_NE(pole.find("\x1f\r\nTHE LONG VOYAGE HOME\r\nTOTAL >  $    17.75\r\n\x14\r\n"),
            std::string::npos)
      << pole;

  // The file may carry either spelling on a case-sensitive disk. The spelling that is absent adds
  // 0, and 17.75 is exact in a float, so plain equality holds.
  EXPECT_EQ(test::getSingle(dir / "data" / "STATION1.DAT", 1) +
                test::getSingle(dir / "data" / "station1.dat", 1),
            17.75f);
  // With an error code remove_all reports a failed clean-up without throwing, so it cannot fail
  // the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace box
