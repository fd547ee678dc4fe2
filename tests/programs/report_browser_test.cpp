// The report page in a real browser: headless Chromium loads it from the disk and gives back
// the document it built, which must hold the totals and a drawn bar for every showing; and
// the page laid out at a desktop's and a phone's width, measured by a script in the browser.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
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

class ReportPageInBrowser : public test::ReportSite {
 protected:
  // Headless Chromium's command line, up to the page to load.
  std::vector<std::string> browser(const std::string& chromium) const {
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
    return args;
  }
};

TEST_F(ReportPageInBrowser, LoadsWithTheTotalsAndABarForEveryShowing) {
  const std::string chromium = onPath("chromium");
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (tools/bootstrap.sh installs it)";
  const std::string page = (dir_ / "period.htm").string();
  ASSERT_EQ(runReportCommand({"--from", "2026-03-14", "--to", "2026-03-15", "--html", page},
                             systemClock(), stderr),
            kReportDone);

  std::vector<std::string> args = browser(chromium);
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
  EXPECT_NE(doc.find("Net money<b>$43.00</b>"), std::string::npos);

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

// Measures the page as the browser lays it out in a frame `width` pixels wide: lines of
//   viewport <width> <page scroll width>
//   table <section> <scroll width> <width shown>
//   row <section> <first cell left> <right> <kept column left> <right>   (-1 -1: none)
//   label <chart> <left> <right> <chart width>    (SVG units)
//   hour <first cell of a row of the hours table>
std::string probeFrame(const std::string& page, int width) {
  return "<!DOCTYPE html>\n<html><body style=\"margin:0\">\n<iframe id=\"f\" src=\"" + page +
         "\" style=\"border:0;width:" + std::to_string(width) +
         "px;height:8000px\"></iframe>\n<script>\n"
         R"(window.addEventListener('load', function () {
  const f = document.getElementById('f'), d = f.contentDocument, w = f.contentWindow;
  const lines = ['viewport ' + w.innerWidth + ' ' + d.documentElement.scrollWidth];
  const r = v => Math.round(v * 10) / 10;
  d.querySelectorAll('.tbl').forEach(t => {
    const id = t.closest('section').id;
    lines.push('table ' + id + ' ' + t.scrollWidth + ' ' + t.clientWidth);
    t.querySelectorAll('tr').forEach(tr => {
      const a = tr.children[0].getBoundingClientRect(), k = tr.querySelector('.key');
      const b = k ? k.getBoundingClientRect() : {left: -1, right: -1};
      lines.push('row ' + id + ' ' + r(a.left) + ' ' + r(a.right) + ' ' + r(b.left) + ' ' +
                 r(b.right));
    });
  });
  d.querySelectorAll('svg.chart-svg').forEach(svg => {
    const vb = svg.viewBox.baseVal;
    svg.querySelectorAll('text').forEach(tx => {
      const b = tx.getBBox();
      lines.push('label ' + svg.dataset.chart + ' ' + r(b.x) + ' ' + r(b.x + b.width) + ' ' +
                 vb.width);
    });
  });
  d.querySelectorAll('#hours tbody tr').forEach(tr => lines.push('hour ' +
                                                                tr.children[0].textContent));
  const pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = lines.join('\n');
  document.body.appendChild(pre);
});
</script>
</body></html>
)";
}

TEST_F(ReportPageInBrowser, FitsADesktopAndKeepsItsKeyColumnsOnAPhone) {
  const std::string chromium = onPath("chromium");
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (tools/bootstrap.sh installs it)";
  // A busy day: a long title, six-figure counts and amounts, nine terminals, sales past
  // midnight and a title the schedule no longer has.
  std::string day;
  for (int i = 0; i < 20000; ++i) {
    const std::string terminal = std::to_string(1 + i % 9);
    day += test::ticketLine(i % 2 ? "19:05:00" : "23:40:00", "STAR WAGON", "7:30", "*****1000",
                            "ADULT", "$ 6.50", terminal);
    day += test::ticketLine("00:20:00", "DUST, DAWN AND DAYBREAK", "12:30", "*****2000", "SENIOR",
                            "$99.99", terminal);
  }
  day += test::ticketLine("21:00:00", "NIGHT TRAIN", "9:15", "*******12", "=SUM(A1)", "$ 4.50");
  put("data/JOURNAL/20260316.JNL", day);
  const std::string page = (dir_ / "busy.htm").string();
  ASSERT_EQ(runReportCommand({"--day", "2026-03-16", "--html", page}, systemClock(), stderr),
            kReportDone);

  for (const int width : {1280, 390}) {
    SCOPED_TRACE(width);
    const std::string frame = "frame" + std::to_string(width) + ".htm";
    put(frame, probeFrame("busy.htm", width));
    std::vector<std::string> args = browser(chromium);
    args.push_back("--window-size=" + std::to_string(width + 100) + ",1000");
    args.push_back("--allow-file-access-from-files");  // the frame's script reads the page
    args.push_back("--dump-dom");
    args.push_back("file://" + (dir_ / frame).string());
    const std::string dom = (dir_ / "dom.html").string(), log = (dir_ / "browser.log").string();
    ASSERT_EQ(run(args, dom, log), 0) << get("browser.log");
    const std::string doc = get("dom.html");
    const auto at = doc.find("<pre id=\"probe\">");
    ASSERT_NE(at, std::string::npos) << doc << get("browser.log");
    std::istringstream probe(doc.substr(at + 16, doc.find("</pre>", at) - at - 16));

    int tables = 0, labels = 0;
    std::vector<std::string> hours;
    std::string line;
    while (std::getline(probe, line)) {
      std::istringstream in(line);
      std::string kind, what;
      in >> kind;
      if (kind == "viewport") {
        double shown = 0, scroll = 0;
        in >> shown >> scroll;
        EXPECT_EQ(shown, width);
        EXPECT_LE(scroll, shown) << "the page itself scrolls sideways";
      } else if (kind == "table") {
        double scroll = 0, shown = 0;
        in >> what >> scroll >> shown;
        ++tables;
        if (width == 1280) {
          EXPECT_LE(scroll, shown) << "table " << what << " scrolls sideways";
        }
      } else if (kind == "row") {
        double firstLeft = 0, firstRight = 0, keyLeft = 0, keyRight = 0;
        in >> what >> firstLeft >> firstRight >> keyLeft >> keyRight;
        EXPECT_GE(firstLeft, 0) << line;
        EXPECT_LE(firstRight, width) << line;
        if (keyLeft >= 0) {
          EXPECT_GE(keyLeft, firstRight - 0.5) << "the key column covers the first: " << line;
          EXPECT_LE(keyRight, width) << "the key column is out of view: " << line;
        }
      } else if (kind == "label") {
        double left = 0, right = 0, chartWidth = 0;
        in >> what >> left >> right >> chartWidth;
        ++labels;
        EXPECT_GE(left, 0) << "a label leaves its chart: " << line;
        EXPECT_LE(right, chartWidth) << "a label leaves its chart: " << line;
      } else if (kind == "hour") {
        in >> what;
        hours.push_back(what);
      }
    }
    EXPECT_EQ(tables, 5);
    EXPECT_GT(labels, 20);
    // The sales day's order: from the evening past midnight.
    EXPECT_EQ(hours,
              (std::vector<std::string>{"19:00", "20:00", "21:00", "22:00", "23:00", "00:00"}));
  }
  const std::string html = get("busy.htm");
  EXPECT_NE(html.find("Net money<b>$2,129,804.50</b>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"n key\">$1,999,800.00</td>"), std::string::npos);
}

}  // namespace
}  // namespace box
