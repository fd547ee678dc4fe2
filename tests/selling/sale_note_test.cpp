// Hostile and stale sale notes met by the terminal's real start-up: none of them books
// anything, writes outside the site or changes a counter; the start names the note, says why
// it was not applied and keeps it aside for the owner.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "datafiles/salerecord.h"
#include "platform/dosname.h"
#include "platform/syscalls.h"
#include "support/temp_site.h"
#include "terminal/site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::TempSite;

constexpr DateTime kToday{2026, 12, 24, 14, 0, 0};

// A note taken apart: its eight positional lines, its journal lines and its items.
struct Note {
  std::vector<std::string> head;
  std::string lines;
  std::string items;

  static Note of(const std::string& bytes) {
    Note n;
    std::size_t at = 0;
    for (int i = 0; i < 8; ++i) {
      const std::size_t eol = bytes.find("\r\n", at);
      n.head.push_back(bytes.substr(at, eol - at));
      at = eol + 2;
    }
    const std::size_t length = std::stoul(n.head[6].substr(n.head[6].find(' ') + 1));
    n.lines = bytes.substr(at, length);
    n.items = bytes.substr(at + length);
    return n;
  }
  std::string bytes() const {
    std::string out;
    for (std::size_t i = 0; i < head.size(); ++i) {
      std::string line = head[i];
      if (i == 6) line = line.substr(0, line.find(' ') + 1) + std::to_string(lines.size());
      out += line + "\r\n";
    }
    return out + lines + items;
  }
  // The item `key` given a new value.
  Note& item(const std::string& key, const std::string& value) {
    const std::size_t at = items.find(key + " ");
    const std::size_t eol = items.find("\r\n", at);
    items.replace(at, eol - at, key + " " + value);
    return *this;
  }
};

// The terminal's site in a folder two below the test's own, so that a journal named by a note
// "..\OUTSIDE.TXT" or "..\..\MADE-BY-NOTE.TXT" would land in the test's folder.
class HostileNote : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.standard(kToday);
    top_ = site_.root();
    fs::create_directories(top_ / "a" / "site");
    fs::rename(top_ / "data", top_ / "a" / "site" / "data");
    fs::current_path(top_ / "a" / "site");
    TempSite::put(top_ / "a" / "OUTSIDE.TXT", "twelve bytes");
    TempSite::put("data/SEAT1.DAT", std::string(128 * 10, '\0'));
    pristine_ = files();
  }

  static fs::path inData(const std::string& name) { return resolveDosPath("data\\" + name); }

  // Every file of the test's folder, with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(top_))
      if (e.is_regular_file()) out[fs::relative(e.path(), top_).string()] = TempSite::get(e.path());
    return out;
  }
  void restore() {
    for (const auto& e : fs::recursive_directory_iterator(top_ / "a" / "site" / "data"))
      if (e.is_regular_file() && !pristine_.count(fs::relative(e.path(), top_).string()))
        fs::remove(e.path());
    for (const auto& [name, bytes] : pristine_) TempSite::put(top_ / name, bytes);
  }

  SaleOrder order(int terminal) const {
    SaleOrder o;
    o.terminal = terminal;
    o.feature = 1;
    o.showing = 1;
    o.counts = {2, 1, 0, 0, 0, 0};
    o.prices = {6.5f, 4.0f, 3.0f, 0, 0, 0};
    o.categoryNames = {"ADULT", "CHILD", "SENIOR", "MATINEE", "STUDENT", "GROUP"};
    o.featureTitle = "THE TEST FEATURE";
    o.showTimeText = "1:00";
    o.journalName = "data\\journal.jnl";
    o.salesDate = "12-24-2026";
    o.clock = &clock_;
    return o;
  }

  // A booking of `terminal` cut off right after its journal lines: what its note, the journal
  // and the ticket numbers hold then, the site put back as it was after.
  struct CutOff {
    std::string note, journal, numbers;
  };
  CutOff cutOff(int terminal) {
    for (int cut = 1; cut < 40; ++cut) {
      restore();
      {
        FaultInjector faults;
        faults.failFrom(Sys::Pwrite, cut, EIO);
        SaleFault fault;
        EXPECT_FALSE(bookSaleRecords(order(terminal), fault).isOk());
      }
      if (!TempSite::get(inData("journal.jnl")).empty()) {
        CutOff c{TempSite::get(inData("SALE" + std::to_string(terminal) + ".DAT")),
                 TempSite::get(inData("journal.jnl")), TempSite::get(inData("TICKNUM.DAT"))};
        restore();
        return c;
      }
    }
    ADD_FAILURE() << "no cut leaves the booking after its journal lines";
    return {};
  }

  test::TerminalSite site_;
  fs::path top_;
  FakeClock clock_{DateTime{2026, 12, 24, 13, 55, 0}};
  std::map<std::string, std::string> pristine_;
};

// Rows 8-16 as one text, each row trimmed.
std::string told(const MemConsole& con) {
  std::string out;
  for (int row = 8; row <= 16; ++row) {
    std::string t = con.rowText(row);
    t.erase(t.find_last_not_of(' ') + 1);
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
    if (!t.empty()) out += (out.empty() ? "" : " ") + t;
  }
  return out;
}

TEST_F(HostileNote, NoneIsAppliedAndEachIsNamedAndKeptAside) {
  const CutOff mine = cutOff(1);
  const CutOff theirs = cutOff(2);
  ASSERT_FALSE(HasFailure());
  // The same booking once it was settled, its note made pending again: the mark in the
  // feature's ticket-number range (record 11 for feature 1) is gone.
  Note settled = Note::of(mine.note);
  settled.head[0] = "P";
  CutOff settledSite = mine;
  settledSite.numbers.replace(10 * 128, 2, std::string(2, '\0'));

  struct Case {
    const char* what;
    std::string note;
    const CutOff* site;  // the journal and numbers it is found with
    const char* why;     // as the screen shows it
  };
  const auto changed = [&](auto change) {
    Note n = Note::of(mine.note);
    change(n);
    return n.bytes();
  };
  const Case cases[] = {
      {"garbage", "\x01\x02 not a note at all\r\n", &mine, "IT IS NOT A NOTE OF A BOOKING"},
      {"cut short", mine.note.substr(0, mine.note.size() / 2), &mine, "IT IS DAMAGED OR CUT SHORT"},
      {"a journal outside the site", changed([](Note& n) { n.head[7] = "..\\OUTSIDE.TXT"; }), &mine,
       "ITS JOURNAL \"..\\OUTSIDE.TXT\" LEAVES THE SITE"},
      {"a journal made outside the site",
       changed([](Note& n) { n.head[7] = "..\\..\\MADE-BY-NOTE.TXT"; }), &mine,
       "ITS JOURNAL \"..\\..\\MADE-BY-NOTE.TXT\" LEAVES THE SITE"},
      {"30,000 tickets without a line", changed([](Note& n) {
         n.head[2] = "30000 0 0 0 0 0 ";
         n.item("counts", "30000 0 0 0 0 0 ");
         n.lines.clear();
       }),
       &mine, "IT BOOKS 30000 TICKETS, BUT ITS JOURNAL LINES ARE 0, NOT 30000"},
      {"counts that disagree with the lines", changed([](Note& n) {
         n.head[2] = "2 2 0 0 0 0 ";
         n.item("counts", "2 2 0 0 0 0 ");
       }),
       &mine, "IT BOOKS 4 TICKETS, BUT ITS JOURNAL LINES ARE 3, NOT 4"},
      {"terminal 2's note copied", theirs.note, &theirs, "IT IS TERMINAL 2'S NOTE"},
      {"terminal 2's lines",
       [&] {
         Note n = Note::of(theirs.note);
         n.item("terminal", "1");
         return n.bytes();
       }(),
       &theirs, "ITS JOURNAL LINES ARE TERMINAL 2'S"},
      {"another day and its journal", changed([](Note& n) {
         n.head[7] = "data\\old.jnl";
         n.item("day", "12-23-2026");
       }),
       &mine,
       "IT IS OF THE SALES DAY 12-23-2026 AND ITS JOURNAL DATA\\OLD.JNL, NOT OF THE OPEN DAY "
       "12-24-2026"},
      {"a torn line", changed([](Note& n) { n.lines.resize(n.lines.size() - 30); }), &mine,
       "ITS JOURNAL LINES ARE CUT SHORT"},
      {"a booking settled already, pending again", settled.bytes(), &settledSite,
       "IS NOT MARKED AS UNDER WAY IN DATA\\TICKNUM.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore();
    TempSite::put(inData("journal.jnl"), c.site->journal);
    TempSite::put(inData("TICKNUM.DAT"), c.site->numbers);
    TempSite::put("data/SALE1.DAT", c.note);
    const std::map<std::string, std::string> before = files();

    MemConsole con(kToday);
    EXPECT_EQ(test::runOnce(con), test::RunOutcome::Waiting);
    const std::string shown = told(con);
    EXPECT_NE(shown.find("THE NOTE DATA\\SALE1.DAT WAS NOT APPLIED:"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    EXPECT_NE(shown.find("NOTHING OF IT WAS BOOKED. IT IS KEPT AS DATA\\SALE1.BAD FOR THE OWNER"),
              std::string::npos)
        << shown;

    // Every file as it was, but for the note under its new name and the terminal's lock file.
    std::map<std::string, std::string> after = files();
    EXPECT_EQ(after["a/site/data/SALE1.BAD"], c.note);
    after.erase("a/site/data/SALE1.BAD");
    after.erase("a/site/data/VENDR1.DAT");
    std::map<std::string, std::string> expected = before;
    expected.erase("a/site/data/SALE1.DAT");
    for (const auto& [name, bytes] : expected)
      EXPECT_TRUE(after.count(name) && after[name] == bytes) << name << " changed";
    for (const auto& [name, bytes] : after) EXPECT_TRUE(expected.count(name)) << name << " made";
    EXPECT_EQ(TempSite::get(top_ / "a" / "OUTSIDE.TXT"), "twelve bytes");
    EXPECT_FALSE(fs::exists(top_ / "MADE-BY-NOTE.TXT"));
  }
}

}  // namespace
}  // namespace box
