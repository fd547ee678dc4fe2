// setpanel: the owner's editor of the terminal settings, one screen per group from its own
// small menu: theatre, ticket categories and prices, ticket options, printer and cash
// drawer, pole display, security.
//
// Each screen reads its files as it opens and on F2 writes only the values that were changed,
// through the line-keeping writers of datafiles/config.h; every other line stays byte for
// byte. Each terminal takes a saved change at its next restart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace box {

class Console;

struct SetPanelSetup {
  // The terminal whose printer and pole files are edited (data\printer1.dat for terminal 1).
  int terminal = 1;
  // The terminal build that runs at this PC: "vendr1", "vendrb1" or "vendrp1"; empty when
  // not known.
  std::string build;
};

void runSetPanel(Console& console, const SetPanelSetup& setup);

// One screen each, as the menu starts them; each returns when the operator leaves it.
void editTheatre(Console& console);
void editCategories(Console& console);
void editTicketOptions(Console& console);
void editPrinter(Console& console, const SetPanelSetup& setup);
void editPoleDisplay(Console& console, const SetPanelSetup& setup);
void editSecurity(Console& console, const SetPanelSetup& setup);

// An amount as typed ("6.25", "7", ".50") in whole cents; nothing when it is no amount of
// dollars and at most two decimals.
std::optional<long> parseCents(std::string_view typed);
// Why a price or tax is refused ("" when good): amounts go on tickets and the journal with
// the mask "$##.##", so each of base, tax and their sum is at most 99.99.
std::string checkAmount(std::string_view typed);
std::string checkSellingPrice(long baseCents, long taxCents);

// What goes wrong when the printer named in the printer file does not suit the terminal
// build; empty when they suit each other or the build is not known.
std::string printerBuildWarning(std::string_view printerName, std::string_view build);

}  // namespace box
