// rptcfg's screens: the choice of day or period, and the report with where its files went.
#include <filesystem>
#include <system_error>

#include "console/console.h"
#include "console/cp437.h"
#include "console/editor.h"
#include "console/keys.h"
#include "console/screen.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "siteprog/reportfiles.h"
#include "siteprog/reportrun.h"
#include "siteprog/salesday.h"
#include "siteprog/siteprogs.h"
#include "siteprog/sitescreen.h"

namespace box {

namespace {

constexpr const char* kTitle = "Sales Report";

// The host path an owner opens from a PC of the share.
std::string hostPath(const std::string& dosName) {
  // The error code form keeps a failure from throwing; the resolved path is then shown as it is.
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(resolveDosPath(dosName), ec);
  return ec ? resolveDosPath(dosName) : p.string();
}

// Half a report is no report: the file is replaced whole or stays as it was.
Status writeTextReport(const std::string& file, const std::vector<std::string>& report) {
  std::string text;
  // The lines go out in their own code page, without the UTF-8 conversion the command line makes
  // for standard output.
  for (const std::string& line : report) text += line + "\r\n";
  return replaceFile(file, text);
}

// An open sales day comes before the calendar, as it can still run after midnight.
DayNumber today(Console& console) {
  if (const DayNumber open = openSalesDay(); open != 0) return open;
  const DateTime now = console.clock().now();
  return now.year * 10000 + now.month * 100 + now.day;
}

// The days with journals, newest first; 0 when none was chosen.
DayNumber chooseDay(Console& console) {
  const std::vector<DayNumber> days = journalDays(kJournalFolder);
  if (days.empty()) {
    showMessage(console, kTitle, {"There is no journal in " + std::string(kJournalFolder) + "."});
    return 0;
  }
  constexpr int kTop = 5, kRows = 17;
  const int count = static_cast<int>(days.size());
  // The chosen day's index and the index shown in the top row.
  int at = 0, first = 0;
  Screen& s = console.screen();
  drawSiteFrame(s, kTitle,
                "\x18\x19 PgUp PgDn choose   Enter shows the day's report   Esc returns");
  put(s, 3, 6, kYellow, kBlue,
      "Days with journals in " + std::string(kJournalFolder) + ", newest first:");
  for (;;) {
    // Moves the window just enough to hold the choice: with 17 rows from 0, going down to index 17
    // makes the top row 1.
    if (at < first) first = at;
    if (at >= first + kRows) first = at - kRows + 1;
    for (int r = 0; r < kRows; ++r) {
      // Each row is blanked first, so an old highlight goes and rows past the last day stay empty.
      s.locate(kTop + r, 1);
      s.color(kLightGrey, kBlue);
      s.print(' ', Screen::kCols);
      const int i = first + r;
      if (i >= count) continue;
      const bool on = i == at;
      const DayNumber d = days[static_cast<std::size_t>(i)];
      put(s, kTop + r, 10, on ? kBlue : kBrightWhite, on ? kLightGrey : kBlue,
          " " + reportDayText(d) + "   " + isoDay(d) + " ");
    }
    const int key = console.readKey();
    if (key == kKeyEsc) return 0;
    // The index is valid here: the list is not empty and every move below is held within 0 to
    // count - 1.
    if (key == kKeyEnter) return days[static_cast<std::size_t>(at)];
    if (key == kKeyUp)
      at = std::max(0, at - 1);
    else if (key == kKeyDown)
      at = std::min(count - 1, at + 1);
    else if (key == kKeyPgUp)
      at = std::max(0, at - kRows);
    else if (key == kKeyPgDn)
      at = std::min(count - 1, at + kRows);
    else if (key == kKeyHome)
      at = 0;
    else if (key == kKeyEnd)
      at = count - 1;
  }
}

// Two dates typed as yyyy-mm-dd; false when Esc left.
bool choosePeriod(Console& console, ReportRange& range) {
  const DayNumber to = today(console);
  // Offers a week with both ends counted: for 2026-12-22 it starts at 2026-12-16.
  std::string fields[2] = {isoDay(addDays(to, -6)), isoDay(to)};
  Screen& s = console.screen();
  drawSiteFrame(s, kTitle, "Enter moves on   \x18\x19 other date   Esc returns");
  put(s, 4, 6, kYellow, kBlue, "The report of a period: every journal of its days.");
  put(s, 8, 6, kLightGrey, kBlue, "From (yyyy-mm-dd)");
  put(s, 10, 6, kLightGrey, kBlue, "To   (yyyy-mm-dd)");
  EditHooks hooks;
  // Esc has to stop the editor to be told apart from Enter below; the other keys stay ordinary
  // editing.
  hooks.onKey = [](int key) { return key == kKeyEsc ? KeyVerdict::Stop : KeyVerdict::Edit; };
  int field = 0;
  for (;;) {
    // Rows 8 and 10, beside the two labels drawn above.
    s.locate(8 + 2 * field, 25);
    s.color(kBlack, kLightGrey);
    const int how = editVisible(console, fields[field], 10, hooks);
    if (how == kEditStopped) return false;
    // With two fields, up and down both mean the other one.
    if (how == kEditUp || how == kEditDown) {
      field = 1 - field;
      continue;
    }
    // Leaving the first date only moves on; both are checked together when the second is left.
    if (field == 0) {
      field = 1;
      continue;
    }
    range.from = parseIsoDay(site::trimBoth(fields[0]));
    range.to = parseIsoDay(site::trimBoth(fields[1]));
    // Wipes the message of an earlier try before the dates are checked again.
    s.locate(14, 1);
    s.color(kLightGrey, kBlue);
    s.print(' ', Screen::kCols);
    if (range.from == 0 || range.to == 0) {
      put(s, 14, 6, kYellow, kBlue, "Dates are written year-month-day, for example 2026-12-22.");
      // Goes back to the first date that cannot be read; both texts stay as typed for correction.
      field = range.from == 0 ? 0 : 1;
    } else if (range.from > range.to) {
      put(s, 14, 6, kYellow, kBlue, "The period must end on or after its first day.");
      field = 1;
    } else {
      return true;
    }
  }
}

}  // namespace

// Reads the journals once for all three files: spreadsheet rows go out during the reading, the
// page and the text after it. Trouble with the page or the spreadsheet becomes a note on the
// screen; the text report alone decides the result, its DOS name or an empty string.
std::string showSalesReport(Console& console, const ReportRange& range) {
  ReportSource source;
  std::string reason;
  if (!findReportSource(range, source, reason)) {
    showMessage(console, kTitle, {reason});
    return {};
  }
  // The open day's file is named after its journal, other reports after their dates.
  const std::string rpt =
      source.range.openDay
          ? reportFileName(source.openJournal)
          : reportBaseName(kJournalFolder, source.range.from, source.range.to) + ".RPT";
  const std::string htm = besideReport(rpt, "HTM");
  const std::string csvName = besideReport(rpt, "CSV");
  std::vector<std::string> notes;
  ReportOutput csv;
  // Not fatal: readReport() makes no rows for an output that is not open, and the figures still
  // come out.
  if (!csv.open(resolveDosPath(csvName), reason))
    notes.push_back("The spreadsheet file " + csvName + " cannot be written.");
  const SiteNames names = readSiteNames();
  SalesFigures figures;
  // Leaving here destroys the unclosed spreadsheet output, which drops its rows and keeps an
  // earlier file.
  if (!readReport(source, names, &csv, figures, reason)) {
    showMessage(console, kTitle, {reason});
    return {};
  }
  bool csvDone = false, pageDone = false;
  // Needed because close() also returns true for an output that never opened, which would announce
  // a file that does not exist.
  if (csv.isOpen()) {
    csvDone = csv.close(reason);
    if (!csvDone) notes.push_back("The spreadsheet file " + csvName + " cannot be written.");
  }
  pageDone = replaceFile(htm, reportPage(figures, console.clock().now())).isOk();
  if (!pageDone) notes.push_back("The page " + htm + " cannot be written.");
  OpenDay open;
  if (source.range.openDay) {
    open.counters = readDayCounters();
    open.stationMoney = readStationMoney();
  }
  std::vector<std::string> report =
      salesReport(figures, names, source.range.openDay ? &open : nullptr);
  // Written before the heading lines are put on top, so the file holds the report alone and the
  // screen both.
  const Status st = writeTextReport(rpt, report);
  std::vector<std::string> head;
  if (st) {
    // The ending fits what follows: a colon when the page's path comes on the next line, a full
    // stop when only the spreadsheet was made.
    std::string beside;
    if (pageDone)
      beside = csvDone ? ", with .HTM and .CSV:" : ", with the page .HTM:";
    else if (csvDone)
      beside = ", with .CSV.";
    head.push_back("Written to " + rpt + " for printing" + (beside.empty() ? "." : beside));
  } else {
    head.push_back("The report was not written; any earlier one stays as it was:");
    head.push_back(fileFault(rpt, st.code()));
  }
  // The page's full path, to open from any PC of the share.
  if (pageDone) head.push_back("  " + utf8ToCp437String(hostPath(htm)));
  head.insert(head.end(), notes.begin(), notes.end());
  head.push_back("");
  report.insert(report.begin(), head.begin(), head.end());
  showPages(console, kTitle, report);
  return st ? rpt : std::string();
}

// Returns the last text report written during this visit, or an empty string; a later report that
// fails or is cancelled does not clear it.
std::string runSalesReport(Console& console) {
  std::string written;
  int highlight = 1;
  for (;;) {
    // Read again on each turn, so the first item follows a day opened or closed meanwhile.
    const DayNumber open = openSalesDay();
    const std::string items[] = {open ? "1. Today, the open sales day " + reportDayText(open)
                                      : std::string("1. Today (no sales day is open)"),
                                 "2. An earlier day", "3. A period of days",
                                 "X. Return to Main Menu"};
    constexpr int kCount = 4;
    Screen& s = console.screen();
    // The reports and choosers draw over the menu, so the whole screen is drawn anew each time.
    drawSiteFrame(s, kTitle, "\x18\x19 choose   Enter carries out   Esc returns to the main menu");
    put(s, 4, 33, kYellow, kBlue, "SALES REPORTS");
    for (int i = 1; i <= kCount; ++i) {
      const bool on = i == highlight;
      // Items count from 1 on the menu and from 0 in the array; they fill rows 8 to 11.
      put(s, 7 + i, 22, on ? kBlue : kLightGrey, on ? kLightGrey : kBlue, items[i - 1]);
    }
    put(s, 14, 8, kLightGrey, kBlue,
        "Each report is also written beside the journals: text for printing,");
    put(s, 15, 8, kLightGrey, kBlue, "a page with charts (.HTM) and a spreadsheet file (.CSV).");
    const int chosen = siteMenuKey(console.readKey(), highlight, kCount);
    ReportRange range;
    std::string file;
    if (chosen == 1) {
      // Can be chosen with no day open too; findReportSource() then supplies the reason shown.
      range.openDay = true;
      file = showSalesReport(console, range);
    } else if (chosen == 2) {
      if (const DayNumber day = chooseDay(console); day != 0) {
        range.from = range.to = day;
        file = showSalesReport(console, range);
      }
    } else if (chosen == 3) {
      if (choosePeriod(console, range)) file = showSalesReport(console, range);
    } else if (chosen == 4) {
      return written;
    }
    // A key that chose nothing and a chooser left with Esc both leave this empty, and the menu
    // comes back.
    if (!file.empty()) written = file;
  }
}

}  // namespace box
