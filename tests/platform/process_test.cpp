/*
 * Tries the program search, the shell calls and the translated DOS command lines against small
 * scripts written for each test, then the free-memory figure. The fixture puts its own bin
 * directory on PATH, and a test judges a call by its exit status or by the file the script leaves
 * behind. PATH and the current directory belong to the whole process, so they are set up before
 * each test and put back after it. Work that replaces the process or lowers its limits runs in a
 * forked child, whose exit status carries the verdict back.
 */
#include "platform/process.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/memory.h"
#include "site_dir.h"

namespace box {
namespace {

using test::SiteDir;

// A site directory with a bin directory of its own on PATH (an absolute entry), and the
// relative entries "." and "" that a careless PATH carries.
class Programs : public SiteDir {
 protected:
  void SetUp() override {
    SiteDir::SetUp();
    bin_ = (dir_ / "bin").string();
    std::filesystem::create_directory(bin_);
    const char* old = getenv("PATH");
    // Copied into a string before setenv runs, because the pointer getenv gave need not survive
    // the change. A missing PATH is kept as an empty string.
    oldPath_ = old != nullptr ? old : "";
    // Splits at the colons into ".", an empty entry, bin_ and then the old entries. bin_ stands
    // before the old PATH, so a test's script wins over an installed program of the same name.
    setenv("PATH", (".::" + bin_ + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    SiteDir::TearDown();
  }
  static void script(const std::string& path, const std::string& body) {
    put(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
  }

  std::string bin_;
  std::string oldPath_;
};

TEST_F(Programs, FoundInPathButNeverInTheCurrentDirectory) {
  script("boxprobe", "exit 0");  // in the current directory only
  script("data/boxprobe", "exit 0");
  // The "." and empty PATH entries would both lead to this script, so an empty answer shows that
  // neither is searched. A relative name with a slash is refused as well.
  EXPECT_EQ(findProgram("boxprobe"), "");
  EXPECT_EQ(findProgram("./boxprobe"), "");
  EXPECT_EQ(findProgram("data/boxprobe"), "");

  script(bin_ + "/tstdrw", "exit 0");
  EXPECT_EQ(findProgram("TSTDRW"), bin_ + "/tstdrw");  // DOS names carry no case
  EXPECT_EQ(findProgram(bin_ + "/tstdrw"), bin_ + "/tstdrw");
  // Written by put alone, without the chmod that script adds, so it is on PATH but not executable.
  put(bin_ + "/notexec", "");
  EXPECT_EQ(findProgram("notexec"), "");
}

TEST_F(Programs, OwnDirectoryComesBeforePath) {
  const std::string own = ownProgramDir();
  ASSERT_FALSE(own.empty());
  // ownProgramDir() lies outside the fixture's directory, so the process id keeps the name from
  // clashing with another run, and the test removes the file itself.
  const std::string name = "boxown" + std::to_string(getpid());
  script(bin_ + "/" + name, "exit 1");
  script(own + "/" + name, "exit 0");
  EXPECT_EQ(findProgram(name), own + "/" + name);
  std::filesystem::remove(own + "/" + name);
  EXPECT_EQ(findProgram(name), bin_ + "/" + name);
}

TEST_F(Programs, ChildExitStatusIsReturned) {
  EXPECT_EQ(*runChild("exit 3"), 3);
  EXPECT_EQ(*runChild("true"), 0);
  // The shell kills itself with signal 9, which is reported in the shell's manner as 128 + 9 =
  // 137.
  EXPECT_EQ(*runChild("kill -9 $$"), 128 + 9);
}

TEST_F(Programs, QuotedWordReachesTheChildLiterally) {
  const std::string word = "it's $HOME; *  \"x\"";
  EXPECT_EQ(*runChild("printf %s " + shellQuote(word) + " > q.txt"), 0);
  EXPECT_EQ(get("q.txt"), word);
}

struct DosLine {
  const char* dos;
  int status;
  const char* output;  // contents of OUT.TXT afterwards, or nullptr for no such file
};

TEST_F(Programs, DosCommandLinesRunTheirLinuxForms) {
  put("SYSTEM.LOG", "08:00 start\r\n");
  script(bin_ + "/TSTDRW", "echo drawer; exit 4");
  script("TSTDRW", "echo wrong >OUT.TXT; exit 9");  // a plant in the shared directory
  const DosLine cases[] = {
      {"TSTDRW > NUL", 4, nullptr},
      {"tstdrw >NUL", 4, nullptr},
      {"TSTDRW > out.txt", 4, "drawer\n"},
      {"TYPE C:\\system.log > OUT.TXT", 0, "08:00 start\r\n"},
      {"TYPE C:\\SYSTEM.LOG|more > OUT.TXT", 0, "08:00 start\r\n"},
      {"NOSUCHPROGRAM > NUL", 127, nullptr},
  };
  for (const DosLine& c : cases) {
    SCOPED_TRACE(c.dos);
    // An earlier row may have left OUT.TXT behind, which would spoil the check for no file.
    std::filesystem::remove("OUT.TXT");
    EXPECT_EQ(*runDosCommand(c.dos), c.status);
    if (c.output == nullptr) {
      EXPECT_FALSE(std::filesystem::exists("OUT.TXT"));
    } else {
      EXPECT_EQ(get("OUT.TXT"), c.output);
    }
  }
  EXPECT_EQ(translateDosCommand("TSTDRW > NUL"), "'" + bin_ + "/TSTDRW' >/dev/null");
}

TEST_F(Programs, VersionLineNamesTheSystem) {
  EXPECT_EQ(*runDosCommand("VER > OUT.TXT"), 0);
  EXPECT_EQ(get("OUT.TXT"), systemVersionLine() + "\n");
  EXPECT_EQ(systemVersionLine().rfind("Linux ", 0), 0u);
}

TEST_F(Programs, ReplaceRunsTheProgramInPlaceOrReportsWhyNot) {
  script(bin_ + "/tstlive1", "echo \"$1|$2\" > OUT.TXT; exit 7");
  const pid_t pid = fork();
  if (pid == 0) {
    (void)replaceWith("TSTLIVE1", {"/NOPRINT", "x y"});
    // Reached only if replaceWith came back. 99 differs from the script's 7, and _exit keeps the
    // child from running the parent's exit handlers.
    _exit(99);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 7);
  EXPECT_EQ(get("OUT.TXT"), "/NOPRINT|x y\n");
  script("tstrefund", "exit 0");
  // The script is in the current directory only, so the search fails and the call returns. That is
  // why no fork is needed here.
  EXPECT_EQ(replaceWith("tstrefund", {}), ErrorCode::FileNotFound);
}

TEST(FreeMemory, IsCappedToTheSixDigitFieldAndHonoursAnAddressLimit) {
  const std::int64_t free = freeMemoryBytes();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, 999'999'999);

  // Under a tight address-space limit the figure is the room left under it.
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit lim{};
    getrlimit(RLIMIT_AS, &lim);
    std::int64_t vm = 0;
    if (FILE* f = fopen("/proc/self/status", "r")) {
      char line[256];
      while (fgets(line, sizeof line, f) != nullptr) {
        if (sscanf(line, "VmSize: %ld", &vm) == 1) break;
      }
      fclose(f);
    }
    const std::int64_t room = 64LL << 20;
    // VmSize is in kB, hence the 1024. The limit becomes the present size plus 64 MiB, so the
    // figure asked for next may not exceed 67108864.
    lim.rlim_cur = static_cast<rlim_t>(vm * 1024 + room);
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(2);
    const std::int64_t got = freeMemoryBytes();
    _exit(got > 0 && got <= room ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_EQ(WEXITSTATUS(st), 0);
}

}  // namespace
}  // namespace box
