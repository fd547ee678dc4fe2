// The real menu program: the product text switch, and the menu on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/keys.h"
#include "support/pty_harness.h"

namespace box {
namespace {

namespace fs = std::filesystem;

// BOX_BIN_DIR has to be a string literal, as the compiler joins it to the name.
const std::string kKorvelt = BOX_BIN_DIR "/korvelt";

// A temporary folder with data and bin in it, removed with all its contents when the test ends.
class Site {
 public:
  Site() {
    std::string templ = (fs::temp_directory_path() / "korvelt-e2e-XXXXXX").string();
    // mkdtemp writes the real name over the six X's in place, so templ is the path only after the
    // call.
    if (mkdtemp(templ.data()) != nullptr) dir_ = templ;
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "bin");
  }
  ~Site() {
    std::error_code ec;
    // The form with an error code does not throw, which a destructor must not do.
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }
  void write(const fs::path& rel, const std::string& text, bool executable = false) {
    // Binary mode keeps CR LF as given. The stream closes at the end of this statement, so a
    // script is complete and no longer open for writing when it is started.
    std::ofstream(dir_ / rel, std::ios::binary) << text;
    if (executable) fs::permissions(dir_ / rel, fs::perms::owner_all);
  }

 private:
  fs::path dir_;
};

// Runs the program with its output on a pipe; returns its exit status.
int runCaptured(const std::string& program, const std::vector<std::string>& args,
                const fs::path& cwd, std::string& out) {
  // Returns -1 when the pipe fails or the program is ended by a signal. Only standard output is
  // caught.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // _exit ends the child without running the test program's exit handlers or flushing its copied
    // buffers. 126 and 127 tell a failed chdir from a failed exec.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent holds a write end open, read never reports the end and the loop below would
  // hang.
  close(fds[1]);
  char buf[512];
  ssize_t n = 0;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a child with more output than the pipe holds would otherwise
  // block for good.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KorveltProgram, ProductTextTouchesNoFile) {
  Site site;
  std::string out;
  ASSERT_EQ(runCaptured(kKorvelt, {"/?"}, site.dir(), out), 0);
  EXPECT_EQ(out,
            "Quorvane Cinema Varnoquil Lite\nVersion 1.02\n\nCompile Date\nNovember 20, 2001\n\n" +
                std::string(38, '*') + "\n\n");
  EXPECT_TRUE(fs::is_empty(site.dir() / "data"));
}

test::PtyOptions menuOptions(const Site& site, const std::string& path) {
  test::PtyOptions o;
  o.cwd = site.dir().string();
  // The search path is fixed, so the outcome does not depend on the PATH of whoever runs the
  // tests.
  o.env = {{"PATH", path}};
  return o;
}

TEST(KorveltProgram, MissingProgramIsReportedAndTheMenuComesBack) {
  Site site;
  site.write("data/log.dat", "\"data\\journal.jnl\"\r\n\"12-24-2026\"\r\n");
  // Programs of the current directory are never run.
  site.write("filmcfg", "#!/bin/sh\necho WRONG PROGRAM; sleep 5\n", true);
  // A copy of the menu alone in its folder, so no filmcfg stands beside it.
  fs::copy_file(kKorvelt, site.dir() / "bin" / "korvelt");
  test::PtyProcess p((site.dir() / "bin" / "korvelt").string(), menuOptions(site, "/usr/bin:/bin"));
  ASSERT_TRUE(p.waitForText(6, 36, "MAIN MENU", 5000)) << p.dump();
  ASSERT_TRUE(p.waitForText(21, 5, "    AVAILABLE    ", 5000)) << p.dump();

  p.sendKey(kKeyEnter);  // 1. Features Menu
  ASSERT_TRUE(p.waitUntil(
      [&] { return p.rowText(24).find("Cannot start filmcfg") != std::string::npos; }, 5000))
      << p.dump();
  // A key puts the message away; the row must clear and the menu must still stand.
  p.sendKey(kKeySpace);
  ASSERT_TRUE(
      p.waitUntil([&] { return p.rowText(24).find("Cannot start") == std::string::npos; }, 5000))
      << p.dump();
  ASSERT_TRUE(p.waitForText(6, 36, "MAIN MENU", 5000)) << p.dump();
  EXPECT_EQ(p.rowText(10).find("WRONG"), std::string::npos);

  p.sendKey(kKeyF12);
  EXPECT_EQ(p.waitExit(5000), 0);
}

TEST(KorveltProgram, F1HandsOverToTheTerminalStartUpBesideTheMenu) {
  Site site;
  site.write("data/log.dat", "\"data\\journal.jnl\"\r\n\"12-24-2026\"\r\n");
  fs::copy_file(kKorvelt, site.dir() / "bin" / "korvelt");
  // Two programs of the same name, one beside the menu and one in the current directory: the text
  // on the screen tells which was started. The sleep keeps it running while the screen is read.
  site.write("bin/golive1", "#!/bin/sh\necho TERMINAL ONE STARTING; sleep 5\n", true);
  site.write("golive1", "#!/bin/sh\necho WRONG PROGRAM; sleep 5\n", true);
  test::PtyProcess p((site.dir() / "bin" / "korvelt").string(), menuOptions(site, "/usr/bin:/bin"));
  ASSERT_TRUE(p.waitForText(21, 5, "    AVAILABLE    ", 5000)) << p.dump();
  p.sendKey(kKeyF1);
  ASSERT_TRUE(p.waitUntil(
      [&] {
        // All rows are searched, since the started program prints wherever the cursor was left.
        for (int row = 1; row <= 25; ++row) {
          if (p.rowText(row).find("TERMINAL ONE STARTING") != std::string::npos) return true;
        }
        return false;
      },
      5000))
      << p.dump();
}

}  // namespace
}  // namespace box
