#include "menu/menufiles.h"

#include <array>
#include <cstdint>
#include <span>

#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/itemtext.h"
#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/station.h"
#include "platform/file.h"

namespace box {

namespace {

// The last line of data\QVS.CFG the menu reads: the blanker minutes.
constexpr int kBlankerLine = 24;

// Lines 10 to 18 are numbers, each one item; the others before line 24 are whole lines.
constexpr bool isNumberLine(int line) { return line >= 10 && line <= 18; }

}  // namespace

int readLastChoice() {
  // Opened for input: an options file this station may not write still tells the choice.
  Result<File> f = File::open(kOptionsFile, OpenMode::Input);
  if (!f) return 0;
  std::array<std::uint8_t, 2> b{};
  const Result<std::size_t> n = f->readAt(recordOffset(kLastChoiceRecord), b);
  (void)f->close();
  if (!n) return 0;
  return decodeInt16(std::span(b).first(*n));
}

Status writeLastChoice(int value) {
  return writeInt16Record(kOptionsFile, kLastChoiceRecord, static_cast<std::int16_t>(value), false);
}

Status clearMenuShownRecord() { return writeInt16Record(kOptionsFile, kMenuShownRecord, 0, false); }

MenuConfig readMenuConfig() {
  MenuConfig config;
  Result<ItemReader> r = ItemReader::open(kTheatreConfigFile);
  if (!r) return config;
  // Read item by item as the terminal reads the file, so both take the same line 24 even
  // from a file whose lines hold too many items. The end of the file stops the reading.
  Status st;
  std::string text;
  float number = 0.0f;
  for (int line = 1; line < kBlankerLine && st; ++line) {
    if (isNumberLine(line)) {
      st = r->readNumber(number);
    } else {
      st = r->readLine(text);
      if (st && line == 2) config.theatreName = text;
    }
  }
  std::int16_t minutes = 0;
  if (st && r->readInt16(minutes)) config.blankerMinutes = minutes;
  (void)r->close();
  return config;
}

std::optional<std::string> readSalesDate() {
  JournalPointer pointer;
  if (!readJournalPointer(pointer)) return std::nullopt;
  return pointer.salesDate;
}

std::optional<float> readTerminalTotal() {
  // Opened for input, not as a record file: the board never creates a file that is missing.
  Result<File> f = File::open(terminalTotalFileName(stationNumber()), OpenMode::Input);
  // A terminal that has not sold yet has no file: its total is 0, as its records would read.
  if (!f) return f.code() == ErrorCode::FileNotFound ? std::optional<float>(0.0f) : std::nullopt;
  std::array<std::uint8_t, 4> b{};
  const Result<std::size_t> n = f->readAt(recordOffset(1), b);
  (void)f->close();
  if (!n) return std::nullopt;
  return decodeSingle(std::span(b).first(*n));  // a file cut short reads as 0
}

bool siteHasFeatures() {
  std::array<std::string, kFeatureCount> titles;
  (void)readFeatureTitles(titles);
  for (const std::string& t : titles)
    if (t.find_first_not_of(' ') != std::string::npos) return true;
  return false;
}

Status removeExitMarker() {
  if (!fileExists("data\\&")) return Status::ok();
  return removeFile("data\\&");
}

}  // namespace box
