// The terminal's reads and writes of the shared files.
//
// Text files are read item by item as the management programs wrote them; record files are
// 128-byte records with one little-endian value at the start. "Retried while refused" is a
// blocking lock wait here; the accesses that are tried once take the lock without waiting.
#include "terminal/termdata.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "terminal/parts.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

namespace {

// ---- item text files ----

// Text files of the data directory are small; anything past this is not read.
constexpr std::size_t kTextFileCap = 1 << 20;

class ItemReader {
 public:
  static Result<ItemReader> open(std::string_view dosName) {
    Result<File> f = File::open(dosName, OpenMode::Input);
    if (!f) return f.status();
    ItemReader r;
    std::uint8_t buf[4096];
    for (;;) {
      Result<std::size_t> n = f->read(buf);
      if (!n) {
        (void)f->close();
        return n.status();
      }
      if (*n == 0) break;
      r.data_.append(reinterpret_cast<const char*>(buf), *n);
      if (r.data_.size() >= kTextFileCap) break;
    }
    (void)f->close();
    // Ctrl-Z ends a DOS text file.
    if (auto z = r.data_.find('\x1a'); z != std::string::npos) r.data_.resize(z);
    return r;
  }

  // The next item: up to a comma or the line end, leading blanks skipped; a quoted item runs
  // to its closing quote. ReadPastEnd when nothing is left.
  Result<std::string> field() {
    while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
    if (pos_ >= data_.size()) return ErrorCode::ReadPastEnd;
    std::string out;
    if (data_[pos_] == '"') {
      ++pos_;
      while (pos_ < data_.size() && data_[pos_] != '"' && data_[pos_] != '\r' && data_[pos_] != '\n')
        out += data_[pos_++];
      if (pos_ < data_.size() && data_[pos_] == '"') ++pos_;
      // Whatever follows the closing quote up to the separator is passed over.
      while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n')
        ++pos_;
    } else {
      while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n')
        out += data_[pos_++];
      out = std::string(trimRight(out));
    }
    skipSeparator();
    return out;
  }

  Result<std::string> line() {
    if (pos_ >= data_.size()) return ErrorCode::ReadPastEnd;
    std::string out;
    while (pos_ < data_.size() && data_[pos_] != '\r' && data_[pos_] != '\n') out += data_[pos_++];
    endLine();
    return out;
  }

  // A decimal number item; an item that is no number reads as its leading numeric part, 0
  // when it has none.
  Result<float> number() {
    Result<std::string> f = field();
    if (!f) return f.status();
    return std::strtof(f->c_str(), nullptr);
  }

 private:
  void skipSeparator() {
    if (pos_ < data_.size() && data_[pos_] == ',') {
      ++pos_;
      return;
    }
    endLine();
  }
  void endLine() {
    if (pos_ < data_.size() && data_[pos_] == '\r') ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
  }

  std::string data_;
  std::size_t pos_ = 0;
};

std::int16_t toInt16(float v) {
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  // Whole numbers are what the files hold; a fraction is rounded as an integer read rounds.
  return static_cast<std::int16_t>(std::nearbyint(v));
}

// ---- record files ----

std::uint64_t recordOffset(int record) { return static_cast<std::uint64_t>(record - 1) * kRecordBytes; }

Result<std::int16_t> readInt16(File& f, int record) {
  std::uint8_t b[2] = {0, 0};
  Result<std::size_t> n = f.readAt(recordOffset(record), b);
  if (!n) return n.status();
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

Status writeInt16(File& f, int record, std::int16_t value) {
  auto u = static_cast<std::uint16_t>(value);
  std::uint8_t b[2] = {static_cast<std::uint8_t>(u & 0xff), static_cast<std::uint8_t>(u >> 8)};
  return f.writeAt(recordOffset(record), b);
}

Result<float> readSingle(File& f, int record) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  Result<std::size_t> n = f.readAt(recordOffset(record), b);
  if (!n) return n.status();
  std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                    (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  float v = 0.0f;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

Result<std::string> readText(File& f, int record) {
  std::uint8_t rec[kRecordBytes] = {};
  Result<std::size_t> n = f.readAt(recordOffset(record), rec);
  if (!n) return n.status();
  std::size_t len = static_cast<std::size_t>(rec[0] | (rec[1] << 8));
  len = std::min<std::size_t>(len, kRecordBytes - 2);
  return std::string(reinterpret_cast<const char*>(rec + 2), len);
}

// Opens a record file and takes its whole-file lock; Wait = retried while another station
// holds it.
Result<File> openLocked(std::string_view name, LockWait wait) {
  Result<File> f = File::open(name, OpenMode::Record);
  if (!f) return f;
  if (Status st = f->lockWhole(wait); !st) {
    (void)f->close();
    return st;
  }
  return f;
}

Status closeFile(File& f, Status st) {
  (void)f.unlockWhole();
  Status c = f.close();
  return st.isOk() ? c : st;
}

std::string numbered(std::string_view stem, int n, std::string_view ext) {
  return std::string(stem) + std::to_string(n) + std::string(ext);
}

std::string featureFileName(int n) {
  return n <= 9 ? numbered("DATA\\FEATURE", n, ".FLM") : numbered("DATA\\FEATUR", n, ".FLM");
}

// Reads items into the given strings until one is missing.
Status readFields(std::string_view file, std::initializer_list<std::string*> items) {
  Result<ItemReader> r = ItemReader::open(file);
  if (!r) return r.status();
  for (std::string* item : items) {
    Result<std::string> f = r->field();
    if (!f) return f.status();
    if (item != nullptr) *item = std::move(*f);
  }
  return Status::ok();
}

Showing* currentShowingOf(TerminalState& st) {
  if (st.currentShowing < 1 || st.currentShowing > kShowings) return nullptr;
  return &st.showings[static_cast<std::size_t>(st.currentShowing - 1)];
}

}  // namespace

Status readPoleInto(TerminalContext& ctx, int lastItem) {
  TerminalState& st = ctx.state;
  Result<ItemReader> r = ItemReader::open("data\\pole1.dat");
  if (!r) return r.status();
  Result<std::string> first = r->field();
  if (!first) return first.status();
  st.poleEnabled = *first;
  if (!yesAnyCase(st.poleEnabled)) return Status::ok();
  Result<float> port = r->number();
  if (!port) return port.status();
  st.polePort = toInt16(*port);
  st.polePortSpec = st.polePort == 1   ? "COM1:9600,N,8,1"
                    : st.polePort == 2 ? "COM2:9600,N,8,1"
                                       : "";
  std::string* rest[] = {&st.poleFirstLine, &st.poleShowTitle, &st.poleMessage,
                         &st.poleSecondFromFile, &st.poleGreetingFlag};
  for (int item = 3; item <= lastItem && item <= 7; ++item) {
    Result<std::string> f = r->field();
    if (!f) return f.status();
    *rest[item - 3] = std::move(*f);
  }
  return Status::ok();
}

Status readPoleGreetingFlag(TerminalContext& ctx) {
  return readFields("data\\pole1.dat",
                    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &ctx.state.poleGreetingFlag});
}

Status acquireTerminalLock(TerminalContext& ctx) {
  Result<File> f = openLocked("data\\vendr1.dat", LockWait::Try);
  if (!f) return f.status();
  ctx.lock = std::make_unique<File>(std::move(*f));
  return Status::ok();
}

void releaseTerminalLock(TerminalContext& ctx) {
  if (!ctx.lock) return;
  (void)ctx.lock->unlockWhole();
  (void)ctx.lock->close();
  ctx.lock.reset();
}

Status readJournalPointerInto(TerminalContext& ctx) {
  std::string name, date;
  Status st = readFields("data\\log.dat", {&name, &date});
  if (!st) return st;
  ctx.state.journalName = name;
  ctx.state.salesDate = date;
  return Status::ok();
}

Status readTheatreInto(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  Result<ItemReader> opened = ItemReader::open("data\\QVS.CFG");
  if (!opened) return opened.status();
  ItemReader& r = *opened;
  std::array<float, kCategories> base{}, tax{};
  auto line = [&](std::string& into) -> Status {
    Result<std::string> l = r.line();
    if (!l) return l.status();
    into = std::move(*l);
    return Status::ok();
  };
  auto number = [&](float& into) -> Status {
    Result<float> n = r.number();
    if (!n) return n.status();
    into = *n;
    return Status::ok();
  };
  std::string ignored;
  float ignoredNumber = 0.0f;
  Status s = [&]() -> Status {
    if (Status e = line(ignored); !e) return e;                   // 1
    if (Status e = line(st.theatreName); !e) return e;            // 2
    for (int i = 3; i <= 9; ++i)
      if (Status e = line(ignored); !e) return e;                 // 3-9
    if (Status e = number(ignoredNumber); !e) return e;           // 10
    for (std::size_t c = 0; c < 4; ++c) {                         // 11-18
      if (Status e = number(base[c]); !e) return e;
      if (Status e = number(tax[c]); !e) return e;
    }
    if (Status e = line(st.ticketHeader); !e) return e;           // 19
    for (std::size_t c = 0; c < 4; ++c)                           // 20-23
      if (Status e = line(st.categoryName[c]); !e) return e;
    float minutes = 0.0f;
    if (Status e = number(minutes); !e) return e;                 // 24
    st.blankerMinutes = toInt16(minutes);
    for (int i = 25; i <= 36; ++i)
      if (Status e = number(ignoredNumber); !e) return e;         // 25-36
    if (Status e = line(st.stubOption); !e) return e;             // 37
    if (Status e = line(st.tenderPanelSwitch); !e) return e;      // 38
    if (Status e = line(st.screenNumberOption); !e) return e;     // 39
    if (Status e = line(st.adMessageOption); !e) return e;        // 40
    if (Status e = line(st.timeSoldOption); !e) return e;         // 41
    if (Status e = line(st.taxOption); !e) return e;              // 42
    if (Status e = line(ignored); !e) return e;                   // 43
    for (std::size_t c = 4; c < 6; ++c) {                         // 44-47
      if (Status e = number(base[c]); !e) return e;
      if (Status e = number(tax[c]); !e) return e;
    }
    if (Status e = line(st.categoryName[4]); !e) return e;        // 48
    if (Status e = line(st.categoryName[5]); !e) return e;        // 49
    return Status::ok();
  }();
  // Prices a short file did not reach stay 0.
  for (std::size_t c = 0; c < kCategories; ++c) {
    st.categoryTax[c] = tax[c];
    st.categoryPrice[c] = base[c] + tax[c];
  }
  return s;
}

Status readPrinterInto(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  Result<ItemReader> r = ItemReader::open("data\\printer1.dat");
  if (!r) {
    st.lineFeeds = 5;
    return r.status();
  }
  Status first = Status::ok();
  if (Result<std::string> name = r->field()) st.printerName = *name;
  else first = name.status();
  Result<float> feeds = r->number();
  st.lineFeeds = feeds ? toInt16(*feeds) : 5;
  if (!feeds && first.isOk()) first = feeds.status();
  if (Result<std::string> pulse = r->field()) st.drawerPulse = *pulse;
  else if (first.isOk()) first = pulse.status();
  return first;
}

Status readLastFeatureInto(TerminalContext& ctx) {
  Result<File> f = File::open("data\\lastmove.dat", OpenMode::Record);
  if (!f) return f.status();
  Result<std::int16_t> v = readInt16(*f, 1);
  if (v) ctx.state.currentFeature = *v;
  return closeFile(*f, v.status());
}

Status loadFeatureInto(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  std::string title, second, rating;
  st.featureTitle.clear();
  Status s = readFields(featureFileName(st.currentFeature), {&title, &second, &rating});
  st.featureTitle = title;
  st.featureRating = rating;
  Status shown = readCurrentShowingInto(ctx);
  return s.isOk() ? shown : s;
}

Status readCurrentShowingInto(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  Result<File> f = openLocked("data\\showtime.dat", LockWait::Wait);
  if (!f) return f.status();
  Result<std::int16_t> v = readInt16(*f, 2 * st.currentFeature - 1);
  if (v) st.currentShowing = *v == 0 ? 1 : *v;
  return closeFile(*f, v.status());
}

Status readRatingsInto(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  Result<ItemReader> r = ItemReader::open("data\\ratings.dat");
  if (!r) return r.status();
  std::array<std::string, 18> items;
  Status s = Status::ok();
  std::size_t got = 0;
  for (; got < items.size(); ++got) {
    Result<std::string> f = r->field();
    if (!f) {
      s = f.status();
      break;
    }
    items[got] = std::move(*f);
  }
  std::string rating = upper(trimRight(st.featureRating));
  for (std::size_t i = 0; i < 6 && i < got; ++i)
    if (items[i] == rating && 12 + i < got) st.restrictedFlag = items[12 + i];
  return s;
}

Status loadScheduleInto(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  for (Showing& sh : st.showings) sh.showTime.clear();
  Result<ItemReader> r = ItemReader::open(numbered("DATA\\TIMES", st.currentFeature, ".DAT"));
  if (!r) return r.status();
  for (Showing& sh : st.showings) {
    Result<std::string> time = r->field();
    if (!time) return time.status();
    sh.showTime = *time;
    Result<float> cap = r->number();
    if (!cap) return cap.status();
    sh.seatCapacity = toInt16(*cap);
    for (char& flag : sh.categoryOnSale) {
      Result<std::string> f = r->field();
      if (!f) return f.status();
      flag = f->empty() ? '\0' : (*f)[0];
    }
    Result<float> aud = r->number();
    if (!aud) return aud.status();
    sh.auditorium = toInt16(*aud);
  }
  return Status::ok();
}

Status saveLastFeatureLocked(TerminalContext&, std::int16_t feature) {
  Result<File> f = openLocked("data\\lastmove.dat", LockWait::Wait);
  if (!f) return f.status();
  return closeFile(*f, writeInt16(*f, 1, feature));
}

Status writeLastFeatureUnlocked(TerminalContext&, std::int16_t feature) {
  Result<File> f = File::open("data\\lastmove.dat", OpenMode::Record);
  if (!f) return f.status();
  Status s = writeInt16(*f, 1, feature);
  Status c = f->close();
  return s.isOk() ? c : s;
}

Status saveLastFeatureForExit(TerminalContext&, std::int16_t feature) {
  Result<File> f = openLocked("data\\lastmove.dat", LockWait::Wait);
  if (!f) return f.status();
  Status s = writeInt16(*f, 1, feature);
  if (s) s = writeInt16(*f, 3, 0);
  return closeFile(*f, s);
}

bool refreshSeats(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  Result<File> f = openLocked(numbered("DATA\\SEAT", st.currentFeature, ".DAT"), LockWait::Wait);
  if (!checkLibrary(ctx, f.status())) return false;
  std::array<std::int16_t, kShowings> sold{};
  Status s = Status::ok();
  for (int i = 1; i <= kShowings && s.isOk(); ++i) {
    Result<std::int16_t> v = readInt16(*f, 10 * i);
    if (v) sold[static_cast<std::size_t>(i - 1)] = *v;
    else s = v.status();
  }
  s = closeFile(*f, s);
  if (!checkLibrary(ctx, s)) return false;
  const Showing* sh = currentShowingOf(st);
  std::int16_t capacity = sh != nullptr ? sh->seatCapacity : 0;
  st.seatsSold = sh != nullptr ? sold[static_cast<std::size_t>(st.currentShowing - 1)] : 0;
  int remaining = capacity - st.seatsSold;
  st.seatsRemaining = static_cast<std::int16_t>(std::clamp(remaining, -32768, 32767));
  st.percentSold = percentOfSeats(st.seatsSold, capacity);
  return true;
}

Status readSharedShowing(TerminalContext& ctx, std::int16_t& showing) {
  Result<File> f = openLocked("data\\showtime.dat", LockWait::Try);
  if (!f) return f.status();
  Result<std::int16_t> v = readInt16(*f, 2 * ctx.state.currentFeature - 1);
  if (v) showing = *v;
  return closeFile(*f, v.status());
}

Status writeSharedShowing(TerminalContext& ctx, std::int16_t showing) {
  Result<File> f = openLocked("data\\showtime.dat", LockWait::Try);
  if (!f) return f.status();
  Status s = writeInt16(*f, 2 * ctx.state.currentFeature - 1, showing);
  if (s) s = f->sync();
  return closeFile(*f, s);
}

Status readStationTotalsInto(TerminalContext&, StationTotals& totals) {
  Result<File> f = File::open("data\\station1.dat", OpenMode::Record);
  if (!f) return f.status();
  Status s = Status::ok();
  if (Result<float> v = readSingle(*f, 10)) totals.lastSale = *v;
  else s = v.status();
  if (Result<std::int16_t> v = readInt16(*f, 29)) totals.multiSaleFlag = *v;
  else if (s.isOk()) s = v.status();
  if (Result<float> v = readSingle(*f, 30)) totals.multiSubtotal = *v;
  else if (s.isOk()) s = v.status();
  Status c = f->close();
  return s.isOk() ? c : s;
}

Status readLastSaleInto(TerminalContext& ctx) {
  StationTotals t;
  Status s = readStationTotalsInto(ctx, t);
  if (!s) return s;
  ctx.state.lastSale = t.lastSale;
  ctx.state.multiSaleOpen = t.multiSaleFlag == 1;
  ctx.state.multiSubtotal = t.multiSubtotal;
  return s;
}

Status readMultiSaleFlag(TerminalContext& ctx) {
  StationTotals t;
  Status s = readStationTotalsInto(ctx, t);
  if (s) ctx.state.multiSaleOpen = t.multiSaleFlag == 1;
  return s;
}

Status readReturnToFeatures(TerminalContext&, std::int16_t& value) {
  Result<File> f = File::open("data\\station1.dat", OpenMode::Record);
  if (!f) return f.status();
  Result<std::int16_t> v = readInt16(*f, 32);
  if (v) value = *v;
  Status c = f->close();
  return v.isOk() ? c : v.status();
}

void toggleReturnToFeatures(TerminalContext& ctx) {
  Result<File> f = File::open("data\\station1.dat", OpenMode::Record);
  if (!checkTerminal(ctx, f.status())) return;
  Result<std::int16_t> v = readInt16(*f, 32);
  Status s = v.status();
  if (v) {
    std::int16_t flipped = *v == 1 ? 0 : *v == 0 ? 1 : *v;
    s = writeInt16(*f, 32, flipped);
  }
  Status c = f->close();
  (void)checkTerminal(ctx, s.isOk() ? c : s);
  ctx.screen().color(kLightGrey, kBlue);
}

Status readTitlesInto(TerminalContext&, std::array<std::string, kFeatures>& titles) {
  static constexpr std::string_view kNames[kFeatures] = {
      "data\\feature1.flm", "data\\feature2.flm", "data\\feature3.flm", "data\\feature4.flm",
      "data\\feature5.flm", "data\\feature6.flm", "data\\feature7.flm", "data\\feature8.flm",
      "data\\feature9.flm", "data\\featur10.flm", "data\\featur11.flm", "data\\featur12.flm"};
  // A missing file is an empty slot, not a failure of the screen.
  for (std::size_t k = 0; k < kFeatures; ++k) {
    titles[k].clear();
    (void)readFields(kNames[k], {&titles[k]});
  }
  return Status::ok();
}

Status readLockoutsInto(TerminalContext&, std::array<bool, kFeatures>& lockedOut) {
  Result<ItemReader> r = ItemReader::open("data\\lockout.dat");
  if (!r) return r.status();
  for (bool& locked : lockedOut) {
    Result<std::string> f = r->field();
    if (!f) return f.status();
    locked = yesAnyCase(*f);
  }
  return Status::ok();
}

namespace {

Status readTextRecord(std::string_view file, int record, std::string& into, LockWait lock,
                      bool locked) {
  Result<File> f = locked ? openLocked(file, lock) : File::open(file, OpenMode::Record);
  if (!f) return f.status();
  Result<std::string> v = readText(*f, record);
  if (v) into = *v;
  return closeFile(*f, v.status());
}

}  // namespace

Status readExitPasswordFlag(TerminalContext&, std::string& flag) {
  return readTextRecord("data\\options.dat", 9, flag, LockWait::Try, false);
}

Status readRefundPasswordFlag(TerminalContext&, std::string& flag) {
  return readTextRecord("DATA\\zltpass.dat", 3, flag, LockWait::Try, false);
}

Status readStoredPassword(TerminalContext&, std::string& password) {
  return readTextRecord("DATA\\zltpass.dat", 1, password, LockWait::Wait, true);
}

}  // namespace box
