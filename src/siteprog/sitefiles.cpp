#include "siteprog/sitefiles.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace box {

namespace {

std::uint64_t recordOffset(int record) {
  return static_cast<std::uint64_t>(record - 1) * kRecordBytes;
}

Result<std::array<std::uint8_t, 4>> readRecordBytes(File& file, int record, std::size_t n) {
  std::array<std::uint8_t, 4> b{};
  const Result<std::size_t> got = file.readAt(recordOffset(record), std::span(b).first(n));
  if (!got) return got.code();
  if (*got < n) b.fill(0);  // past the end: never written
  return b;
}

float numberOf(const std::string& item) {
  const char* begin = item.c_str();
  char* end = nullptr;
  const float v = std::strtof(begin, &end);
  return end == begin ? 0.0f : v;
}

}  // namespace

std::string featureFileName(int feature) {
  return (feature <= 9 ? "DATA\\FEATURE" : "DATA\\FEATUR") + std::to_string(feature) + ".FLM";
}
std::string scheduleFileName(int feature) { return "DATA\\TIMES" + std::to_string(feature) + ".DAT"; }
std::string seatsFileName(int feature) { return "DATA\\SEAT" + std::to_string(feature) + ".DAT"; }
std::string attendanceFileName(int feature) { return "DATA\\HOUR" + std::to_string(feature) + ".DAT"; }

int refundTallyRecord(int feature, int category) {
  static constexpr int kOffset[kCategories] = {0, 5, 10, 15, 16, 17};
  if (feature < 1 || feature > kFeatures) feature = 1;
  const int base = 20 * (feature - 1);
  const int record = base + kOffset[category - 1];
  return record == 0 ? 1 : record;  // feature 1's first category cannot use record 0
}

Result<std::int16_t> readInt16Record(File& file, int record) {
  const auto b = readRecordBytes(file, record, 2);
  if (!b) return b.code();
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((*b)[0] | ((*b)[1] << 8)));
}

Status writeInt16Record(File& file, int record, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(u & 0xFF),
                                      static_cast<std::uint8_t>(u >> 8)};
  return file.writeAt(recordOffset(record), b);
}

Result<float> readSingleRecord(File& file, int record) {
  const auto b = readRecordBytes(file, record, 4);
  if (!b) return b.code();
  const std::uint32_t u = static_cast<std::uint32_t>((*b)[0]) | (static_cast<std::uint32_t>((*b)[1]) << 8) |
                          (static_cast<std::uint32_t>((*b)[2]) << 16) |
                          (static_cast<std::uint32_t>((*b)[3]) << 24);
  return std::bit_cast<float>(u);
}

Status writeSingleRecord(File& file, int record, float value) {
  const auto u = std::bit_cast<std::uint32_t>(value);
  const std::array<std::uint8_t, 4> b{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                      static_cast<std::uint8_t>(u >> 16),
                                      static_cast<std::uint8_t>(u >> 24)};
  return file.writeAt(recordOffset(record), b);
}

Result<std::string> readTextFile(std::string_view dosName, std::size_t maxBytes) {
  Result<File> f = File::open(dosName, OpenMode::Input);
  if (!f) return f.code();
  std::string text;
  std::array<std::uint8_t, 8192> buf{};
  for (;;) {
    const Result<std::size_t> n = f->read(buf);
    if (!n) {
      (void)f->close();
      return n.code();
    }
    if (*n == 0) break;
    text.append(reinterpret_cast<const char*>(buf.data()), *n);
    if (text.size() > maxBytes) {
      (void)f->close();
      return ErrorCode::RecordOverflow;
    }
  }
  (void)f->close();
  if (const auto eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
  return text;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::vector<std::string> splitItems(std::string_view text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto isEnd = [&](char c) { return c == ',' || c == '\n' || c == '\r'; };
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) break;
    std::string item;
    if (text[i] == '"') {
      const auto close = text.find('"', i + 1);
      const std::size_t stop = close == std::string_view::npos ? n : close;
      item.assign(text.substr(i + 1, stop - i - 1));
      i = stop == n ? n : stop + 1;
      while (i < n && !isEnd(text[i])) ++i;  // anything after the closing quote
    } else {
      const std::size_t start = i;
      while (i < n && !isEnd(text[i])) ++i;
      item = trimRight(text.substr(start, i - start));
    }
    items.push_back(std::move(item));
    if (i < n) {
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++i;  // the separator
    }
  }
  return items;
}

std::string trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string trimBoth(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trimRight(s);
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Result<JournalPointer> readJournalPointer() {
  const Result<std::string> text = readTextFile(kJournalPointerFile);
  if (!text) return text.code();
  const std::vector<std::string> lines = splitLines(*text);
  JournalPointer p;
  if (!lines.empty()) {
    const auto items = splitItems(lines[0]);
    if (!items.empty()) p.journal = items[0];
  }
  if (lines.size() >= 2) {
    const auto items = splitItems(lines[1]);
    if (!items.empty()) p.salesDate = items[0];
  }
  return p;
}

SiteNames readSiteNames() {
  SiteNames names;
  if (const auto cfg = readTextFile("data\\QVS.CFG")) {
    const std::vector<std::string> lines = splitLines(*cfg);
    auto line = [&](int k) { return k <= static_cast<int>(lines.size()) ? lines[k - 1] : std::string(); };
    auto number = [&](int k) {
      const auto items = splitItems(line(k));
      return items.empty() ? 0.0f : numberOf(items[0]);
    };
    names.theatre = line(2);
    static constexpr int kNameLine[kCategories] = {20, 21, 22, 23, 48, 49};
    static constexpr int kPriceLine[kCategories] = {11, 13, 15, 17, 44, 46};
    for (int c = 0; c < kCategories; ++c) {
      names.category[c] = line(kNameLine[c]);
      names.price[c] = number(kPriceLine[c]) + number(kPriceLine[c] + 1);
    }
  }
  for (int n = 1; n <= kFeatures; ++n) {
    if (const auto text = readTextFile(featureFileName(n))) {
      const auto items = splitItems(*text);
      if (!items.empty()) names.title[n - 1] = items[0];
    }
    if (const auto text = readTextFile(scheduleFileName(n))) {
      // The readers count items, nine per showing, whatever the lines say.
      const auto items = splitItems(*text);
      for (int s = 0; s < kShowings; ++s) {
        const std::size_t at = static_cast<std::size_t>(s) * 9;
        if (at < items.size()) names.showTime[n - 1][s] = trimBoth(items[at]);
      }
    }
  }
  return names;
}

}  // namespace box
