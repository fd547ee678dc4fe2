#include "menu/menufiles.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file.h"

namespace box {

namespace {

// The menu reads only small settings files; anything past this is not a setting.
constexpr std::size_t kMaxTextBytes = 64 * 1024;

std::optional<std::int16_t> readInt16Record(std::string_view dosName, int record, OpenMode mode) {
  Result<File> f = File::open(dosName, mode);
  if (!f) return std::nullopt;
  std::array<std::uint8_t, 2> b{};
  const Result<std::size_t> n = f->readAt(static_cast<std::uint64_t>(record - 1) * kRecordBytes, b);
  (void)f->close();
  if (!n) return std::nullopt;
  if (*n < 2) return std::int16_t{0};  // a record past the end reads as 0
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

void writeInt16Record(std::string_view dosName, int record, std::int16_t value) {
  Result<File> f = File::open(dosName, OpenMode::Record);
  if (!f) return;
  const auto u = static_cast<std::uint16_t>(value);
  const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(u & 0xFF),
                                      static_cast<std::uint8_t>(u >> 8)};
  (void)f->writeAt(static_cast<std::uint64_t>(record - 1) * kRecordBytes, b);
  (void)f->close();
}

// The lines of a text file: CR LF or LF ends, Ctrl-Z ends the file.
std::optional<std::vector<std::string>> readLines(std::string_view dosName, std::size_t count) {
  Result<File> f = File::open(dosName, OpenMode::Input);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes(kMaxTextBytes);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const Result<std::size_t> n = f->read(std::span(bytes).subspan(got));
    if (!n || *n == 0) break;
    got += *n;
  }
  (void)f->close();
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < got && lines.size() < count; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == 0x1A) break;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open && lines.size() < count) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// One field of an item line: leading blanks skipped, quoted text to its closing quote, else
// up to a comma without its trailing blanks.
std::string firstField(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    return std::string(line.substr(0, line.find('"')));
  }
  line = line.substr(0, line.find(','));
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return std::string(line);
}

// A 16-bit number item; nothing when the item holds no number or one out of range.
std::optional<std::int16_t> numberItem(const std::string& line) {
  const std::string field = firstField(line);
  const char* begin = field.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin || v < -32768.5 || v > 32767.5) return std::nullopt;
  return static_cast<std::int16_t>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace

int readLastChoice() {
  return readInt16Record("data\\options.dat", kLastChoiceRecord, OpenMode::Record).value_or(0);
}

void writeLastChoice(int value) {
  writeInt16Record("data\\options.dat", kLastChoiceRecord, static_cast<std::int16_t>(value));
}

void clearMenuShownRecord() { writeInt16Record("data\\options.dat", kMenuShownRecord, 0); }

MenuConfig readMenuConfig() {
  MenuConfig config;
  const auto lines = readLines("data\\QVS.CFG", 24);
  if (!lines) return config;
  if (lines->size() >= 2) config.theatreName = (*lines)[1];
  if (lines->size() >= 24) {
    if (const auto minutes = numberItem((*lines)[23])) config.blankerMinutes = *minutes;
  }
  return config;
}

std::optional<std::string> readSalesDate() {
  // Items, not lines, are counted: the date is whatever follows the first item's separator.
  const auto lines = readLines("data\\log.dat", 64);
  if (!lines) return std::nullopt;
  int item = 0;
  for (const std::string& line : *lines) {
    std::string_view rest = line;
    for (;;) {
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      std::size_t next = 0;
      if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        next = close == std::string_view::npos ? rest.size() : rest.find(',', close);
      } else {
        next = rest.find(',');
      }
      if (++item == 2) return firstField(rest);
      if (next == std::string_view::npos || next >= rest.size()) break;
      rest.remove_prefix(next + 1);
    }
  }
  return std::nullopt;
}

std::optional<float> readTerminalTotal() {
  // Opened for input only: the board never creates a file that is missing.
  Result<File> f = File::open("data\\station1.dat", OpenMode::Input);
  if (!f) return std::nullopt;
  std::array<std::uint8_t, 4> b{};
  const Result<std::size_t> n = f->readAt(0, b);
  (void)f->close();
  if (!n) return std::nullopt;
  if (*n < 4) return 0.0f;
  const std::uint32_t bits =
      static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
      (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void removeExitMarker() {
  if (fileExists("data\\&")) (void)removeFile("data\\&");
}

}  // namespace box
