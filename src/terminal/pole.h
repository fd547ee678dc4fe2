// The customer pole display: two lines of twenty characters on a serial port.
//
// It greets the customer at the first ticket of a sale, shows the amount when the sale is
// done and the theatre's message while the terminal idles. The port is opened at 9600 8N1
// for each display and closed after its last line; the display keeps what it was sent.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace box {

// The theatre name left-justified in 20 columns: blank-padded or cut.
std::string poleTheatreName(std::string_view theatreName);

// The bytes of each display, every line followed by CR LF.
std::string poleGreetingBytes(std::string_view theatreName);
std::string poleAfterSaleBytes(std::string_view firstLine, float lastSale);
// With the second-line file: the message, then 05 and the 45-character field; otherwise the
// theatre name, the message and 14.
std::string poleIdleBytes(std::string_view theatreName, std::string_view message,
                          bool secondLineFromFile, std::string_view secondLine45);

// Opens COM`port`, sends the bytes and closes the port again, also after a failure.
Status sendToPole(int port, std::string_view bytes);

struct TerminalContext;

// The displays with the terminal's pole settings. The greeting passes over every failure; the
// other two report theirs for the terminal's error table. A pole switched on in lower case
// ("y") shows the after-sale total only.
void poleGreeting(TerminalContext& ctx);
Status showPoleAfterSale(TerminalContext& ctx);
Status showPoleIdle(TerminalContext& ctx);

}  // namespace box
