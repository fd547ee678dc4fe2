/*
 * Builds a cinema site on disk for the refund tests and reads back what a run left there. The
 * constructor lays out the directories and points PATH and the printer and drawer ports into them;
 * the write functions then fill data, the program runs, and the read functions inspect the result.
 * File names pass through inData, so a test finds a file whichever letter case it was stored
 * under. The environment variables belong to the whole process, so two sites must not be alive at
 * once.
 */
#include "refund_site.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace box::testing {

namespace fs = std::filesystem;

namespace {

using test::TempSite;

// Changes n bytes at off and keeps the rest. Writing beyond the end extends the file with a gap
// that reads as zeros, so record 20 can be set in a new file.
void writeAt(const fs::path& p, std::uint64_t off, const void* bytes, std::size_t n) {
  // Opening for both reading and writing fails on a missing file, so an empty one is made first;
  // opening for writing alone would wipe existing records.
  if (!fs::exists(p)) std::ofstream(p, std::ios::binary).flush();
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(off));
  f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

// The result has n bytes even when the file is shorter: the missing ones are zero, so a record
// never written reads as 0 and callers may index freely.
std::string readAt(const fs::path& p, std::uint64_t off, std::size_t n) {
  std::string s = TempSite::get(p);
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n && off + i < s.size(); ++i) out[i] = s[off + i];
  return out;
}

// The program stores new files under upper-case names, as DOS would.
fs::path inData(const fs::path& dir, const std::string& name) {
  const fs::path exact = dir / "data" / name;
  if (fs::exists(exact)) return exact;
  for (const auto& e : fs::directory_iterator(dir / "data")) {
    const std::string found = e.path().filename().string();
    // The sizes must match first, because std::equal reads as many characters of name as found
    // has.
    if (found.size() == name.size() &&
        std::equal(found.begin(), found.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) ==
                 std::toupper(static_cast<unsigned char>(b));
        }))
      return e.path();
  }
  // With no match in any case, a writer creates the file under the spelling it was given.
  return exact;
}

// Default stream formatting drops trailing zeros: 4.25 gives "4.25" and 3.0 gives "3".
std::string number(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace

RefundSite::RefundSite() {
  if (!site_.made()) throw std::runtime_error("mkdtemp");
  fs::create_directory(dir_ / "data");
  fs::create_directory(dir_ / "bin");
  ::setenv("LPT1", (dir_ / "lpt1.out").c_str(), 1);
  // The drawer utility built with the programs sends its pulse to COM1.
  ::setenv("COM1", (dir_ / "com1.out").c_str(), 1);
  ::unsetenv("KICKDRW_PORT");

  const fs::path kick = dir_ / "bin" / "KICKDRW";
  // Each run appends one line, which drawerRuns counts later. The temporary stream closes at the
  // end of this statement, so the script is complete before it can be started.
  std::ofstream(kick) << "#!/bin/sh\necho run >> '" << (dir_ / "kickdrw.log").string() << "'\n";
  fs::permissions(kick, fs::perms::owner_all);
  if (const char* p = std::getenv("PATH")) {
    hadPath_ = true;
    oldPath_ = p;
  }
  // The site's bin comes first so that its KICKDRW hides others on PATH. Without an old PATH no
  // colon is added, since an empty entry would mean the current directory.
  const std::string path = (dir_ / "bin").string() + (hadPath_ ? ":" + oldPath_ : "");
  ::setenv("PATH", path.c_str(), 1);
}

RefundSite::~RefundSite() {
  if (hadPath_) ::setenv("PATH", oldPath_.c_str(), 1);
  ::unsetenv("LPT1");
  ::unsetenv("COM1");
}

void RefundSite::writeText(const std::string& name, std::string_view bytes) {
  TempSite::put(inData(dir_, name), std::string(bytes));
}

std::string RefundSite::readText(const std::string& name) const {
  return TempSite::get(inData(dir_, name));
}

// Records are 128 bytes and count from 1, so record 20 starts at byte 2432. The low byte goes
// first: 7 is stored as 07 00, and -2 as FE FF.
void RefundSite::setRecord16(const std::string& name, int record, std::int16_t value) {
  const unsigned char b[2] = {static_cast<unsigned char>(value & 0xFF),
                              static_cast<unsigned char>((value >> 8) & 0xFF)};
  writeAt(inData(dir_, name), static_cast<std::uint64_t>(record - 1) * 128, b, 2);
}

// Stores the IEEE bits low byte first, whatever the host's order: 100.0 is 0x42C80000 and becomes
// 00 00 C8 42.
void RefundSite::setRecordFloat(const std::string& name, int record, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
  writeAt(inData(dir_, name), static_cast<std::uint64_t>(record - 1) * 128, b, 4);
}

std::int16_t RefundSite::record16(const std::string& name, int record) const {
  const std::string b = readAt(inData(dir_, name), static_cast<std::uint64_t>(record - 1) * 128, 2);
  // The unsigned casts stop a byte of 0x80 or more from spreading its sign into the other half; FE
  // FF comes back as -2.
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[0]) |
                                   (static_cast<unsigned char>(b[1]) << 8));
}

float RefundSite::recordFloat(const std::string& name, int record) const {
  const std::string b = readAt(inData(dir_, name), static_cast<std::uint64_t>(record - 1) * 128, 4);
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << (8 * i);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

void RefundSite::writeTheatreConfig(const Category (&cat)[6], std::string_view theatre,
                                    std::string_view printTime) {
  // The index is the line number in the file, so slot 0 stays unused; lines not set below remain
  // "0".
  std::string lines[50];
  for (auto& l : lines) l = "0";
  lines[1] = "QUORVANE";
  lines[2] = std::string(theatre);
  for (int i = 3; i <= 9; ++i) lines[i] = "x";
  for (int c = 0; c < 4; ++c) {
    lines[11 + 2 * c] = number(cat[c].price);
    lines[12 + 2 * c] = number(cat[c].tax);
    lines[20 + c] = cat[c].name;
  }
  lines[19] = "";
  for (int i = 37; i <= 43; ++i) lines[i] = "N";
  lines[41] = std::string(printTime);
  lines[44] = number(cat[4].price);
  lines[45] = number(cat[4].tax);
  lines[46] = number(cat[5].price);
  lines[47] = number(cat[5].tax);
  lines[48] = cat[4].name;
  lines[49] = cat[5].name;
  std::string text;
  for (int i = 1; i <= 49; ++i) text += lines[i] + "\r\n";
  writeText("QVS.CFG", text);
}

void RefundSite::writeFeature(int n, std::string_view title, int show,
                              std::initializer_list<std::pair<std::string_view, int>> times) {
  setRecord16("lastmove.dat", 1, static_cast<std::int16_t>(n));
  // The stem stays at eight characters, as in FEATURE1 and FEATUR12.
  const std::string stem = n <= 9 ? "FEATURE" + std::to_string(n) : "FEATUR" + std::to_string(n);
  writeText(stem + ".FLM", "\"" + std::string(title) + "\",\"\",\"PG\"\r\n");
  // Features take every second record: feature 1 uses record 1, feature 2 record 3 and feature 12
  // record 23.
  setRecord16("showtime.dat", 2 * n - 1, static_cast<std::int16_t>(show));
  std::string sched;
  int lines = 0;
  for (const auto& [time, capacity] : times) {
    sched += "\"" + std::string(time) + "\"," + std::to_string(capacity) + ",Y,Y,Y,Y,Y,Y,1\r\n";
    ++lines;
  }
  // Pads the schedule to seven lines with blank times and no seats.
  for (; lines < 7; ++lines) sched += "\"     \",0,N,N,N,N,N,N,0\r\n";
  writeText("TIMES" + std::to_string(n) + ".DAT", sched);
}

void RefundSite::writeJournalPointer(std::string_view date) {
  writeText("log.dat", "data\\journal.txt\r\n" + std::string(date) + "\r\n");
}

void RefundSite::writeEveningShow(std::string_view drawer) {
  static const Category categories[6] = {
      {"ADULT", 4.25f, 0.25f},  {"CHILD", 3.0f, 0.5f},   {"SENIOR", 3.5f, 0.25f},
      {"MATINEE", 2.75f, 0.0f}, {"STUDENT", 4.0f, 0.0f}, {"GROUP", 8.0f, 0.0f},
  };
  writeTheatreConfig(categories);
  writeFeature(1, "STAR VOYAGE", 2, {{"1:15", 80}, {"7:30", 100}});
  writeJournalPointer();
  writePrinter("", drawer);
  // Only the category count is set. SEAT1.DAT is not written here, so a test that looks at seats
  // sold sets its record 20 itself.
  setRecord16("HOUR1.DAT", 21, 5);
}

void RefundSite::writePrinter(std::string_view model, std::string_view drawer) {
  writeText("printer1.dat",
            "\"" + std::string(model) + "\"\r\n5\r\n\"" + std::string(drawer) + "\"\r\n");
}

std::string RefundSite::journal() const { return TempSite::get(inData(dir_, "journal.txt")); }
std::string RefundSite::printed() const { return TempSite::get(dir_ / "lpt1.out"); }

int RefundSite::drawerRuns() const {
  // Either the stand-in on PATH ran, or the drawer utility built beside the programs, which
  // is found first and sends ESC "p" to COM1.
  const auto count = [](const std::string& text, std::string_view what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  };
  // The length of 5 is given because the pulse contains a zero byte; without it the search text
  // would end after two bytes.
  return count(TempSite::get(dir_ / "kickdrw.log"), "run") +
         count(TempSite::get(dir_ / "com1.out"), std::string_view("\x1B\x70\x00\x19\x7D", 5));
}

}  // namespace box::testing
