// Terminal configuration: data\QVS.CFG, the printer, pole-display and second-line files, the
// option record of data\options.dat and the password file data\zltpass.dat.
//
// These files are written by the site's configuration programs; the terminal and the refund
// program only read them. The printer, pole and second-line files are this PC's terminal's
// own (data\printerN.dat, data\poleN.dat, data\psecN.dat, N from stationNumber). A file or item
// that is missing leaves the value the caller holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/numbering.h"
#include "datafiles/station.h"
#include "platform/error.h"

namespace box {

inline constexpr std::string_view kTheatreConfigFile = "data\\QVS.CFG";
inline constexpr std::string_view kOptionsFile = "data\\OPTIONS.DAT";
inline constexpr std::string_view kPasswordFile = "data\\ZLTPASS.DAT";

inline constexpr int kTheatreConfigLines = 49;

// data\QVS.CFG, all 49 lines. Lines read as numbers are single precision or 16-bit.
struct TheatreConfig {
  std::string line1;                                     // not interpreted
  std::string theatreName;                               // line 2
  std::array<std::string, 7> siteLines;                  // lines 3-9: manager, address, telephones
  float line10 = 0.0f;                                   // not interpreted
  std::array<float, kCategoryCount> basePrice{};         // lines 11,13,15,17,44,46
  std::array<float, kCategoryCount> categoryTax{};       // lines 12,14,16,18,45,47
  std::array<float, kCategoryCount> categoryPrice{};     // base + tax, single precision
  std::string ticketHeader;                              // line 19
  std::array<std::string, kCategoryCount> categoryName;  // lines 20-23, 48, 49
  std::int16_t blankerMinutes = 0;                       // line 24; 0 = never blank
  std::array<std::int16_t, 12> lines25to36{};            // not interpreted
  std::string stubOption;                                // line 37, "Y" any case
  std::string tenderPanelSwitch;   // line 38, "N" (any case) = no tender panel
  std::string screenNumberOption;  // line 39, exactly "Y"
  std::string adMessageOption;     // line 40, "Y"; "N" = the message file is not read
  std::string timeSoldOption;      // line 41, "Y" any case
  std::string taxOption;           // line 42, "Y" any case
  std::string line43;
};
// Reads the 49 lines in order, then forms every price as base plus tax (also when the file
// was short: the amounts not read keep their values).
Status readTheatreConfig(TheatreConfig& config);

// "Y" exactly, and "Y" or "y".
inline bool isYes(std::string_view v) { return v == "Y"; }
inline bool isYesAnyCase(std::string_view v) { return v == "Y" || v == "y"; }

// A terminal's printer file (data\printer1.dat at terminal 1, data\printerN.dat at N).
struct PrinterSettings {
  std::string name;         // driver name as read
  int lineFeeds = 5;        // blank lines after each ticket and stub, 1-9
  std::string drawerPulse;  // "Y" printer, "N" none, "S" serial drawer; empty = none
};
// Any item that fails to read sets the line-feed count to 5 and the next item is still read;
// a count outside 1-9 becomes 5.
Status readPrinterSettings(PrinterSettings& settings,
                           std::string_view file = printerFileName(stationNumber()));
inline int lineFeedsOrDefault(int count) { return count < 1 || count > 9 ? 5 : count; }

// A terminal's pole display file (data\pole1.dat at terminal 1, data\poleN.dat at N).
struct PoleSettings {
  std::string fitted;              // item 1: "Y" = a pole display is fitted
  std::int16_t port = 0;           // item 2: 1 COM1, 2 COM2, 0 none
  std::string firstLine;           // item 3
  std::string titleFirst;          // item 4: "Y" = the feature title is the first line
  std::string idleMessage;         // item 5
  std::string secondLineFromFile;  // item 6: "Y" = data\psec1.dat gives the idle second line
  std::string greeting;            // item 7: "N" = no greeting
};
// Item 1, and items 2..lastItem only when item 1 is "Y" in either case.
Status readPoleSettings(PoleSettings& settings, int lastItem = 7,
                        std::string_view file = poleFileName(stationNumber()));

// data\psec1.dat: one item, padded with blanks or cut to 45 characters. A missing file leaves
// `field` as it was (45 blanks when the caller starts with poleSecondLineBlank()).
inline constexpr std::size_t kPoleSecondLineWidth = 45;
Status readPoleSecondLine(std::string& field,
                          std::string_view file = poleSecondLineFileName(stationNumber()));
inline std::string poleSecondLineBlank() { return std::string(kPoleSecondLineWidth, ' '); }

// data\options.dat record 9: "Y" any case = a password guards exit (and, with zltpass.dat
// record 3, refunds). Read without a lock.
Status readExitPasswordOption(std::string& value);
// DATA\zltpass.dat, each read under its whole-file lock (waited for): record 1 the stored
// password (blank-padded to 8), record 3 "Y" any case = refunds need the password too.
Status readStoredPassword(std::string& password);
Status readRefundPasswordOption(std::string& value);

// The files of one terminal's printer and pole display; terminal 1 has the names above.
struct TerminalSettingsFiles {
  std::string printer, pole, poleSecondLine;
};
TerminalSettingsFiles terminalSettingsFiles(int terminal);

// The writers of the configuration program. Each rewrites only the lines whose value differs
// between `edited` and `asRead` (what was read before the editing), keeps every other byte
// of the file as it stands on disk at the moment of writing, and replaces the file whole:
// readers see the old file or the new one, and a failed write leaves the old one.
Status writeTheatreConfig(const TheatreConfig& edited, const TheatreConfig& asRead);
Status writePrinterSettings(const PrinterSettings& edited, const PrinterSettings& asRead,
                            std::string_view file = printerFileName(stationNumber()));
// All seven pole items, also when item 1 does not switch the display on (line k = item k).
Status readPoleItems(PoleSettings& settings, std::string_view file = poleFileName(stationNumber()));
Status writePoleSettings(const PoleSettings& edited, const PoleSettings& asRead,
                         std::string_view file = poleFileName(stationNumber()));
// Texts compared as the terminal takes them, padded or cut to 45.
Status writePoleSecondLine(std::string_view edited, std::string_view asRead,
                           std::string_view file = poleSecondLineFileName(stationNumber()));

// Record values, written whole in place as every station writes records.
Status writeExitPasswordOption(std::string_view value);
Status writeRefundPasswordOption(std::string_view value);
// Stored blank-padded to 8 characters, the length the password prompt returns.
inline constexpr std::size_t kPasswordLength = 8;
Status writeStoredPassword(std::string_view password);
// The typed password against the stored one: letter case not counted, as the terminal
// compares them; both taken padded to 8, so a stored text the terminal never matches because
// it is not padded still proves the operator knows it.
bool passwordMatches(std::string_view typed, std::string_view stored);

}  // namespace box
