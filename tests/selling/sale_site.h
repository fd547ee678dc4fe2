// A small cinema's data directory for the sale tests, written byte by byte from the file
// layouts (so the tests check the layouts too), and a terminal context with a sale entered.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "answer_console.h"
#include "support/temp_site.h"
#include "terminal/terminal.h"

namespace box::test {

inline std::string slurp(const std::filesystem::path& p) { return TempSite::get(p); }
inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  TempSite::put(p, bytes);
}

// 128-byte records, one little-endian value at the start of each.
inline void putRecord(const std::filesystem::path& p, int record, const void* value,
                      std::size_t n) {
  // The whole file is read, changed in memory and written back, so records can be set in any order
  // and the others keep their bytes.
  std::string bytes = slurp(p);
  // Records count from 1: record 10 starts at byte 9 * 128 = 1152. Record 0 would wrap to a huge
  // offset, so callers must pass 1 or more.
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  // The file only ever grows, up to the end of this record. Setting record 10 in an empty file
  // makes 1280 bytes, with records 1 to 9 all zero.
  if (bytes.size() < at + 128) bytes.resize(at + 128, '\0');
  std::memcpy(bytes.data() + at, value, n);
  spit(p, bytes);
}
inline void putInt(const std::filesystem::path& p, int record, std::int16_t v) {
  putRecord(p, record, &v, sizeof v);
}
inline void putSingle(const std::filesystem::path& p, int record, float v) {
  putRecord(p, record, &v, sizeof v);
}
// Gives 0 when the file is too short for the value, so a record that is absent and one that holds
// zero look alike.
inline std::int16_t getInt(const std::filesystem::path& p, int record) {
  const std::string bytes = slurp(p);
  std::int16_t v = 0;
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  if (bytes.size() >= at + 2) std::memcpy(&v, bytes.data() + at, 2);
  return v;
}
inline float getSingle(const std::filesystem::path& p, int record) {
  const std::string bytes = slurp(p);
  float v = 0;
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  if (bytes.size() >= at + 4) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Feature 1 "STAR HOLLOW", showing 3 at 7:30 in auditorium 4, sales date 03-05-2024.
// Category 1 ADULT 6.25 + 0.25, category 3 CHILD 4.00. Printer captured to a file, no pole.
class SaleSite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    std::filesystem::create_directories(dir_ / "data");
    printerOut_ = dir_ / "lpt1.out";
    setenv("LPT1", printerOut_.c_str(), 1);
    setenv("COM1", "/dev/box-no-pole", 1);
    setenv("COM2", "/dev/box-no-pole", 1);

    // Paths from here on are relative, so the current directory must be dir_. The journal name and
    // sales date must agree with those put in the state below.
    spit("data/log.dat", "data\\DAY0305.JNL\r\n03-05-2024\r\n");
    spit("data/printer1.dat", "GENERIC\r\n1\r\nN\r\n");
    // Ticket numbers of feature 1 at records 10, 20, 30, 40, 35, 45; feature 2 from 50.
    const int rec[6] = {10, 20, 30, 40, 35, 45};
    // Paired with rec by category index: CHILD, index 2, has 102 in record 30. The fifth category
    // sits at record 35, between the third and the fourth.
    const float next[6] = {100, 200, 102, 400, 500, 600};
    for (int c = 0; c < 6; ++c) putSingle("data/ticknum.dat", rec[c], next[c]);
    // Feature 2 gets records 50 to 85 with 9000 to 9005, far from feature 1's numbers, so a mix-up
    // of the two features shows.
    for (int c = 0; c < 6; ++c) putSingle("data/ticknum.dat", rec[c] + 40, 9000.0f + c);
    for (int s = 1; s <= 7; ++s) {
      // Counters start above zero, so adding to one and overwriting it give different results. For
      // s = 3, SEAT1 record 30 holds 30 and HOUR1 record 31 holds 4.
      putInt("data/SEAT1.DAT", 10 * s, static_cast<std::int16_t>(10 * s));
      for (int c = 1; c <= 6; ++c)
        putInt("data/HOUR1.DAT", 10 * s + c, static_cast<std::int16_t>(s + c));
    }
    putSingle("data/station1.dat", 1, 100.0f);
    putSingle("data/station1.dat", 10, 1.0f);
    putSingle("data/station1.dat", 30, 5.0f);

    ctx_ = std::make_unique<TerminalContext>(console_, buildTraits(TerminalBuild::Receipt),
                                             std::vector<std::string>{});
    // The state is filled in directly, so it has to be kept in step with the files written above.
    TerminalState& st = ctx_->state;
    st.journalName = "data\\DAY0305.JNL";
    st.salesDate = "03-05-2024";
    st.theatre.theatreName = "Bijou Cinema";
    st.theatre.categoryName = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
    // The price already includes the tax, which categoryTax repeats on its own: 6.25 + 0.25 = 6.50
    // for ADULT.
    st.theatre.categoryPrice = {6.25f + 0.25f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
    st.theatre.categoryTax = {0.25f, 0, 0, 0, 0, 0};
    st.theatre.stubOption = "N";
    st.theatre.screenNumberOption = "N";
    st.theatre.adMessageOption = "N";
    st.theatre.timeSoldOption = "N";
    st.theatre.taxOption = "N";
    st.currentFeature = 1;
    st.featureTitle = "STAR HOLLOW";
    st.restrictedFlag = "N";
    st.currentShowing = 3;
    // The array counts from 0, so showing 3 is element 2. Its time must match showTimeText.
    st.showings[2].showTime = "7:30";
    st.showings[2].auditorium = 4;
    st.showings[2].categoryOnSale = {'Y', 'Y', 'Y', 'Y', 'Y', 'Y'};
    st.showTimeText = "7:30";
    // The default sale is two ADULT and one CHILD, 2 * 6.50 + 4.00 = 17.00.
    enter(2, 0, 1);
  }
  void TearDown() override {
    // The context goes first, while the port variables it was made under are still set. They
    // belong to the whole process, so they are cleared for the next test.
    ctx_.reset();
    unsetenv("LPT1");
    unsetenv("COM1");
    unsetenv("COM2");
  }

  // The counts as the category keys left them.
  void enter(std::int16_t adults, std::int16_t seniors, std::int16_t children) {
    TerminalState& st = ctx_->state;
    // Replaces all six counts, so a test can call enter again for a different sale without adding
    // to the default one.
    st.ticketCount = {adults, seniors, children, 0, 0, 0};
    st.sale = SaleState::Entering;
  }

  // SetUp writes no journal, so this is empty until a sale adds lines.
  std::string journal() const { return slurp(dir_ / "data" / "DAY0305.JNL"); }

  // The receipt ticket on a printer without control sequences, one line feed.
  static std::string plainTicket(const std::string& category, const std::string& price,
                                 int number) {
    // Theatre, title, date and time repeat the values from SetUp and must change with them. No
    // space is put between time, category and price: the caller passes the padding.
    return "Bijou Cinema\r\nSTAR HOLLOW\r\nMAR  5  7:30" + category + price + " - # " +
           std::to_string(number) + " \r\n" + std::string(13, ' ') + "\r\n";
  }

  // Members are built in this order: dir_ is taken from site_, so site_ has to come first.
  TempSite site_{"box-selling"};
  std::filesystem::path dir_ = site_.dir();
  AnswerConsole console_;
  std::unique_ptr<TerminalContext> ctx_;
  std::filesystem::path printerOut_;
};

}  // namespace box::test
