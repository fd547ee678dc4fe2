// A small cinema site in a temporary directory for the refund program's tests: the files are
// written byte by byte here, independently of the program's own readers and writers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_site.h"

namespace box::testing {

class RefundSite {
 public:
  // Creates the directory with an empty data\, makes it the current directory, points
  // LPT1 at a capture file and puts a stand-in KICKDRW on PATH that counts its runs.
  RefundSite();
  ~RefundSite();
  RefundSite(const RefundSite&) = delete;
  RefundSite& operator=(const RefundSite&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // A text file under data\ (CR LF line ends are the caller's).
  void writeText(const std::string& name, std::string_view bytes);
  std::string readText(const std::string& name) const;

  void setRecord16(const std::string& name, int record, std::int16_t value);
  void setRecordFloat(const std::string& name, int record, float value);
  std::int16_t record16(const std::string& name, int record) const;
  float recordFloat(const std::string& name, int record) const;

  // The 49 lines of QVS.CFG with six categories: names and base price + tax.
  struct Category {
    std::string name;
    float price;
    float tax;
  };
  void writeTheatreConfig(const Category (&categories)[6], std::string_view theatre = "GRAND",
                          std::string_view printTime = "Y");
  // Feature n's file, showtime record and a schedule with one line per given time.
  void writeFeature(int n, std::string_view title, int show,
                    std::initializer_list<std::pair<std::string_view, int>> times);
  // Journal pointer: data\journal.txt and the sales date.
  void writeJournalPointer(std::string_view date = "12-22-2026");
  void writePrinter(std::string_view model, std::string_view drawer);
  // An evening show: six categories (ADULT at 4.25 + 0.25 ... GROUP at 8.00), feature 1
  // "STAR VOYAGE" at its current showing 2, 7:30 with 100 seats, today's journal, a printer
  // of no known make with the given drawer mode, and 5 adults sold.
  void writeEveningShow(std::string_view drawer);

  std::string journal() const;  // data\journal.txt
  std::string printed() const;  // every byte sent to LPT1
  int drawerRuns() const;       // runs of the stand-in KICKDRW

 private:
  test::TempSite site_{"refund-site"};
  std::filesystem::path dir_ = site_.dir();
  std::string oldPath_;
  bool hadPath_ = false;
};

}  // namespace box::testing
