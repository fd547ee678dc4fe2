#include "datafiles/itemtext.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <span>

#include "datafiles/mask.h"

namespace box {
namespace {

constexpr int kCtrlZ = 0x1A;
constexpr std::size_t kChunk = 4096;

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

// The leading decimal number of an item: sign, digits, point, exponent (E or D). Anything
// else ends it; no digits at all is 0.
float leadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    num += s[i++];
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    num += s[i++];
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      num += s[i++];
      digits = true;
    }
  }
  if (!digits) return 0.0f;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::size_t j = i + 1;
    std::string ex = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
    bool exDigits = false;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      ex += s[j++];
      exDigits = true;
    }
    if (exDigits) num += ex;
  }
  errno = 0;
  const float v = std::strtof(num.c_str(), nullptr);
  // A value past the single range is the largest the variable holds, not infinity.
  if (std::isinf(v)) return v < 0 ? -3.4028235e38f : 3.4028235e38f;
  return v;
}

void appendCut(std::string& out, int c) {
  if (out.size() < kMaxItemBytes) out += static_cast<char>(c);
}

}  // namespace

Result<ItemReader> ItemReader::open(std::string_view dosName) {
  Result<File> f = File::open(dosName, OpenMode::Input);
  if (!f) return f.code();
  ItemReader r;
  r.file_ = std::move(*f);
  return r;
}

Result<ItemReader> ItemReader::openKept(std::string_view dosName, KeptRead how) {
  // Settings files are a few hundred bytes; anything much longer is read as it streams.
  constexpr std::size_t kMostKept = 64 * 1024;
  Result<std::string> bytes = readWholeKept(dosName, kMostKept, how);
  if (bytes) return fromBytes(std::move(*bytes));
  if (bytes.code() == ErrorCode::RecordOverflow) return open(dosName);
  return bytes.code();
}

ItemReader ItemReader::fromBytes(std::string bytes) {
  ItemReader r;
  r.buf_ = std::move(bytes);
  r.eof_ = true;  // nothing to read beyond what is given
  return r;
}

bool ItemReader::fill() {
  if (pos_ < buf_.size()) return true;
  if (eof_ || !file_) return false;
  buf_.resize(kChunk);
  pos_ = 0;
  Result<std::size_t> n =
      file_->read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buf_.data()), kChunk));
  if (!n || *n == 0) {
    if (!n) readError_ = n.status();
    buf_.clear();
    eof_ = true;
    return false;
  }
  buf_.resize(*n);
  if (*n < kChunk) eof_ = true;  // a short read from a file is its end
  return true;
}

int ItemReader::peek() {
  if (!fill()) return -1;
  const int c = static_cast<unsigned char>(buf_[pos_]);
  if (c == kCtrlZ) {
    // Ctrl-Z ends the file; what follows it is never read.
    buf_.clear();
    pos_ = 0;
    eof_ = true;
    return -1;
  }
  return c;
}

int ItemReader::get() {
  const int c = peek();
  if (c >= 0) ++pos_;
  return c;
}

void ItemReader::skipLineEnd() {
  if (peek() == '\n') get();
}

bool ItemReader::atEnd() { return peek() < 0; }

Status ItemReader::rawItem(std::string& out) {
  int c = peek();
  while (isBlank(c)) {
    get();
    c = peek();
  }
  if (c < 0) return readError_.isOk() ? Status(ErrorCode::ReadPastEnd) : readError_;
  std::string item;
  if (c == '"') {
    get();
    while ((c = get()) >= 0 && c != '"') appendCut(item, c);
    // Whatever stands between the closing quote and the separator is not part of the item.
    while ((c = peek()) >= 0 && c != ',' && !isLineEnd(c)) get();
  } else {
    while ((c = peek()) >= 0 && c != ',' && !isLineEnd(c)) appendCut(item, get());
    while (!item.empty() && isBlank(static_cast<unsigned char>(item.back()))) item.pop_back();
  }
  c = get();
  if (c == '\r') skipLineEnd();
  out = std::move(item);
  return Status::ok();
}

Status ItemReader::readField(std::string& out) { return rawItem(out); }

Status ItemReader::readNumber(float& out) {
  std::string item;
  if (Status st = rawItem(item); !st) return st;
  out = leadingNumber(item);
  return Status::ok();
}

Status ItemReader::readInt16(std::int16_t& out) {
  float v = 0.0f;
  if (Status st = readNumber(v); !st) return st;
  const float r = std::nearbyint(v);  // the default rounding mode: halves to even
  if (!(r >= -32768.0f && r <= 32767.0f)) return ErrorCode::Overflow;
  out = static_cast<std::int16_t>(r);
  return Status::ok();
}

Status ItemReader::readLine(std::string& out) {
  if (peek() < 0) return readError_.isOk() ? Status(ErrorCode::ReadPastEnd) : readError_;
  std::string line;
  int c;
  while ((c = peek()) >= 0 && !isLineEnd(c)) appendCut(line, get());
  c = get();
  if (c == '\r') skipLineEnd();
  out = std::move(line);
  return Status::ok();
}

Status ItemReader::close() {
  if (!file_) return Status::ok();
  Status st = file_->close();
  file_.reset();
  return st;
}

void ItemWriter::separate() {
  if (lineStarted_) bytes_ += ',';
  lineStarted_ = true;
}

ItemWriter& ItemWriter::text(std::string_view value) {
  separate();
  bytes_ += '"';
  bytes_ += value;
  bytes_ += '"';
  return *this;
}

ItemWriter& ItemWriter::textAsRead(std::string_view value) {
  if (value.find('"') == std::string_view::npos) return text(value);
  return raw(value);
}

ItemWriter& ItemWriter::number(float value) {
  separate();
  std::string s = plainNumber(value);
  // The plain form's sign position and trailing blank are not part of the item.
  if (!s.empty() && s.front() == ' ') s.erase(0, 1);
  if (!s.empty() && s.back() == ' ') s.pop_back();
  bytes_ += s;
  return *this;
}

ItemWriter& ItemWriter::raw(std::string_view value) {
  separate();
  bytes_ += value;
  return *this;
}

ItemWriter& ItemWriter::endLine() {
  bytes_ += "\r\n";
  lineStarted_ = false;
  return *this;
}

ItemWriter& ItemWriter::line(std::string_view value) {
  if (lineStarted_) endLine();
  bytes_ += value;
  return endLine();
}

Status ItemWriter::save(std::string_view dosName) const {
  Result<File> f = File::open(dosName, OpenMode::Output);
  if (!f) return f.code();
  const Status st = f->write(bytes_);
  const Status closed = f->close();
  return st ? closed : st;
}

}  // namespace box
