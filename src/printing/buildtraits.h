// The three builds of the ticket terminal and everything in which they differ.
//
// vendr1 drives receipt printers, vendrb1 Boca FGL ticket printers, vendrp1 the PA2002.
// They share one terminal core; the core asks this table instead of testing the build,
// so every difference between the builds is written down here and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "printing/ticket.h"

namespace box {

enum class TerminalBuild {
  Receipt,  // vendr1
  Boca,     // vendrb1
  Pa2002,   // vendrp1
};

// How a printer-driven drawer pulse (printer1.dat item 3 neither "N" nor blank) is sent.
enum class DrawerPulseKind {
  ReceiptSequence,  // ESC "p" ..., or the IDP's own pair of commands
  FglText,          // "1CH" and CR LF
};

// The title on the stub.
enum class StubTitleRule {
  Whole,              // the feature title as stored
  FirstElevenPadded,  // the first 11 characters, blank-padded to 11
};

struct BuildTraits {
  TerminalBuild build;
  // Restarting starts this program again (restart and the error handler's restart).
  std::string_view programName;
  DrawerPulseKind drawerPulse;
  // Items 1 (name: control sequences) and 2 (line feeds) of printer1.dat shape the tickets.
  // Otherwise both are read and shown but leave the tickets alone.
  bool printerItemsDriveTickets;
  // ESC "@" to an ESC/POS printer after the last ticket of a sale (after the journal closes).
  bool resetAfterLastTicket;
  // Before the first ticket of each commit, QVS.CFG lines 39-42 are right-trimmed and
  // upper-cased in memory and stay so (also on the options block) until the next restart.
  bool upcaseOptionsPerCommit;
  StubTitleRule stubTitle;
  // F8 asks for the password when options.dat record 9 is "Y". Without it, F8 always takes
  // the "password matched" branch of the exit without a question.
  bool asksExitPassword;
  // F7 with no sale asks for the password when options.dat record 9 and zltpass.dat
  // record 3 are both "Y". Without it the refund program is started without a question.
  bool asksRefundPassword;
  bool tenderPanel;       // tender and change panel on feature selection
  bool rightArrowToggle;  // Right arrow flips the return-to-features flag
  // The ticket stream of this build (ticket and stub of one seat).
  Pieces (*ticket)(const TicketInput&);
};

const BuildTraits& buildTraits(TerminalBuild build);

// The printer-driven drawer pulse of this build for printer1.dat item 1 `printerName`.
// Empty when `pulseMode` (item 3) is "N" or blank.
std::string drawerPulse(const BuildTraits& traits, std::string_view printerName,
                        std::string_view pulseMode);

// What the commit sends after the journal is closed: ESC "@" to an ESC/POS receipt printer
// in the receipt build, nothing otherwise.
std::string afterLastTicket(const BuildTraits& traits, std::string_view printerName);

}  // namespace box
