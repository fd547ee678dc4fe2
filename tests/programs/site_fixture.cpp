/*
 * Backs tests with a real site directory: raw files, numeric records, whole-tree snapshots and a
 * ready-made cinema. The names given are relative and are resolved against dir_, so a test never
 * handles the site's real path. Numbers are kept little-endian at the start of 128-byte records;
 * the putters and getters share putBytes and getBytes and so agree on the layout. A test can take
 * a tree, run a program, compare with treeDifference and restore with putTree.
 */
#include "site_fixture.h"

#include <bit>
#include <fstream>

namespace box::test {

namespace fs = std::filesystem;

void SiteTest::SetUp() {
  ASSERT_TRUE(site_.made());
  fs::create_directories(dir_ / "data");
}

void SiteTest::put(const std::string& rel, const std::string& bytes) {
  TempSite::put(dir_ / rel, bytes);
}

std::string SiteTest::get(const std::string& rel) const { return TempSite::get(dir_ / rel); }

bool SiteTest::exists(const std::string& rel) const { return fs::exists(dir_ / rel); }

namespace {

void putBytes(const fs::path& p, int record, const std::string& bytes) {
  // Opening with in and out together fails on a file that does not exist, so an empty one is made
  // first. That mode also keeps the existing bytes, so the other records survive.
  if (!fs::exists(p)) std::ofstream(p, std::ios::binary).flush();
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  // Records count from 1: record 20 starts at byte 19 * 128 = 2432.
  f.seekp(static_cast<std::streamoff>(record - 1) * 128);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string getBytes(const fs::path& p, int record, std::size_t n) {
  std::ifstream f(p, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(record - 1) * 128);
  std::string b(n, '\0');
  f.read(b.data(), static_cast<std::streamsize>(n));
  // A missing file or a record cut short reads as zeros, so the number getters return 0 for it
  // rather than failing.
  if (static_cast<std::size_t>(f.gcount()) < n) return std::string(n, '\0');
  return b;
}

}  // namespace

void SiteTest::putInt16(const std::string& rel, int record, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  // Low byte first: 300 (0x012C) is stored as 2C 01.
  putBytes(dir_ / rel, record, {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)});
}

void SiteTest::putSingle(const std::string& rel, int record, float value) {
  const auto u = std::bit_cast<std::uint32_t>(value);
  putBytes(dir_ / rel, record,
           {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)});
}

std::int16_t SiteTest::int16(const std::string& rel, int record) const {
  const std::string b = getBytes(dir_ / rel, record, 2);
  // Each byte goes through uint8_t first; a plain char of 0x80 or more could be sign-extended and
  // spoil the high byte.
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(b[0]) |
                                   (static_cast<std::uint8_t>(b[1]) << 8));
}

float SiteTest::single(const std::string& rel, int record) const {
  const std::string b = getBytes(dir_ / rel, record, 4);
  std::uint32_t u = 0;
  // Starts at the last byte because putSingle stored the lowest one first.
  for (int i = 3; i >= 0; --i)
    u = (u << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
  return std::bit_cast<float>(u);
}

SiteTest::Tree SiteTest::tree(const std::string& rel, const std::string& leaveOut) const {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(dir_ / rel)) {
    if (!leaveOut.empty() && e.path().filename() == leaveOut) continue;
    // Keys are relative to dir_, not to rel, so putTree can write them back unchanged.
    const std::string name = fs::relative(e.path(), dir_).string();
    t[name] = e.is_directory() ? std::string("(folder)") : TempSite::get(e.path());
  }
  return t;
}

std::string SiteTest::treeDifference(const Tree& before, const Tree& after) {
  std::string out;
  for (const auto& [name, bytes] : before) {
    const auto it = after.find(name);
    if (it == after.end())
      out += name + " is gone\n";
    else if (it->second != bytes)
      out += name + " changed\n";
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) out += name + " is new\n";
  return out;
}

void SiteTest::putTree(const Tree& t) {
  for (const auto& [name, bytes] : t) {
    if (bytes == "(folder)")
      fs::create_directories(dir_ / name);
    else
      put(name, bytes);
  }
}

void SiteTest::writeCinema() {
  std::string cfg;
  for (int line = 1; line <= 49; ++line) {
    std::string v;
    switch (line) {
      case 2: v = "BIJOU PALACE"; break;
      case 11: v = "6.25"; break;
      case 12: v = ".25"; break;
      case 13: v = "4"; break;
      case 14: v = "0"; break;
      case 15: v = "4.5"; break;
      case 16: v = "0"; break;
      case 20: v = "ADULT"; break;
      case 21: v = "CHILD"; break;
      case 22: v = "SENIOR"; break;
      case 24: v = "0"; break;
      default: break;
    }
    cfg += v + "\r\n";
  }
  put("data/QVS.CFG", cfg);
  put("data/FEATURE1.FLM", "\"STAR WAGON\",\"\",\"PG\"\r\n");
  put("data/FEATURE2.FLM", "\"NIGHT TRAIN\",\"\",\"R\"\r\n");
  put("data/TIMES1.DAT",
      "\"2:00\",100,\"Y\",\"Y\",\"Y\",\"N\",\"N\",\"N\",1\r\n"
      "\"7:30\",100,\"Y\",\"Y\",\"Y\",\"N\",\"N\",\"N\",1\r\n");
  put("data/TIMES2.DAT", "\"9:15\",80,\"Y\",\"N\",\"Y\",\"N\",\"N\",\"N\",2\r\n");
}

}  // namespace box::test
