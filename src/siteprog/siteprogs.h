// The programs the menu and the terminal start around the system, as functions of a console
// so that tests drive them on the in-memory one. Each main() is a few lines around these.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace box {

class Console;

// scrnoff and scrnoff1: the whole screen blank, cursor hidden, until a key is pressed.
void runBlanker(Console& console);

// prepnet: starts the sales day after a confirmation. 0 when the day was started or the
// operator said no, 1 when it was refused or failed (the day then stays as it was).
int runDayStart(Console& console);

// utilcfg: close the sales day, check the journal against the counters.
void runUtilities(Console& console);

// The utilities' two tasks, each with its own screens.
void closeDayTask(Console& console);
void journalCheckTask(Console& console);

// rptcfg: the choice of today (the open sales day), an earlier day with journals in
// data\JOURNAL or a period, then its report on screen, also written beside the journals as
// text, page and spreadsheet file. Returns the DOS name of the last text report written,
// empty when none was.
std::string runSalesReport(Console& console);

// One report on screen and in its files; the DOS name of the text report, empty when it
// could not be made or written.
struct ReportRange;
std::string showSalesReport(Console& console, const ReportRange& range);

// The report file of a journal: data\JOURNAL\20261222.JNL -> data\JOURNAL\20261222.RPT.
std::string reportFileName(std::string_view journal);

// A key on a site program's menu of `count` items whose last is "X. Return": Up and Down move
// the highlight round, a digit or X moves it to that item, Enter gives the highlighted item and
// Esc the last; 0 while nothing is chosen.
int siteMenuKey(int key, int& highlight, int count);

// KICKDRW: the serial port its setting names ("COM1", "COM2", "1", "2", any case; empty
// means COM1), 0 for anything else.
int drawerPortNumber(std::string_view setting);
// Sends the drawer pulse (ESC "p", pin 2, 25 x 2 ms on, 125 x 2 ms off) to COM1 or COM2.
Status kickDrawer(int port);

// golive1: runs this PC's terminal build as a child, then the menu in its own place.
struct TerminalStart {
  std::function<std::string(std::string_view)> find;   // full path, empty when not found
  std::function<Result<int>(const std::string&)> run;  // as a child; its exit status
  std::function<Status(const std::string&)> replace;   // returns only on failure
  std::function<void(std::string_view)> tell;          // a message the operator must see
};
// The build a setting names: "vendr1" (also for an empty setting), "vendrb1" or "vendrp1",
// any case; empty for anything else.
std::string terminalBuild(std::string_view setting);
// Returns the exit code of golive1 when the menu could not take over.
int runTerminalStart(TerminalStart& start, std::string_view setting);

// The programs' way back to the menu: korvelt in this program's place.
int backToMenu(std::string_view self);

}  // namespace box
