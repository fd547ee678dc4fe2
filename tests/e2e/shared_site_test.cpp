// A new cinema worked by two cash desks under two users of one group, with the common umask:
// one starts the day, the other imports the week's program, both sell at once, each edits a
// setting, and every file and folder stays the group's to write. Then what a user of a site
// cannot write, and a journal that leads out of the site, as the screens say them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "platform/clock.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::PtyOptions;
using test::PtyProcess;

constexpr int kWait = 10000;
// Two users and their group, by number only: no user is added to the machine.
constexpr uid_t kCashierA = 61001;
constexpr uid_t kCashierB = 61002;
constexpr gid_t kGroup = 61000;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

std::string bin(const char* program) { return std::string(BOX_BIN_DIR) + "/" + program; }

std::vector<std::string> asUser(uid_t uid, const std::string& program,
                                std::vector<std::string> args = {}) {
  std::vector<std::string> out{"--reuid=" + std::to_string(uid),
                               "--regid=" + std::to_string(kGroup), "--clear-groups", "--",
                               program};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Runs a program to its end as `uid`, in `cwd`; its exit status, or -1.
int runAs(uid_t uid, const fs::path& cwd, const std::string& program,
          const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<std::string> words = asUser(uid, program, args);
    std::vector<char*> argv{const_cast<char*>(kSetpriv)};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(kSetpriv, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Why the test cannot change users here, or nothing when it can.
std::optional<std::string> cannotChangeUsers() {
  if (::access(kSetpriv, X_OK) != 0) return "setpriv is not installed";
  if (runAs(kCashierA, "/", bin("mksite"), {"--help"}) != 0)
    return "setpriv may not run a program as user " + std::to_string(kCashierA) +
           " (it needs root or CAP_SETUID, and the build must be readable by that user)";
  return std::nullopt;
}

bool screenHas(const PtyProcess& p, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (p.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

// The theatre's name in setpanel, typed as `rest`, then Home as the Linux console and PuTTY
// send it, then `first`, and an escape sequence no key of any terminal sends; saved with F2.
void renameTheatre(PtyProcess& p, const fs::path& site, char first, const std::string& rest) {
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "1. Theatre"); }, kWait)) << p.dump();
  p.sendText("1");
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Theatre name"); }, kWait)) << p.dump();
  p.sendKey(kKeyCtrlY);
  p.sendText(rest);
  p.sendBytes("\x1b[1~");
  p.sendText(std::string(1, first));
  p.sendBytes("\x1b[99;7~");
  ASSERT_TRUE(p.waitForText(3, 24, std::string(1, first) + rest + " ", kWait)) << p.dump();
  p.sendKey(kKeyF2);
  ASSERT_TRUE(p.waitUntil(
      [&] { return screenHas(p, "Each terminal takes the change at its next restart."); }, kWait))
      << p.dump();
  p.sendKey(kKeySpace);
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "6. Security"); }, kWait)) << p.dump();
  p.sendKey(kKeyEsc);
  EXPECT_EQ(p.waitExit(kWait), 0) << p.dump();
  const std::string qvs = test::TempSite::get(site / "data/QVS.CFG");
  const std::size_t line2 = qvs.find("\r\n") + 2;
  EXPECT_EQ(qvs.substr(line2, qvs.find("\r\n", line2) - line2), std::string(1, first) + rest);
}

// A site made by mksite for the group, in a folder every user may pass through, with the
// printers and poles captured outside it.
class SharedSite : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = cannotChangeUsers()) GTEST_SKIP() << *why;
    ASSERT_TRUE(tmp_.made());
    oldUmask_ = ::umask(022);
    ::chmod(tmp_.dir().c_str(), 0755);
    site_ = tmp_.dir() / "cinema";
    captures_ = tmp_.dir() / "captures";
    fs::create_directories(captures_);
    ::chmod(captures_.c_str(), 0777);
    ASSERT_EQ(std::system((bin("mksite") + " " + site_.string() + " --group " +
                           std::to_string(kGroup) + " >/dev/null")
                              .c_str()),
              0);
  }
  void TearDown() override {
    if (oldUmask_) ::umask(*oldUmask_);
  }

  PtyOptions at(int station, const char* term = "xterm-256color") const {
    PtyOptions o;
    o.term = term;
    o.cwd = site_.string();
    const std::string n = std::to_string(station);
    o.env = {{"BOX_STATION", n},
             {"PATH", std::string(BOX_BIN_DIR) + ":/usr/bin:/bin"},
             {"LPT1", (captures_ / ("lpt" + n + ".cap")).string()},
             {"COM1", (captures_ / ("com" + n + ".cap")).string()},
             {"COM2", (captures_ / ("com" + n + ".cap")).string()}};
    return o;
  }
  PtyOptions as(uid_t uid, const char* program, int station,
                const char* term = "xterm-256color") const {
    PtyOptions o = at(station, term);
    o.args = asUser(uid, bin(program));
    return o;
  }

  void renameTheatreAs(uid_t uid, const char* term, char first, const std::string& rest) {
    PtyProcess p(kSetpriv, as(uid, "setpanel", uid == kCashierA ? 1 : 2, term));
    renameTheatre(p, site_, first, rest);
  }

  std::string journal() const {
    for (const auto& e : fs::directory_iterator(site_ / "data/JOURNAL"))
      if (e.path().extension() == ".JNL") return test::TempSite::get(e.path());
    return {};
  }

  test::TempSite tmp_{"box-shared-site"};
  std::optional<mode_t> oldUmask_;
  fs::path site_, captures_;
};

TEST_F(SharedSite, TwoUsersStartTheDayImportSellAndEditAndEveryFileStaysTheGroups) {
  // Cashier A starts the day from the menu's initialisation.
  {
    PtyProcess day(kSetpriv, as(kCashierA, "prepnet", 1));
    ASSERT_TRUE(
        day.waitUntil([&] { return screenHas(day, "Initialize the sales day now?"); }, kWait))
        << day.dump();
    day.sendText("Y");
    EXPECT_EQ(day.waitExit(kWait), 0) << day.dump();
  }
  ASSERT_TRUE(fs::exists(site_ / "data/LOG.DAT"));

  // Cashier B imports the week's program.
  test::TempSite::put(captures_ / "week.csv",
                      "feature,title,rating,locked,showing,time,capacity,auditorium,categories\r\n"
                      "1,THE LONG VOYAGE HOME,PG,N,1,7:30,100,1,YYNNNN\r\n");
  ASSERT_EQ(
      runAs(kCashierB, site_, bin("filmcfg"), {"--import", (captures_ / "week.csv").string()}), 0);

  // Both sell at once, each from its own terminal number.
  PtyProcess one(kSetpriv, as(kCashierA, "vendr1", 1));
  PtyProcess two(kSetpriv, as(kCashierB, "vendr1", 2));
  for (PtyProcess* t : {&one, &two}) {
    ASSERT_TRUE(t->waitUntil([&] { return screenHas(*t, "SELECT FEATURE"); }, kWait)) << t->dump();
    t->sendKey(kKeyF1);  // feature 1
  }
  for (PtyProcess* t : {&one, &two})
    ASSERT_TRUE(t->waitUntil([&] { return screenHas(*t, "SEATS REMAINING:"); }, kWait))
        << t->dump();
  for (PtyProcess* t : {&one, &two}) {
    t->sendKey(kKeyF1);  // one ADULT ticket
    t->sendKey(' ');
  }
  ASSERT_TRUE(one.waitUntil(
      [&] {
        const std::string j = journal();
        return j.find("1\r\n") != std::string::npos && j.find("2\r\n") != std::string::npos;
      },
      kWait))
      << journal() << one.dump() << two.dump();
  // F8 leaves; typed while the sale still prints or the terminal restarts, it is dropped and
  // typed again.
  for (PtyProcess* t : {&one, &two}) {
    int status = -1;
    for (int tries = 0; tries < 20 && status == -1; ++tries) {
      t->sendKey(kKeyF8);
      status = t->waitExit(500);
    }
    EXPECT_EQ(status, 0) << t->dump();
  }

  // Each edits a setting: A under xterm, then B under the Linux console's TERM.
  renameTheatreAs(kCashierA, "xterm", 'X', "ABC");
  renameTheatreAs(kCashierB, "linux", 'Y', "DEF");

  // Every file and folder is the group's to read and write, the folders set-group-id.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(site_)) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kGroup) << e.path();
    if (S_ISDIR(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 02070, 02070u) << e.path();
    } else {
      ++files;
      EXPECT_EQ(st.st_mode & 0060, 0060u) << e.path();
    }
  }
  EXPECT_GT(files, 10);
}

TEST_F(SharedSite, ALockFileTheUserMayNotWriteIsNamedOnTheScreen) {
  // Left by an old install: root's, read-only for everyone else.
  test::TempSite::put(site_ / "data/VENDR2.DAT", "");
  ASSERT_EQ(::chown((site_ / "data/VENDR2.DAT").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod((site_ / "data/VENDR2.DAT").c_str(), 0644), 0);
  PtyProcess t(kSetpriv, as(kCashierB, "vendr1", 2));
  ASSERT_TRUE(t.waitForText(3, 17, "*** TERMINAL ALREADY RUNNING OR SHARE ERROR ***", kWait))
      << t.dump();
  EXPECT_TRUE(t.waitForText(
      25, 1, "data\\VENDR2.DAT is read-only or may not be written (77 access denied)", kWait))
      << t.dump();
  t.sendKey(' ');
  EXPECT_EQ(t.waitExit(kWait), 1);
}

// No other user needed: the site of one PC.
class OneSite : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.made()); }
  PtyOptions at(const fs::path& cwd) const {
    PtyOptions o;
    o.cwd = cwd.string();
    o.env = {{"LPT1", (tmp_.dir() / "lpt1.cap").string()},
             {"COM1", (tmp_.dir() / "com1.cap").string()}};
    return o;
  }
  test::TempSite tmp_{"box-one-site"};
};

TEST_F(OneSite, HomeAsTheLinuxConsoleAndPuttySendItMovesToTheStartOfAField) {
  const fs::path site = tmp_.dir() / "cinema";
  ASSERT_EQ(std::system((bin("mksite") + " " + site.string() + " >/dev/null").c_str()), 0);
  for (const char* term : {"xterm", "linux"}) {
    SCOPED_TRACE(term);
    PtyOptions o = at(site);
    o.term = term;
    PtyProcess p(bin("setpanel"), o);
    renameTheatre(p, site, term[0] == 'x' ? 'X' : 'L', "ABC");
  }
}

TEST_F(OneSite, AnUnmountedShareIsNamedOnTheAlreadyRunningScreen) {
  fs::create_directories(tmp_.dir() / "unmounted");
  PtyProcess t(bin("vendr1"), at(tmp_.dir() / "unmounted"));
  ASSERT_TRUE(t.waitForText(3, 17, "*** TERMINAL ALREADY RUNNING OR SHARE ERROR ***", kWait))
      << t.dump();
  EXPECT_TRUE(
      t.waitUntil([&] { return screenHas(t, "the folder data is missing or not mounted"); }, kWait))
      << t.dump();
  t.sendKey(' ');
  EXPECT_EQ(t.waitExit(kWait), 1);
  EXPECT_FALSE(fs::exists(tmp_.dir() / "unmounted/data"));
}

TEST_F(OneSite, AJournalThatLeadsOutOfTheSiteIsRefusedAndItsTargetUntouched) {
  const fs::path site = tmp_.dir() / "cinema";
  ASSERT_EQ(std::system((bin("mkdemo") + " " + site.string() + " >/dev/null").c_str()), 0);
  // The demo's day names data\JOURNAL\yyyymmdd.JNL, not written yet: make it a link out.
  const std::string pointer = test::TempSite::get(site / "data/LOG.DAT");
  const std::string name = pointer.substr(pointer.find("JOURNAL\\") + 8, 12);
  test::TempSite::put(tmp_.dir() / "elsewhere.txt", "KEEP\r\n");
  fs::create_symlink(tmp_.dir() / "elsewhere.txt", site / "data/JOURNAL" / name);

  PtyProcess t(bin("vendr1"), at(site));
  ASSERT_TRUE(t.waitForText(25, 1, "  Terminal #1 ", kWait)) << t.dump();
  // Keys typed while the screen is still being set up are dropped: type until one counts.
  ASSERT_TRUE(test::enterSale(t, {kKeyF1}, 6.50f, kWait)) << t.dump();
  t.sendKey(' ');
  // The message may arrive in pieces: wait for all of it.
  ASSERT_TRUE(t.waitUntil(
      [&] {
        return screenHas(t, "THE FILE IS A LINK OUT OF THE SITE") &&
               screenHas(t, "CANNOT WRITE DATA\\JOURNAL\\" + name) &&
               screenHas(t, "NO TICKET WAS SOLD");
      },
      kWait))
      << t.dump();
  EXPECT_EQ(test::TempSite::get(tmp_.dir() / "elsewhere.txt"), "KEEP\r\n");
  EXPECT_EQ(test::TempSite::get(tmp_.dir() / "lpt1.cap").find("ADULT"), std::string::npos);
}

}  // namespace
}  // namespace box
