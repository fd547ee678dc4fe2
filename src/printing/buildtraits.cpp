/*
 * Keeps one constant row per terminal build and answers from it: buildTraits picks the row, and
 * drawerPulse and afterLastTicket turn its fields into the bytes to send.
 */
#include "printing/buildtraits.h"

namespace box {

namespace {

// One row per build; the columns are the differences the terminal core asks about.
constexpr BuildTraits kBuilds[] = {
    {TerminalBuild::Receipt, "vendr1", DrawerPulseKind::ReceiptSequence,
     /*printerItemsDriveTickets=*/true, /*resetAfterLastTicket=*/true,
     /*upcaseOptionsPerCommit=*/false, StubTitleRule::Whole,
     /*asksExitPassword=*/true, /*asksRefundPassword=*/true,
     /*tenderPanel=*/false, /*rightArrowToggle=*/false, &receiptTicket},
    {TerminalBuild::Boca, "vendrb1", DrawerPulseKind::FglText, false, false, true,
     StubTitleRule::FirstElevenPadded, false, false, false, false, &bocaTicket},
    {TerminalBuild::Pa2002, "vendrp1", DrawerPulseKind::FglText, false, false, true,
     StubTitleRule::Whole, false, false, true, true, &pa2002Ticket},
};

}  // namespace

// The reference points into the constant table, so a caller may hold it for the life of the
// program.
const BuildTraits& buildTraits(TerminalBuild build) {
  for (const BuildTraits& t : kBuilds)
    if (t.build == build) return t;
  // A value that matches no row gets the first one, so the Receipt row has to stay on top.
  return kBuilds[0];
}

std::string drawerPulse(const BuildTraits& traits, std::string_view printerName,
                        std::string_view pulseMode) {
  // The mode is tested before the pulse kind, so an unwanted pulse is empty in every build.
  if (!drawerPulseWanted(pulseMode)) return {};
  return traits.drawerPulse == DrawerPulseKind::FglText ? fglDrawerPulse()
                                                        : receiptDrawerPulse(printerName);
}

std::string afterLastTicket(const BuildTraits& traits, std::string_view printerName) {
  return traits.resetAfterLastTicket ? escPosReset(printerName) : std::string{};
}

}  // namespace box
