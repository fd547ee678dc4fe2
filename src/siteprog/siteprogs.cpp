/*
 * Carries out the operator's tasks around a sales day: starting it, closing it, checking its
 * journal, and the small programs that blank the screen, pulse the drawer or hand over to the
 * menu. Start and close take the same path: lock every terminal, ask, settle the sale notes,
 * change the day only if no note was refused, release the locks, then show the outcome. The two
 * change shared day files, so the locks must be held from before the question until the change is
 * done. Failures come back as values and are worded here for the screen.
 */
#include "siteprog/siteprogs.h"

#include <cstdio>
#include <optional>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen.h"
#include "datafiles/journal.h"
#include "datafiles/termlock.h"
#include "platform/device.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "platform/process.h"
#include "siteprog/daybook.h"
#include "siteprog/salesday.h"
#include "siteprog/sitefiles.h"
#include "siteprog/sitescreen.h"

namespace box {

namespace {

std::vector<std::string> lines(std::initializer_list<std::string_view> texts) {
  return {texts.begin(), texts.end()};
}

std::vector<std::string> terminalBusyLines(const std::vector<int>& stations) {
  return {loggedInText(stations), "",
          stations.size() == 1
              ? "Leave the terminal with F8 first: the sales day cannot change while"
              : "Leave the terminals with F8 first: the sales day cannot change while",
          "tickets are being sold."};
}

// Every terminal's lock, or the message that says why not; nothing is held then.
std::optional<SiteLock> lockEveryTerminal(Console& console, const char* title) {
  // acquire sets this to the terminal whose lock file failed, so the message below can name that
  // file.
  int failed = 1;
  Result<SiteLock> site = SiteLock::acquire(&failed);
  if (!site) {
    showMessage(console, title,
                lines({"A terminal's lock file cannot be opened:",
                       fileFault(terminalLockFileName(failed), site.code())}));
    return std::nullopt;
  }
  // Acquiring can succeed as a call and still hold nothing, when terminals are logged in; that is
  // a refusal with its own message, not a file fault.
  if (!site->held()) {
    showMessage(console, title, terminalBusyLines(site->loggedIn()));
    return std::nullopt;
  }
  // The locks move to the caller, who must keep the object until the day's files are written and
  // then release it.
  return std::move(*site);
}

// A terminal's sale or refund cut short, settled by the day start or close, or its note
// that was not applied.
std::string settledSaleText(const SettledSale& settled) {
  const std::string terminal = "Terminal " + std::to_string(settled.terminal) + ": ";
  const bool refund = settled.sale.movement == Movement::Refund;
  // The opening for outcomes that speak of the whole sale, such as "Terminal 3: a sale cut short
  // (2 tickets) was not booked or printed." Tickets taken back and refused notes start from the
  // terminal alone, since their counts or reasons differ.
  const std::string who = terminal + (refund ? "a refund cut short (" : "a sale cut short (") +
                          std::to_string(settled.sale.tickets) + " tickets) ";
  switch (settled.sale.what) {
    case SaleRecovery::Finished:
      return who + (refund ? "is booked; its form was not printed." : "is booked; not printed.");
    case SaleRecovery::NotBooked: return who + "was not booked or printed.";
    case SaleRecovery::PrintingCut:
      return who + (refund ? "is booked; its form may not have printed."
                           : "is booked; some may not have printed.");
    case SaleRecovery::TakenBack:
      return terminal + std::to_string(settled.sale.takeBack.tickets()) +
             " tickets that had not printed are taken back.";
    // A refused note booked nothing. An empty keptAs means the note was not renamed, so the text
    // says it stays where it is.
    case SaleRecovery::Refused:
      return terminal + saleNoteFileName(settled.terminal) +
             " was not applied: " + settled.sale.reason + ". Nothing of it was booked; " +
             (settled.sale.keptAs.empty() ? "it stays where it is."
                                          : "it is kept as " + settled.sale.keptAs + ".");
    case SaleRecovery::None: break;
  }
  return who;
}

// A sale note that cannot be settled now: the day must not change under it.
std::string noteRefusedText(const DayFileRefusal& note) {
  // The terminal number is read from the note's file name: its first digit from 1 to 9, and that
  // one character only.
  const auto digit = note.file.find_first_of("123456789");
  return "The sale cut short at terminal " + note.file.substr(digit, 1) + " (" + note.file +
         ") cannot be settled now: " + describe(note.code) + ". It is kept.";
}

}  // namespace

void runBlanker(Console& console) {
  Screen& s = console.screen();
  s.viewPrint();
  // Black on black is set before clearing, so the clear fills the whole screen with black.
  s.color(kBlack, kBlack);
  s.clsAll();
  s.showCursor(false);
  (void)console.readKey();
  s.color(kLightGrey, kBlack);
  s.clsAll();
  console.refresh();
}

int runDayStart(Console& console) {
  const char* kTitle = "Initialize Sales Day";
  std::optional<SiteLock> lock = lockEveryTerminal(console, kTitle);
  if (!lock) return 1;
  // The clock is read once, so the date the operator confirms is the date the day is started with,
  // even when midnight passes during the question.
  const DateTime today = console.clock().now();
  Screen& s = console.screen();
  drawSiteFrame(s, kTitle, "Y starts the sales day    N or Esc returns");
  put(s, 4, 6, kYellow, kBlue, "Sales date        " + salesDateText(today));
  // This name is for display; the closing message uses the journal that startSalesDay reports.
  const Result<std::string> journal = nextJournalName(today);
  put(s, 5, 6, kYellow, kBlue, "New journal       " + journal.valueOr("(none free)"));
  if (JournalPointer open; readJournalPointer(open)) {
    // A day whose journal has no line yet gets the same name again: nothing is kept.
    const bool kept = fileExists(open.journalName);
    put(s, 7, 6, kBrightWhite, kBlue,
        "The sales day " + open.salesDate +
            (kept ? " is still open; its journal" : " is still open."));
    if (kept) put(s, 8, 6, kBrightWhite, kBlue, open.journalName + " is kept.");
  }
  int row = 10;
  for (std::string_view text :
       {"Seats sold, attendance, the refund tally, every terminal's total and",
        "last sale are set to 0, and every feature goes back to its first showing.",
        "Ticket numbers keep counting on."}) {
    put(s, row++, 6, kLightGrey, kBlue, text);
  }
  // Nothing has been written up to here, so a no leaves the day and the sale notes untouched and
  // counts as a normal end.
  if (!askYesNo(console, 20, "Initialize the sales day now?")) return 0;
  put(s, 22, 6, kBrightWhite, kBlue, "Initializing ...");
  console.refresh();
  std::optional<DayFileRefusal> refused;
  // Sales cut short belong to the day still open, so they are settled before its counters are set
  // to 0.
  const std::vector<SettledSale> settled = settleSaleNotes(refused);
  DayFileRefusal fault;
  // A refused note skips startSalesDay and puts its code in the same result, so the single test of
  // started covers both failures.
  const Result<DayStarted> started =
      refused ? Result<DayStarted>(refused->code) : startSalesDay(today, fault);
  (void)lock->release();
  std::vector<std::string> out;
  // The refusal is tested first because fault is filled only when startSalesDay was called.
  if (refused) {
    out = {"The sales day was not started:", noteRefusedText(*refused)};
  } else if (!started) {
    out = {"The sales day was not started:", fileFault(fault.file, fault.code), "",
           "The day is as it was; data\\log.dat is unchanged, so the menu still offers F5."};
  } else if (!settled.empty()) {
    out = {"The sales day " + started->salesDate + " is started; its journal is",
           started->journal + "."};
  }
  // Notes settled before a failure stay settled, so they are listed whether or not the day was
  // started.
  if (!settled.empty()) {
    out.emplace_back("");
    for (const SettledSale& sale : settled) out.push_back(settledSaleText(sale));
  }
  // A start with no notes to settle leaves nothing to say and returns straight away.
  if (!out.empty()) showMessage(console, kTitle, out);
  return started ? 0 : 1;
}

void closeDayTask(Console& console) {
  const char* kTitle = "Close Sales Day";
  JournalPointer day;
  // A missing journal pointer is how a closed day is recognised, so this is tested before any
  // terminal is locked.
  if (const Status st = readJournalPointer(day); st.is(ErrorCode::FileNotFound)) {
    showMessage(console, kTitle,
                lines({"The sales day is not initialized: there is nothing to close."}));
    return;
  }
  std::optional<SiteLock> lock = lockEveryTerminal(console, kTitle);
  if (!lock) return;
  Screen& s = console.screen();
  drawSiteFrame(s, kTitle, "Y closes the sales day    N or Esc returns");
  put(s, 4, 6, kYellow, kBlue, "Sales date        " + day.salesDate);
  put(s, 5, 6, kYellow, kBlue, "Journal           " + day.journalName);
  put(s, 7, 6, kLightGrey, kBlue,
      "The journal is kept. The menu then shows the system as not ready until");
  put(s, 8, 6, kLightGrey, kBlue, "the next sales day is initialized (F5).");
  if (!askYesNo(console, 20, "Close the sales day now?")) {
    (void)lock->release();
    return;
  }
  // The day's sales cut short are the day's: settled before it closes.
  std::optional<DayFileRefusal> refused;
  const std::vector<SettledSale> settled = settleSaleNotes(refused);
  // With a note refused, closeSalesDay is not called and the day stays open, so the note can still
  // be settled under it.
  const Status st = refused ? Status(refused->code) : closeSalesDay();
  (void)lock->release();
  std::vector<std::string> out;
  if (refused) {
    // A pointer file already gone counts as closed, since its absence is what marks a closed day.
    out = {"The sales day was not closed:", noteRefusedText(*refused)};
  } else if (st || st.is(ErrorCode::FileNotFound)) {
    out = {"The sales day " + day.salesDate + " is closed.", "Journal kept: " + day.journalName};
  } else {
    out = {"The sales day was not closed:", fileFault(kJournalPointerFile, st.code())};
  }
  if (!settled.empty()) {
    out.emplace_back("");
    for (const SettledSale& sale : settled) out.push_back(settledSaleText(sale));
  }
  showMessage(console, kTitle, out);
}

void journalCheckTask(Console& console) {
  const char* kTitle = "Journal Check";
  DayJournal journal;
  std::string reason;
  if (!readDayJournal(journal, reason)) {
    showMessage(console, kTitle, lines({reason}));
    return;
  }
  const SiteNames names = readSiteNames();
  const DayCounters counters = readDayCounters();
  // Each returned line is one difference, so an empty list means agreement and its size is the
  // count shown.
  std::vector<std::string> out = compareJournal(journal, names, counters);
  std::vector<std::string> page{
      "Journal " + journal.pointer.journalName + " of " + journal.pointer.salesDate,
      std::to_string(journal.reading.entries.size()) + " journal entries", ""};
  if (out.empty()) {
    page.push_back("The journal agrees with the seat and attendance counters.");
  } else {
    page.push_back(std::to_string(out.size()) + " differences:");
    page.insert(page.end(), out.begin(), out.end());
  }
  page.push_back("");
  // The terminals' totals follow in either case, whether or not differences were found.
  const std::vector<std::string> desks = terminalDayLines(terminalDays(journal));
  page.insert(page.end(), desks.begin(), desks.end());
  showPages(console, kTitle, page);
}

void runUtilities(Console& console) {
  static constexpr std::string_view kItems[] = {
      "1. Close the Sales Day", "2. Check Journal Against Counters", "X. Return to Main Menu"};
  constexpr int kCount = 3;
  int highlight = 1;
  // The menu is drawn anew for every key, which also restores it after a task has used the screen.
  // The highlight lives outside the loop, so it stays on the item last chosen.
  for (;;) {
    Screen& s = console.screen();
    drawSiteFrame(s, "Utilities Menu",
                  "\x18\x19 choose   Enter carries out   Esc returns to the main menu");
    put(s, 4, 33, kYellow, kBlue, "UTILITIES MENU");
    for (int i = 1; i <= kCount; ++i) {
      const bool on = i == highlight;
      put(s, 7 + i, 26, on ? kBlue : kLightGrey, on ? kLightGrey : kBlue, kItems[i - 1]);
    }
    // Esc gives the last item's number, here 3, so it leaves by the same branch as X.
    const int chosen = siteMenuKey(console.readKey(), highlight, kCount);
    if (chosen == 1)
      closeDayTask(console);
    else if (chosen == 2)
      journalCheckTask(console);
    else if (chosen == 3)
      return;
  }
}

std::string reportFileName(std::string_view journal) {
  const auto slash = journal.find_last_of("\\/");
  const auto dot = journal.rfind('.');
  std::string base(journal);
  std::string ext;
  // A dot counts as an extension only after the last slash; one in a folder name must not cut the
  // path short.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    base = std::string(journal.substr(0, dot));
    ext = upperAscii(journal.substr(dot + 1));
  }
  // The day's second journal (.J01) gets the second report (.R01).
  if (ext.size() == 3 && ext[0] == 'J' && ext[1] >= '0' && ext[1] <= '9')
    return base + ".R" + ext.substr(1);
  return base + ".RPT";
}

// With three items, Down from 3 gives 3 % 3 + 1 = 1 and Up from 1 gives 3. Digits reach only 1 and
// 2, because the last item answers to X. Moving the highlight returns 0; a number comes back only
// on Enter or Esc.
int siteMenuKey(int key, int& highlight, int count) {
  if (key == kKeyDown)
    highlight = highlight % count + 1;
  else if (key == kKeyUp)
    highlight = highlight == 1 ? count : highlight - 1;
  else if (key >= '1' && key < '0' + count)
    highlight = key - '0';
  else if (key == 'X' || key == 'x')
    highlight = count;
  else if (key == kKeyEnter)
    return highlight;
  else if (key == kKeyEsc)
    return count;
  return 0;
}

int drawerPortNumber(std::string_view setting) {
  // Blanks around the setting and its case are dropped first, so " com2 " still means port 2.
  const std::string v = upperAscii(site::trimBoth(setting));
  if (v.empty() || v == "COM1" || v == "1") return 1;
  if (v == "COM2" || v == "2") return 2;
  return 0;
}

Status kickDrawer(int port) {
  Result<SerialPort> com = SerialPort::open(port);
  if (!com) return com.status();
  // A drawer that takes nothing within two seconds is not there; the sale must go on.
  com->setTimeoutMs(2000);
  // The length is given because the third byte is zero; without it the text would end there and
  // only two bytes would be sent.
  Status st = com->write(std::string_view("\x1B\x70\x00\x19\x7D", 5));
  const Status closed = com->close();
  // The port is closed even after a failed write, and the write's error is the one reported; the
  // close's status counts only when the write succeeded.
  return st ? closed : st;
}

std::string terminalBuild(std::string_view setting) {
  std::string v = site::trimBoth(setting);
  for (char& c : v) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // An empty setting picks the default build, while an unknown name gives an empty result, which
  // the caller reports.
  if (v.empty()) return "vendr1";
  if (v == "vendr1" || v == "vendrb1" || v == "vendrp1") return v;
  return {};
}

int runTerminalStart(TerminalStart& start, std::string_view setting) {
  const std::string build = terminalBuild(setting);
  // Each step runs only if the one before it succeeded, and at most one message is told. None of
  // these failures returns: the menu must come up even when the terminal could not.
  if (build.empty()) {
    start.tell("golive1: BOX_TERMINAL=" + std::string(setting) +
               " names no terminal; use vendr1, vendrb1 or vendrp1.");
  } else if (const std::string path = start.find(build); path.empty()) {
    start.tell("golive1: the terminal program " + build + " is not installed.");
  } else if (const Result<int> ran = start.run(path); !ran) {
    start.tell("golive1: " + build + " cannot be started: " + describe(ran.code()));
  }
  // Reached after the child has ended, whatever its exit status was.
  const std::string menu = start.find("korvelt");
  if (menu.empty()) {
    start.tell("golive1: the menu korvelt is not installed.");
    return 1;
  }
  // A successful replace never comes back, so the lines after it are the failure path and need no
  // test.
  const Status st = start.replace(menu);
  start.tell("golive1: the menu korvelt cannot be started: " + describe(st.code()));
  return 1;
}

int backToMenu(std::string_view self) {
  const Status st = replaceWith("korvelt", {});
  // The name is printed with its length because a string_view need not end in a zero byte.
  std::fprintf(stderr, "%.*s: the menu korvelt cannot be started: %s\n",
               static_cast<int>(self.size()), self.data(), describe(st.code()).c_str());
  return 1;
}

}  // namespace box
