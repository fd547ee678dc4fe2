// The report page in a real browser: headless Chromium loads it from the disk and gives back
// the document it built, which must hold the totals and a drawn bar for every showing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "report_site.h"
#include "siteprog/reportrun.h"

extern char** environ;

namespace box {
namespace {

std::string onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && dir[0] == '/') {
      const std::string full = dir + "/" + program;
      if (access(full.c_str(), X_OK) == 0) return full;
    }
    at = end + 1;
  }
  return {};
}

// Runs a program with standard output and error to files; its exit status, -1 when it could
// not be started or did not end normally.
int run(std::vector<std::string> args, const std::string& out, const std::string& err) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The text of the chart `id` in the document, from its <svg to its </svg>.
std::string chart(const std::string& dom, const std::string& id) {
  const auto at = dom.find("data-chart=\"" + id + "\"");
  if (at == std::string::npos) return {};
  const auto start = dom.rfind("<svg", at);
  const auto end = dom.find("</svg>", at);
  if (start == std::string::npos || end == std::string::npos) return {};
  return dom.substr(start, end - start);
}

// The widths of the chart's bars, in the order drawn.
std::vector<double> barWidths(const std::string& svg) {
  std::vector<double> widths;
  for (std::size_t at = 0; (at = svg.find("<rect", at)) != std::string::npos; ++at) {
    const std::string rect = svg.substr(at, svg.find('>', at) - at);
    if (rect.find("class=\"bar\"") == std::string::npos) continue;
    const auto w = rect.find(" width=\"");
    widths.push_back(w == std::string::npos ? 0.0 : std::atof(rect.c_str() + w + 8));
  }
  return widths;
}

class ReportPageInBrowser : public test::ReportSite {};

TEST_F(ReportPageInBrowser, LoadsWithTheTotalsAndABarForEveryShowing) {
  const std::string chromium = onPath("chromium");
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (tools/bootstrap.sh installs it)";
  const std::string page = (dir_ / "period.htm").string();
  ASSERT_EQ(runReportCommand({"--from", "2026-03-14", "--to", "2026-03-15", "--html", page},
                             systemClock(), stderr),
            kReportDone);

  std::vector<std::string> args{"timeout",
                                "120",
                                chromium,
                                "--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--user-data-dir=" + (dir_ / "browser-profile").string()};
  if (geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
  args.push_back("--dump-dom");
  args.push_back("file://" + page);
  const std::string dom = (dir_ / "dom.html").string(), log = (dir_ / "browser.log").string();
  ASSERT_EQ(run(args, dom, log), 0) << get("browser.log");
  const std::string doc = get("dom.html");
  ASSERT_NE(doc.find("</html>"), std::string::npos) << doc << get("browser.log");
  // Nothing failed to load and nothing ran.
  for (const char* failure : {"net::ERR", "Uncaught", "Failed to load"}) {
    EXPECT_EQ(get("browser.log").find(failure), std::string::npos) << failure << "\n"
                                                                   << get("browser.log");
  }

  EXPECT_NE(doc.find("<h1>BIJOU PALACE</h1>"), std::string::npos);
  EXPECT_NE(doc.find("for the period 2026-03-14 to 2026-03-15"), std::string::npos);
  EXPECT_NE(doc.find("Tickets sold<b>11</b>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("Refunded<b>3</b>"), std::string::npos);
  EXPECT_NE(doc.find("Net tickets<b>8</b>"), std::string::npos);
  EXPECT_NE(doc.find("Net money<b>43.00</b>"), std::string::npos);

  // Bars per chart: three showings (each with a sale and a capacity), three categories, two
  // terminals; the hours from 14:00 to 21:00, of which three sold.
  struct Bars {
    const char* chart;
    std::size_t drawn;  // bars longer than zero
    std::size_t all;
  };
  for (const Bars& b : {Bars{"showings", 3, 3}, Bars{"occupancy", 3, 3}, Bars{"categories", 3, 3},
                        Bars{"terminals", 2, 2}, Bars{"hours", 3, 8}}) {
    const std::vector<double> widths = barWidths(chart(doc, b.chart));
    std::size_t drawn = 0;
    for (double w : widths) drawn += w > 0 ? 1 : 0;
    EXPECT_EQ(widths.size(), b.all) << b.chart;
    EXPECT_EQ(drawn, b.drawn) << b.chart;
  }
}

}  // namespace
}  // namespace box
