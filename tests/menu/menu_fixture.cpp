/*
 * Seeds the data files a menu test needs, runs the menu against them and reads back what it left
 * on disk and screen. A test writes its files and pushes its keys first, then calls runOnce.
 * Console, launcher and free-memory figure last through the whole test, so a second run sees what
 * the first left behind.
 */
#include "menu_fixture.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/dosname.h"

namespace box {

void MenuSite::SetUp() {
  ASSERT_TRUE(site_.made());
  std::filesystem::create_directory(dir_ / "data");
}

std::filesystem::path MenuSite::path(const std::string& name) const {
  return dir_ / resolveDosPath("data\\" + name);
}

void MenuSite::writeText(const std::string& name, const std::vector<std::string>& lines) {
  std::ofstream out(path(name), std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

void MenuSite::writeConfig(const std::string& theatre, int blankerMinutes) {
  std::vector<std::string> lines(49, "0");
  lines[0] = "QVS";
  lines[1] = theatre;
  lines[23] = std::to_string(blankerMinutes);
  writeText("QVS.CFG", lines);
}

void MenuSite::writeJournalPointer(const std::string& salesDate) {
  writeText("log.dat", {"\"data\\journal.jnl\"", "\"" + salesDate + "\""});
}

void MenuSite::writeInt16Record(const std::string& name, int record, std::int16_t value) {
  std::fstream f(path(name), std::ios::binary | std::ios::in | std::ios::out);
  // Opening for reading and writing fails on a missing file; this second open creates it. It would
  // empty an existing one, so it must stay the fallback.
  if (!f) f.open(path(name), std::ios::binary | std::ios::out);
  // Records count from 1: record 23 starts at byte 22 * 128 = 2816.
  f.seekp((record - 1) * 128);
  const auto u = static_cast<std::uint16_t>(value);
  const char b[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  f.write(b, 2);
}

void MenuSite::writeFloatRecord(const std::string& name, int record, float value) {
  std::fstream f(path(name), std::ios::binary | std::ios::in | std::ios::out);
  if (!f) f.open(path(name), std::ios::binary | std::ios::out);
  f.seekp((record - 1) * 128);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  const char b[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                     static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24)};
  f.write(b, 4);
}

std::int16_t MenuSite::readInt16Record(const std::string& name, int record) {
  std::ifstream f(path(name), std::ios::binary);
  f.seekg((record - 1) * 128);
  // These zeros remain when the file is missing or too short, so an absent record reads as 0.
  unsigned char b[2] = {0, 0};
  f.read(reinterpret_cast<char*>(b), 2);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

MenuEnd MenuSite::runOnce(bool systemLog) {
  MenuEnv env{con, launcher, [this] { return freeBytes; },
              [] { return std::string("Linux 6.1.0"); }};
  exhausted = false;
  try {
    return runMenu(env, systemLog);
  } catch (const ScriptExhausted&) {
    exhausted = true;
    // Restart is also a genuine ending, so a test that must tell them apart checks exhausted.
    return MenuEnd::Restart;
  }
}

std::string MenuSite::colours(int row, int col) const {
  const Cell& c = con.cell(row, col);
  // Blinking adds 16 to the foreground: a blinking 14 on 0 reads "30/0".
  return std::to_string(c.fg + (c.blink ? 16 : 0)) + "/" + std::to_string(c.bg);
}

}  // namespace box
