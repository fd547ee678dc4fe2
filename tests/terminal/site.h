// A small box-office site in a temporary directory, for terminal tests.
//
// The constructor makes <tmp>/data and changes into <tmp>; the destructor goes back and
// removes it. Writers put items and records the way the management programs store them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/memconsole.h"
#include "datafiles/salerecord.h"
#include "printing/buildtraits.h"
#include "terminal/terminal.h"

namespace box::test {

class TerminalSite {
 public:
  TerminalSite() {
    char tmpl[] = "/tmp/termsiteXXXXXX";
    root_ = ::mkdtemp(tmpl);
    std::filesystem::create_directory(root_ / "data");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  ~TerminalSite() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TerminalSite(const TerminalSite&) = delete;
  TerminalSite& operator=(const TerminalSite&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // A text file of the data directory, one line per entry, CR LF line ends.
  void text(const std::string& name, std::initializer_list<std::string> lines) {
    text(name, std::vector<std::string>(lines));
  }
  void text(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(root_ / "data" / name, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  void remove(const std::string& name) { std::filesystem::remove(root_ / "data" / name); }

  void int16(const std::string& name, int record, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    char b[2] = {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
    put(name, record, b, 2);
  }
  void single(const std::string& name, int record, float v) {
    char b[4];
    std::memcpy(b, &v, 4);  // little-endian host
    put(name, record, b, 4);
  }
  void textRecord(const std::string& name, int record, const std::string& v) {
    std::string b;
    b += static_cast<char>(v.size() & 0xff);
    b += static_cast<char>(v.size() >> 8);
    b += v;
    put(name, record, b.data(), b.size());
  }
  // The file of that name in any case, as DOS names are matched.
  std::filesystem::path find(const std::string& name) const {
    auto lower = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    for (const auto& e : std::filesystem::directory_iterator(root_ / "data"))
      if (lower(e.path().filename().string()) == lower(name)) return e.path();
    return root_ / "data" / name;
  }
  std::int16_t readInt16(const std::string& name, int record) const {
    std::ifstream in(find(name), std::ios::binary);
    in.seekg((record - 1) * 128);
    unsigned char b[2] = {0, 0};
    in.read(reinterpret_cast<char*>(b), 2);
    return static_cast<std::int16_t>(b[0] | (b[1] << 8));
  }

  // A complete small site: feature 1 "THE TEST FEATURE" with four showings of 200 seats in
  // auditorium 3, categories 1-3 on sale at showing 1 (3 also at showing 2), the sales date
  // of `today`, no pole, no printer, no password.
  void standard(const DateTime& today) {
    text("FEATURE1.FLM", {"\"THE TEST FEATURE\"", "\"x\"", "\"PG\""});
    text("ratings.dat", {"G", "PG", "R", "NC-17", "NR", "X", "", "", "", "", "", "", "N", "N", "Y",
                         "Y", "N", "Y"});
    text("TIMES1.DAT", {"\"1:00\",200,Y,Y,N,N,N,N,3", "\"4:00\",200,Y,Y,Y,N,N,N,3",
                        "\"7:05\",200,Y,Y,Y,N,N,N,3", "\"9:30\",200,Y,Y,Y,N,N,N,3",
                        "\"\",0,N,N,N,N,N,N,0", "\"\",0,N,N,N,N,N,N,0", "\"\",0,N,N,N,N,N,N,0"});
    config({"ADULT", "CHILD", "SENIOR", "MATINEE", "STUDENT", "GROUP"},
           {6.25f, 0.25f, 4.00f, 0.0f, 5.00f, 0.0f, 3.00f, 0.0f, 4.50f, 0.0f, 2.00f, 0.0f});
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", today.month, today.day, today.year);
    text("log.dat", {"data\\journal.jnl", date});
    text("printer1.dat", {"\"TEST PRINTER\"", "5", "N"});
    text("pole1.dat", {"N"});
    int16("lastmove.dat", 1, 1);
  }

  // QVS.CFG with the given names and base/tax pairs of categories 1..6; blanker minutes 0.
  void config(std::vector<std::string> names, std::vector<float> prices, int blanker = 0) {
    std::vector<std::string> l(49);
    l[1] = "TEST CINEMA";
    auto num = [](float v) { return std::to_string(v); };
    for (int c = 0; c < 4; ++c) {
      l[static_cast<std::size_t>(10 + 2 * c)] = num(prices[static_cast<std::size_t>(2 * c)]);
      l[static_cast<std::size_t>(11 + 2 * c)] = num(prices[static_cast<std::size_t>(2 * c + 1)]);
      l[static_cast<std::size_t>(19 + c)] = names[static_cast<std::size_t>(c)];
    }
    l[9] = "0";
    l[23] = std::to_string(blanker);
    for (int i = 24; i < 36; ++i) l[static_cast<std::size_t>(i)] = "0";
    l[36] = "Y";
    l[37] = "Y";
    l[38] = "N";
    l[39] = "N";
    l[40] = "Y";
    l[41] = "y";
    for (int c = 4; c < 6; ++c) {
      l[static_cast<std::size_t>(43 + 2 * (c - 4))] = num(prices[static_cast<std::size_t>(2 * c)]);
      l[static_cast<std::size_t>(44 + 2 * (c - 4))] =
          num(prices[static_cast<std::size_t>(2 * c + 1)]);
    }
    l[47] = names[4];
    l[48] = names[5];
    text("QVS.CFG", l);
  }

 private:
  void put(const std::string& name, int record, const char* bytes, std::size_t n) {
    std::filesystem::path p = find(name);
    if (!std::filesystem::exists(p)) std::ofstream(p, std::ios::binary).flush();
    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp((record - 1) * 128);
    f.write(bytes, static_cast<std::streamsize>(n));
  }

  std::filesystem::path root_;
  std::filesystem::path old_;
};

// One element of a screen as it should be drawn: its text from (row, col) and, on every cell
// of it, the foreground (blinking or not) and the background.
struct Drawn {
  int row, col;
  std::string text;  // code page 437
  int fg, bg;
  bool blink = false;
};

inline void expectDrawn(const MemConsole& con, const std::vector<Drawn>& elements) {
  for (const Drawn& d : elements) {
    const int len = static_cast<int>(d.text.size());
    EXPECT_EQ(con.text(d.row, d.col, len), d.text) << "row " << d.row << ", column " << d.col;
    for (int i = 0; i < len; ++i) {
      const Cell& c = con.cell(d.row, d.col + i);
      if (c.fg == d.fg && c.bg == d.bg && c.blink == d.blink) continue;
      ADD_FAILURE() << "row " << d.row << ", column " << d.col + i << ": colour " << int(c.fg)
                    << "/" << int(c.bg) << (c.blink ? " blinking" : "") << ", wanted " << d.fg
                    << "/" << d.bg << (d.blink ? " blinking" : "");
      break;
    }
  }
}

// Line and block characters for the tables.
inline std::string cp437(std::uint8_t ch, int count = 1) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
}

// Runs one terminal run on the console until it restarts or ends, or until the scripted keys
// are used up (the terminal then waits for more).
enum class RunOutcome { Restart, End, Waiting };
inline RunOutcome runOnce(MemConsole& con, TerminalBuild build = TerminalBuild::Receipt,
                          std::vector<std::string> args = {}) {
  try {
    return runTerminalOnce(con, buildTraits(build), args) == RunEnd::Restart ? RunOutcome::Restart
                                                                             : RunOutcome::End;
  } catch (const ScriptExhausted&) {
    // The run is left where the keys ran out, its sale note still held, as a program that
    // exits gives it back: the next test of the same process finds it free.
    releaseSaleNote();
    return RunOutcome::Waiting;
  }
}

}  // namespace box::test
