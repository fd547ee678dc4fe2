#include "terminal/pole.h"

#include "datafiles/mask.h"
#include "platform/device.h"
#include "terminal/terminal.h"
#include "datafiles/counters.h"
#include "datafiles/config.h"

namespace box {
namespace {

void addLine(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

}  // namespace

std::string poleTheatreName(std::string_view theatreName) {
  std::string name(theatreName.substr(0, 20));
  name.resize(20, ' ');
  return name;
}

std::string poleGreetingBytes(std::string_view theatreName) {
  std::string out;
  addLine(out, "\x11");
  addLine(out, poleTheatreName(theatreName));
  addLine(out, "Welcome to          ");
  addLine(out, "\x0a");
  addLine(out, "\x14");
  return out;
}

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
    std::string second = "\x05";
    std::string field(secondLine45.substr(0, 45));
    field.resize(45, ' ');
    addLine(out, second + field);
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
  return written ? closed : written;
}

}  // namespace box

// ---- the displays with the terminal's settings ----

namespace box {
namespace {

bool fittedAnyCase(std::string_view enabled) {
  return enabled == "Y" || enabled == "y";
}

bool hasPort(int port) { return port == 1 || port == 2; }

}  // namespace

void poleGreeting(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  if (st.poleEnabled != "Y" || st.poleGreetingFlag == "N") return;
  // Several features sold to one customer: only the first of them greets.
  TerminalTotals totals;
  if (!readTerminalTotals(totals)) return;
  if (multiSaleOpen(totals.multiOpen)) {
    Result<std::int16_t> sales = countMultiSale();
    if (!sales || *sales > 1) return;
  }
  (void)sendToPole(st.polePort, poleGreetingBytes(st.theatreName));
}

Status showPoleAfterSale(TerminalContext& ctx) {
  const TerminalState& st = ctx.state;
  if (!fittedAnyCase(st.poleEnabled) || !hasPort(st.polePort)) return Status::ok();
  const std::string& first = st.poleShowTitle == "Y" ? st.featureTitle : st.poleFirstLine;
  return sendToPole(st.polePort, poleAfterSaleBytes(first, st.lastSale));
}

Status showPoleIdle(TerminalContext& ctx) {
  const TerminalState& st = ctx.state;
  if (st.poleEnabled != "Y" || !hasPort(st.polePort)) return Status::ok();
  const bool fromFile = st.poleSecondFromFile == "Y";
  std::string second;
  if (fromFile) (void)readPoleSecondLine(second);
  return sendToPole(st.polePort, poleIdleBytes(st.theatreName, st.poleMessage, fromFile, second));
}

void poleAfterSale(TerminalContext& ctx) {
  if (const Status s = showPoleAfterSale(ctx); !s) (void)handleTerminalError(ctx, s.code());
}

// Called on the way out (exit, blanker): the run ends after it whatever the error table says.
void poleIdleDisplay(TerminalContext& ctx) {
  if (const Status s = showPoleIdle(ctx); !s) (void)handleTerminalError(ctx, s.code());
}

}  // namespace box
