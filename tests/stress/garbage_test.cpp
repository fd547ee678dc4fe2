// Every data file of a site in turn truncated, emptied, filled with random bytes or made huge;
// the terminal, the refund program and the menu each start on it, show what they can and go on
// waiting for the cashier, without a crash (the sanitizer build turns any fault into one).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "console/memconsole.h"
#include "datafiles/demosite.h"
#include "menu/launcher.h"
#include "menu/menu.h"
#include "printing/buildtraits.h"
#include "refund/refund.h"
#include "stress_site.h"
#include "terminal/terminal.h"

namespace box::stress {
namespace {

namespace fs = std::filesystem;

enum class Damage { Truncated, Emptied, Random, Huge };
const char* damageName(Damage d) {
  switch (d) {
    case Damage::Truncated: return "truncated";
    case Damage::Emptied: return "emptied";
    case Damage::Random: return "random bytes";
    case Damage::Huge: return "made huge";
  }
  return "";
}

void damage(const fs::path& p, Damage d, std::mt19937& rng) {
  std::string bytes = slurp(p);
  const auto noise = [&rng](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  switch (d) {
    case Damage::Truncated: bytes.resize(bytes.size() / 2 + (bytes.size() > 2 ? 1 : 0)); break;
    case Damage::Emptied: bytes.clear(); break;
    case Damage::Random: bytes = noise(std::max<std::size_t>(bytes.size(), 300)); break;
    case Damage::Huge: bytes += noise(4u << 20); break;
  }
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Starts nothing: the menu's children are not what is tested here.
struct NoLauncher final : Launcher {
  std::string find(std::string_view) override { return ""; }
  Result<int> run(const std::string&) override { return 0; }
  Status replace(const std::string&) override { return Status::ok(); }
  Result<int> runDos(std::string_view) override { return 0; }
  Result<int> runShell() override { return 0; }
  void say(std::string_view) override {}
};

enum class Program { Terminal, Refund, Menu };

// In a child: runs the program on the damaged site for a few seconds of its own clock.
// 0 = it ran and shows something (`expect` at row `row`, when given), 3 = a blank screen or
// not the expected text, 4 = it threw.
[[noreturn]] void runProgram(Program p, int row = 0, const std::string& expect = "") {
  alarm(60);  // a program that stops taking keys is a failure too, not a hung test run
  MemConsole console(DateTime{2024, 3, 5, 19, 0, 0, 0});
  console.pushKeys({MemConsole::Advance{2500}, MemConsole::Advance{2500}});
  int rc = 0;
  try {
    switch (p) {
      case Program::Terminal:
        (void)runTerminalOnce(console, buildTraits(TerminalBuild::Receipt), {});
        break;
      case Program::Refund: (void)runRefunds(console); break;
      case Program::Menu: {
        NoLauncher launcher;
        MenuEnv env{console, launcher, [] { return std::int64_t{600000}; },
                    [] { return std::string("Version 6.22"); }};
        (void)runMenu(env, false);
        break;
      }
    }
  } catch (const ScriptExhausted&) {
    // Waiting for the next key: where a program that copes with the site ends up.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    rc = 4;
  } catch (...) {
    rc = 4;
  }
  if (rc == 0) {
    rc = 3;
    for (int r = 1; r <= 25 && rc == 3; ++r)
      if (console.rowText(r).find_first_not_of(' ') != std::string::npos) rc = 0;
    if (row > 0 && console.rowText(row).find(expect) == std::string::npos) rc = 3;
  }
  std::fflush(stderr);
  _exit(rc);
}

class GarbageSite : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/box-garbage-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    pristine_ = fs::path(tmpl) / "pristine";
    fs::create_directories(pristine_);
    ASSERT_TRUE(writeDemoSite(pristine_.string(), DateTime{2024, 3, 5, 19, 0, 0, 0}).isOk());
    work_ = fs::path(tmpl) / "work";
    setenv("LPT1", "/dev/null", 1);
    setenv("COM1", "/dev/box-no-pole", 1);
    setenv("COM2", "/dev/box-no-pole", 1);
  }
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(pristine_.parent_path(), ec);
  }
  fs::path old_, pristine_, work_;
};

TEST_F(GarbageSite, EveryProgramStartsOnEveryDamagedFile) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(pristine_ / "data"))
    if (e.is_regular_file()) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  std::mt19937 rng(1234);
  for (const fs::path& file : files) {
    for (Damage d : {Damage::Truncated, Damage::Emptied, Damage::Random, Damage::Huge}) {
      for (Program p : {Program::Terminal, Program::Refund, Program::Menu}) {
        fs::remove_all(work_);
        fs::copy(pristine_, work_, fs::copy_options::recursive);
        damage(work_ / "data" / file, d, rng);
        fs::current_path(work_);
        std::fflush(stdout);
        const pid_t pid = fork();
        // Without a sales day the terminal says so and goes no further.
        const bool noDay = p == Program::Terminal && file == "LOG.DAT" && d == Damage::Emptied;
        if (pid == 0) {
          if (noDay) runProgram(p, 3, "*** SYSTEM NOT INITIALIZED FOR TICKET SALES ***");
          runProgram(p);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        fs::current_path(old_);
        const char* who = p == Program::Terminal ? "terminal"
                          : p == Program::Refund ? "refund"
                                                 : "menu";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << who << " with " << file << " " << damageName(d) << ": "
            << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                    : "exit " + std::to_string(WEXITSTATUS(status)));
      }
    }
  }
}

}  // namespace
}  // namespace box::stress
