/*
 * Builds the byte strings for the customer display and sends them over a serial port. The builders
 * only put text together and touch no device, while sendToPole does all the port work. The three
 * functions taking a TerminalContext join the two: each checks the pole settings first, leaves
 * without opening the port when they rule the display out, then builds its bytes from the
 * terminal's state and passes them on.
 */
#include "terminal/pole.h"

#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/mask.h"
#include "platform/device.h"
#include "terminal/terminal.h"

namespace box {
namespace {

void addLine(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

// Left-justified in `width` columns: blank-padded or cut.
std::string fitted(std::string_view text, std::size_t width) {
  // substr stops at the end of a short text, so any length is accepted; in 20 columns a
  // 25-character name loses its last 5 and a 12-character one gains 8 blanks.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

bool hasPort(int port) { return port == 1 || port == 2; }

}  // namespace

std::string poleTheatreName(std::string_view theatreName) { return fitted(theatreName, 20); }

std::string poleGreetingBytes(std::string_view theatreName) {
  std::string out;
  addLine(out, "\x11");
  addLine(out, poleTheatreName(theatreName));
  addLine(out, "Welcome to          ");
  addLine(out, "\x0a");
  addLine(out, "\x14");
  return out;
}

// firstLine goes out as given, neither padded nor cut, unlike the theatre name, so its width is up
// to the caller.
std::string poleAfterSaleBytes(std::string_view firstLine, float lastSale) {
  std::string out;
  addLine(out, "\x1f");
  addLine(out, firstLine);
  addLine(out, formatMask("TOTAL >  $######.##", lastSale));
  addLine(out, "\x14");
  return out;
}

std::string poleIdleBytes(std::string_view theatreName, std::string_view message,
                          bool secondLineFromFile, std::string_view secondLine45) {
  std::string out;
  if (secondLineFromFile) {
    addLine(out, message);
    addLine(out, "\x05" + fitted(secondLine45, kPoleSecondLineWidth));
  } else {
    addLine(out, poleTheatreName(theatreName));
    addLine(out, message);
    addLine(out, "\x14");
  }
  return out;
}

Status sendToPole(int port, std::string_view bytes) {
  Result<SerialPort> pole = SerialPort::open(port);
  if (!pole) return pole.status();
  const Status written = pole->write(bytes);
  const Status closed = pole->close();
  // A failed write is reported ahead of the close's result; the close's status counts only when
  // the write succeeded.
  return written ? closed : written;
}

// ---- the displays with the terminal's settings ----

void poleGreeting(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  if (st.pole.fitted != "Y" || st.pole.greeting == "N") return;
  // Several features sold to one customer: only the first of them greets.
  TerminalTotals totals;
  if (!readTerminalTotals(totals)) return;
  if (multiSaleOpen(totals.multiOpen)) {
    Result<std::int16_t> sales = countMultiSale();
    // A count that cannot be read also means no greeting; a count of 1 greets, 2 does not.
    if (!sales || *sales > 1) return;
  }
  (void)sendToPole(st.pole.port, poleGreetingBytes(st.theatre.theatreName));
}

Status showPoleAfterSale(TerminalContext& ctx) {
  const TerminalState& st = ctx.state;
  if (!isYesAnyCase(st.pole.fitted) || !hasPort(st.pole.port)) return Status::ok();
  const std::string& first = st.pole.titleFirst == "Y" ? st.featureTitle : st.pole.firstLine;
  return sendToPole(st.pole.port, poleAfterSaleBytes(first, st.lastSale));
}

Status showPoleIdle(TerminalContext& ctx) {
  const TerminalState& st = ctx.state;
  if (st.pole.fitted != "Y" || !hasPort(st.pole.port)) return Status::ok();
  const bool fromFile = st.pole.secondLineFromFile == "Y";
  std::string second;
  // A failed read is passed over: whatever is in `second` is still padded or cut to the full field
  // width.
  if (fromFile) (void)readPoleSecondLine(second);
  return sendToPole(st.pole.port,
                    poleIdleBytes(st.theatre.theatreName, st.pole.idleMessage, fromFile, second));
}

// Called on the way out (exit, blanker): the run ends after it whatever the error table says.
void poleIdleDisplay(TerminalContext& ctx) {
  if (const Status s = showPoleIdle(ctx); !s) (void)handleTerminalError(ctx, s.code());
}

}  // namespace box
