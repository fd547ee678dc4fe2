// The status line, the password box and the screens that end or restart the terminal.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <initializer_list>

#include "console/editor.h"
#include "datafiles/config.h"
#include "datafiles/mask.h"
#include "datafiles/station.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "terminal/parts.h"
#include "terminal/termdata.h"
#include "terminal/terminal.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

// Fixed text of 30 characters.
inline constexpr std::string_view kProductBanner = "  Varnoquil Box Office Edition";
// At column 23 the banner fills columns 23 to 52, clear of the memory figure at 66.
static_assert(kProductBanner.size() == 30);

// The result is compared as text with the stored sales date, so zero padding and dashes must match
// that form exactly.
std::string mmddyyyy(const DateTime& when) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", when.month % 100, when.day % 100,
                when.year % 10000);
  return buf;
}

std::string freeMemoryText(std::int64_t freeBytes) {
  return thousandsField(freeBytes, 6) + "k Free";
}

// The journal pointer is read first so that the comparison uses the current sales date; if the
// read fails, the date already held is used.
void drawStatusLine(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  (void)checkLibrary(ctx, readJournalPointerInto(ctx));

  putChars(s, 25, 1, kBrightWhite, kBrown, ' ', 80);
  if (mmddyyyy(ctx.clock.now()) == st.salesDate) {
    put(s, 25, 23, kBrightWhite, kBrown, kProductBanner);
  } else {
    std::string_view d = st.salesDate;
    // substr throws when the position lies beyond the end, so a short or empty sales date gives
    // empty parts instead.
    auto part = [&](std::size_t pos, std::size_t len) {
      return pos < d.size() ? std::string(d.substr(pos, len)) : std::string();
    };
    // The year is cut from the end, so MM-DD-YYYY is shown as MM/DD/YY. Below two characters,
    // size() - 2 would wrap around, hence the whole string is taken.
    std::string yy = d.size() >= 2 ? std::string(d.substr(d.size() - 2)) : std::string(d);
    // With a full date the warning is 47 characters long; from column 18 it ends at 64, just
    // before the memory figure.
    put(s, 25, 18, kYellow + kBlink, kBrown,
        "Sales Date (" + part(0, 2) + "/" + part(3, 2) + "/" + yy + ") differs from system date!");
  }
  put(s, 25, 66, kBrightWhite, kBrown, freeMemoryText(freeMemoryBytes()));
  put(s, 25, 1, kBrightWhite, kBrown, "  Terminal #" + std::to_string(stationNumber()) + " ");
  for (int r : {24, 21, 20, 22}) putChars(s, r, 1, kLightGrey, kBlue, ' ', 80);
}

// Returns what was typed and hands back the stored password through the parameter; the comparison
// is left to passwordMatches. When the run is already ending, the editor is skipped and eight
// blanks come back, so callers must look at ctx.ending before acting on the result.
std::string askPassword(TerminalContext& ctx, std::string& storedPassword) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  stopTimer(ctx);
  for (int k = 1; k <= 12; ++k) setKey(ctx, static_cast<KeySlot>(k), false);

  storedPassword.clear();
  (void)checkLibrary(ctx, readStoredPassword(storedPassword));

  ctx.console.tone(300, 2);
  ctx.console.tone(400, 2);

  put(s, 20, 11, kBrightWhite, kBrown, boxLine(kTopLeft, 57, kTopRight));
  put(s, 22, 11, kBrightWhite, kBrown, boxLine(kBottomLeft, 57, kBottomRight));
  std::int16_t back = 0;
  if (checkLibrary(ctx, readReturnToFeatures(ctx, back))) st.returnToFeatures = back;
  // The 58 blanks reach column 69, where the right border stands, so the borders have to be drawn
  // after them.
  putChars(s, 21, 12, kBrown, kBrown, ' ', 58);
  putChars(s, 21, 11, kBrightWhite, kBrown, kVLine, 1);
  putChars(s, 21, 69, kBrightWhite, kBrown, kVLine, 1);
  put(s, 21, 70, kDarkGrey, kBlack, "LT");
  if (st.returnToFeatures == 1)
    put(s, 22, 70, kDarkGrey, kBlack, "AL");
  else if (st.returnToFeatures == 0)
    put(s, 22, 70, kDarkGrey, kBlack, "TO");
  put(s, 21, 23, kBrightWhite, kBrown, "PASSWORD REQUIRED TO EXIT: ");

  s.locate(21, 51);
  s.color(kBlack, kLightGrey);
  std::string field(8, ' ');
  if (!ctx.ending) editHidden(ctx.console, field, 8);
  return field;
}

// waitKey is given a deadline, so the length of the pause is added to the current monotonic
// reading.
void pauseMs(Console& console, std::int64_t ms) {
  // A key ends the pause early, as it always did; it is not kept.
  console.waitKey(console.clock().monotonicMs() + ms);
}

namespace {

constexpr std::string_view kReportedLine =
    "QUORVANE CINEMA SYSTEM HAS REPORTED THE FOLLOWING ERROR! ";

// The text is only a view: the string behind it must last until showEndingScreen returns, as the
// literals passed below do.
struct ScreenLine {
  int row, col;
  std::string_view text;
};

// The screens that end the terminal: a beep, the error lines, one key, then a clear screen.
void showEndingScreen(Console& console, std::initializer_list<ScreenLine> lines,
                      std::string_view reason = {}) {
  Screen& s = console.screen();
  s.cls();
  console.beep();
  s.showCursor(false);
  s.locate(1, 13);
  s.print(kReportedLine);
  for (const ScreenLine& l : lines) {
    s.locate(l.row, l.col);
    s.print(l.text);
  }
  put(s, 15, 27, kBlack, kLightGrey, " PRESS ANY KEY TO EXIT TO DOS ");
  // A reason longer than 80 characters is cut to fit the one row.
  if (!reason.empty()) {
    putChars(s, 25, 1, kBrightWhite, kBrown, ' ', 80);
    put(s, 25, 1, kBrightWhite, kBrown, reason.substr(0, 80));
  }
  // The cursor stays hidden while the key is awaited.
  (void)console.readKey();
  // The colours are set before the clear so that the screen is left light grey on black, and the
  // refresh shows it before the program goes on to end.
  s.color(kLightGrey, kBlack);
  s.clsAll();
  console.refresh();
}

}  // namespace

// Unlike the ending screens, this one goes on by itself after a second. It leaves its message on a
// cleared screen, so whatever stood there must be drawn again.
void showSharingViolation(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  s.cls();
  s.locate(1, 14);
  s.print(kReportedLine);
  s.locate(3, 27);
  s.print("*** FILE SHARING VIOLATION ***");
  s.locate(5, 35);
  s.print("Recommendation:");
  s.locate(6, 16);
  s.print("Selected file is in use on another network terminal.");
  s.locate(1, 1);
  pauseMs(ctx.console, 1000);
}

void showNotInitialised(Console& console, std::string_view reason) {
  showEndingScreen(
      console,
      {{3, 17, "*** SYSTEM NOT INITIALIZED FOR TICKET SALES ***"}, {4, 31, "Consult User Guide"}},
      reason);
}

void showAlreadyRunning(Console& console, std::string_view reason) {
  showEndingScreen(console,
                   {{3, 17, "*** TERMINAL ALREADY RUNNING OR SHARE ERROR ***"},
                    {5, 33, "Recommendation:"},
                    {6, 14, "SHARE.EXE is not loaded in memory or Terminal is in use."}},
                   reason);
}

// Gives the reason line for the ending screens. An empty result means their fixed text is enough,
// and showEndingScreen then leaves row 25 blank.
std::string startupFault(std::string_view dosName, ErrorCode code) {
  switch (code) {
    case ErrorCode::PermissionDenied:  // another station's hold: the screen itself says so
    case ErrorCode::ReadPastEnd: return {};
    case ErrorCode::FileNotFound:
    case ErrorCode::PathNotFound: {
      // A missing file alone is no fault here; a missing folder is (a share not mounted).
      const std::size_t slash = dosName.rfind('\\');
      // The folder is everything before the last backslash, so data\x.dat gives data; a bare file
      // name is looked up in the current folder.
      const std::string folder(slash == std::string_view::npos ? "." : dosName.substr(0, slash));
      std::error_code ec;
      // With the error code passed in, a failed check does not throw but counts as no folder, and
      // the message below is returned.
      if (std::filesystem::is_directory(resolveDosPath(folder), ec)) return {};
      return std::string(dosName) + " cannot be opened: the folder " + folder +
             " is missing or not mounted (" + describe(code) + ")";
    }
    default: return fileFault(dosName, code);
  }
}

}  // namespace box
