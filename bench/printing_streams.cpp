// Cost of building ticket streams: a sale of 100 seats in each build, with stub, advert and
// every option on, built repeatedly.
//
//   bench_printing_streams [sales]     (default 2000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "printing/buildtraits.h"

int main(int argc, char** argv) {
  const int sales = argc > 1 ? std::atoi(argv[1]) : 2000;
  // One input serves every build and seat, with only the ticket number changing in the loops, so
  // the printed differences come from the builds' own stream code.
  box::TicketInput in;
  in.theatreName = "ROXY CINEMA";
  in.headerLine = "WELCOME TO THE ROXY";
  in.featureTitle = "THE GREAT ESCAPE";
  in.monthAbbrev = "MAR";
  in.day = 14;
  in.showTimeText = "7:30";
  in.auditorium = 3;
  in.restrictedFlag = "Y";
  in.categoryName = "ADULT";
  in.price = 7.5f;
  in.tax = 0.25f;
  in.options = {"Y", "Y", "Y", "Y", "Y"};
  in.advert = {"SEE IT TWICE", "MATINEES DAILY", "ASK AT THE DESK"};
  in.timeOfSale = "19:05:09";
  in.printerName = "EPSON TM-T85";
  in.lineFeeds = 5;

  for (auto build :
       {box::TerminalBuild::Receipt, box::TerminalBuild::Boca, box::TerminalBuild::Pa2002}) {
    const box::BuildTraits& traits = box::buildTraits(build);
    std::size_t bytes = 0;
    const auto start = box::bench::Steady::now();
    for (int s = 0; s < sales; ++s)
      for (int seat = 0; seat < 100; ++seat) {
        // Each sale numbers its seats 1000 to 1099 again, so every ticket number has four digits
        // and all sales repeat the same work.
        in.ticketNumber = static_cast<float>(1000 + seat);
        for (const std::string& piece : traits.ticket(in)) bytes += piece.size();
      }
    // The time covers building the pieces and adding up their sizes; nothing is sent to a printer.
    const double us = box::bench::usSince(start);
    // Both totals are divided by sales times 100 seats: with 2000 sales, 500,000 us over 200,000
    // tickets prints 2.50. The byte figure is an integer division and drops any fraction.
    std::printf("%-8s %.2f us per ticket, %zu bytes per ticket\n",
                std::string(traits.programName).c_str(), us / (sales * 100.0),
                bytes / (static_cast<std::size_t>(sales) * 100));
  }
}
