// The box office as the .deb installs it, run from a root it was unpacked into: every program
// and man page is there, and a sale on the unpacked vendr1 prints and books.
//
//   BOX_PACKAGE_ROOT=/tmp/root build/release/bin/test_package     (tools/test.sh does this)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::TempSite;

class UnpackedPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("BOX_PACKAGE_ROOT");
    if (!root || !*root) GTEST_SKIP() << "BOX_PACKAGE_ROOT names no unpacked package";
    root_ = root;
    bin_ = root_ / "usr" / "bin";
  }
  fs::path root_, bin_;
};

bool executable(const fs::path& p) {
  return ::access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p);
}

// Runs a program to its end; its exit status, or -1.
int run(const fs::path& program, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string journalOf(const fs::path& site) {
  for (const auto& e : fs::recursive_directory_iterator(site / "data")) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".JNL") return TempSite::get(e.path());
  }
  return {};
}

TEST_F(UnpackedPackage, HoldsEveryProgramWithItsManPageTheDocsAndTheExamples) {
  std::istringstream programs(BOX_PROGRAMS);
  for (std::string name; programs >> name;) {
    EXPECT_TRUE(executable(bin_ / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(root_ / "usr/share/man/man1" / (name + ".1.gz"))) << name;
  }
  const fs::path doc = root_ / "usr/share/doc/boxoffice";
  for (const char* file : {"README.md", "setup.md", "copyright", "changelog.gz",
                           "examples/getty@tty1.service.d/autologin.conf", "examples/profile",
                           "examples/smb.conf", "examples/exports"})
    EXPECT_TRUE(fs::is_regular_file(doc / file)) << file;
  EXPECT_FALSE(fs::exists(root_ / "etc")) << "nothing is activated by installing";
}

// Debian's own checker on the built package: no error, and the programs hardened (PIE,
// fortified calls, relocations bound at start), which it reports only as information.
TEST(PackageChecks, LintianFindsNoErrorAndEveryProgramHardened) {
  const char* deb = std::getenv("BOX_PACKAGE_DEB");
  if (!deb || !*deb) GTEST_SKIP() << "BOX_PACKAGE_DEB names no built package";
  if (std::system("command -v lintian >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "lintian is not installed (tools/bootstrap.sh installs it)";
  const std::string package = fs::absolute(deb).string();
  TempSite tmp("box-lintian");
  ASSERT_TRUE(tmp.made());
  const std::string cmd =
      "lintian --display-info --tag-display-limit 0 '" + package + "' >lintian.out 2>lintian.err";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << cmd;
  const std::string out = TempSite::get("lintian.out");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_EQ(line.find("hardening-"), std::string::npos) << line;
  }
  // Exit 2 is lintian itself failing; 1 only follows an error tag, caught above.
  EXPECT_NE(WEXITSTATUS(rc), 2) << TempSite::get("lintian.err");
}

TEST_F(UnpackedPackage, SellsOneTicketFromADemoSite) {
  TempSite tmp("box-package");
  ASSERT_TRUE(tmp.made());
  const fs::path site = tmp.dir() / "cinema";
  ASSERT_EQ(run(bin_ / "mkdemo", {site.string()}), 0);
  ASSERT_TRUE(fs::is_directory(site / "data"));

  test::PtyOptions o;
  o.cwd = site.string();
  o.env = {{"LPT1", (tmp.dir() / "printer.cap").string()},
           {"COM1", (tmp.dir() / "pole.cap").string()},
           {"PATH", bin_.string() + ":/usr/bin:/bin"}};
  {
    test::PtyProcess p((bin_ / "vendr1").string(), o);
    ASSERT_TRUE(p.waitForText(25, 1, "  Terminal #1 ", 10000)) << p.dump();
    p.sendKey(kKeyF1);  // one ADULT ticket of the first feature
    p.sendKey(' ');     // print and book it
    ASSERT_TRUE(
        p.waitUntil([&] { return journalOf(site).find("\r\n") != std::string::npos; }, 10000))
        << p.dump();
  }
  const std::string journal = journalOf(site);
  EXPECT_EQ(journal.size(), 81u) << journal;  // one whole line
  EXPECT_NE(journal.find("*****1000"), std::string::npos) << journal;
  const std::string printer = TempSite::get(tmp.dir() / "printer.cap");
  EXPECT_NE(printer.find("ADULT $ 6.50 - # 1000 "), std::string::npos) << printer;
}

}  // namespace
}  // namespace box
