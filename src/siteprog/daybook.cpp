#include "siteprog/daybook.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "datafiles/counters.h"
#include "datafiles/recordfile.h"
#include "platform/dosname.h"
#include "platform/file.h"

namespace box {

namespace {

// Journals of a busy day stay far below this; more would not be a journal.
constexpr std::size_t kMaxJournalBytes = 64u << 20;

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// Sums are single-precision like the terminal's own total, so both round alike.
std::string money(float amount) { return format("$%10.2f", static_cast<double>(amount)); }

// Reads the records of one counter file under its whole-file lock.
template <class Fn>
void readLocked(const std::string& name, Fn fn) {
  if (!fileExists(name)) return;
  Result<RecordFile> f = RecordFile::openLocked(name, LockWait::Wait);
  if (!f) return;
  fn(*f);
  (void)f->finish();
}

std::string placeName(const SiteNames& names, int n, int s) {
  std::string text = "Feature " + std::to_string(n) + " " + site::trimRight(names.title[n - 1]);
  if (s > 0) text += ", " + names.showTime[n - 1][s - 1];
  return text;
}

struct Tally {
  int sold = 0;
  int refunded = 0;
  float soldMoney = 0;
  float refundMoney = 0;
  void add(const JournalEntry& e) {
    if (e.kind == JournalEntry::Kind::Refund) {
      refunded += e.quantity;
      refundMoney += e.amount;
    } else {
      sold += 1;
      soldMoney += e.amount;
    }
  }
  void add(const Tally& t) {
    sold += t.sold;
    refunded += t.refunded;
    soldMoney += t.soldMoney;
    refundMoney += t.refundMoney;
  }
  int net() const { return sold - refunded; }
  float netMoney() const { return soldMoney - refundMoney; }
};

std::string tallyLine(const std::string& label, const Tally& t) {
  return format("  %-28.28s %6d %8d %6d  %s", label.c_str(), t.sold, t.refunded, t.net(),
                money(t.netMoney()).c_str());
}

std::string unplacedText(const JournalEntry& e, const EntryPlace& p) {
  const char* what = p.feature == 0 ? "feature title" : p.showing == 0 ? "show time" : "category";
  return format("Journal line %d: no %s matches \"%s\" %s %s", e.line, what, e.title.c_str(),
                e.showTime.c_str(), e.category.c_str());
}

}  // namespace

EntryPlace placeEntry(const SiteNames& names, const JournalEntry& entry) {
  EntryPlace p;
  for (int n = 1; n <= kFeatureCount && p.feature == 0; ++n) {
    const std::string title = site::trimRight(names.title[n - 1]);
    if (!title.empty() && title == entry.title) p.feature = n;
  }
  if (p.feature == 0) return p;
  for (int s = 1; s <= kShowingCount && p.showing == 0; ++s) {
    const std::string& time = names.showTime[p.feature - 1][s - 1];
    if (!time.empty() && time == entry.showTime) p.showing = s;
  }
  // Refund tickets of the FGL printers journal the name upper-cased.
  const bool refund = entry.kind == JournalEntry::Kind::Refund;
  for (int c = 1; c <= kCategoryCount && p.category == 0; ++c) {
    const std::string name = site::trimBoth(names.category[c - 1]);
    if (name.empty()) continue;
    if (name == entry.category || (refund && upperAscii(name) == upperAscii(entry.category)))
      p.category = c;
  }
  return p;
}

DayCounters readDayCounters() {
  DayCounters counters;
  for (int n = 1; n <= kFeatureCount; ++n) {
    readLocked(seatsFileName(n), [&](RecordFile& f) {
      for (int s = 1; s <= kShowingCount; ++s)
        counters.seats[n - 1][s - 1] = f.readInt16(seatsRecord(s)).valueOr(0);
    });
    readLocked(attendanceFileName(n), [&](RecordFile& f) {
      for (int s = 1; s <= kShowingCount; ++s) {
        for (int c = 1; c <= kCategoryCount; ++c) {
          counters.attendance[n - 1][s - 1][c - 1] = f.readInt16(attendanceRecord(s, c)).valueOr(0);
        }
      }
    });
  }
  return counters;
}

bool readDayJournal(DayJournal& out, std::string& reason) {
  // A pointer with no date is still a day: only its journal name matters here.
  std::string refused;
  const Status st = readJournalPointer(out.pointer, &refused);
  if (!st && !st.is(ErrorCode::ReadPastEnd)) {
    if (st.is(ErrorCode::FileNotFound)) {
      reason = "The sales day is not initialized: there is no journal.";
    } else if (st.is(ErrorCode::BadFileName)) {
      reason = "The sales day is not initialized: " + journalPointerFault(refused) + ".";
    } else {
      reason = "The journal pointer data\\log.dat cannot be read: " + describe(st.code());
    }
    return false;
  }
  if (out.pointer.journalName.empty()) {
    reason = "data\\log.dat names no journal.";
    return false;
  }
  Result<std::string> text = site::readTextFile(out.pointer.journalName, kMaxJournalBytes);
  if (!text && text.code() != ErrorCode::FileNotFound) {  // a journal not yet written is empty
    reason = "The journal " + out.pointer.journalName + " cannot be read: " + describe(text.code());
    return false;
  }
  out.reading = parseJournal(text ? *text : std::string());
  return true;
}

std::vector<std::string> compareJournal(const DayJournal& journal, const SiteNames& names,
                                        const DayCounters& counters) {
  std::vector<std::string> out;
  int seats[kFeatureCount][kShowingCount] = {};
  int attendance[kFeatureCount][kShowingCount][kCategoryCount] = {};
  for (int line : journal.reading.unreadable)
    out.push_back(format("Journal line %d cannot be read.", line));
  for (const JournalEntry& e : journal.reading.entries) {
    const EntryPlace p = placeEntry(names, e);
    if (p.feature == 0 || p.showing == 0 || p.category == 0) {
      out.push_back(unplacedText(e, p));
      continue;
    }
    const int q = e.kind == JournalEntry::Kind::Refund ? -e.quantity : 1;
    seats[p.feature - 1][p.showing - 1] += q;
    attendance[p.feature - 1][p.showing - 1][p.category - 1] += q;
  }
  for (int n = 1; n <= kFeatureCount; ++n) {
    for (int s = 1; s <= kShowingCount; ++s) {
      const int j = seats[n - 1][s - 1], k = counters.seats[n - 1][s - 1];
      if (j != k) {
        out.push_back(
            format("%s: journal %d seats, seats file %d", placeName(names, n, s).c_str(), j, k));
      }
      for (int c = 1; c <= kCategoryCount; ++c) {
        const int ja = attendance[n - 1][s - 1][c - 1],
                  ka = counters.attendance[n - 1][s - 1][c - 1];
        if (ja != ka) {
          out.push_back(format("%s, %s: journal %d, attendance file %d",
                               placeName(names, n, s).c_str(),
                               site::trimBoth(names.category[c - 1]).c_str(), ja, ka));
        }
      }
    }
  }
  return out;
}

std::vector<std::string> salesReport(const DayJournal& journal, const SiteNames& names,
                                     const DayCounters& counters, float terminalTotal) {
  std::vector<std::string> out;
  out.push_back("SALES REPORT  " + journal.pointer.salesDate + "   " +
                site::trimRight(names.theatre));
  out.push_back("Journal " + journal.pointer.journalName);
  out.push_back("");
  const std::string heading =
      format("  %-28s %6s %8s %6s  %11s", "", "Sold", "Refunded", "Net", "Amount");

  Tally byPlace[kFeatureCount][kShowingCount][kCategoryCount];
  std::vector<std::pair<std::string, Tally>> unplaced;
  for (const JournalEntry& e : journal.reading.entries) {
    const EntryPlace p = placeEntry(names, e);
    if (p.feature && p.showing && p.category) {
      byPlace[p.feature - 1][p.showing - 1][p.category - 1].add(e);
      continue;
    }
    const std::string key = e.title + "  " + e.showTime + "  " + e.category;
    auto it = std::find_if(unplaced.begin(), unplaced.end(),
                           [&](const auto& u) { return u.first == key; });
    if (it == unplaced.end()) it = unplaced.insert(unplaced.end(), {key, Tally{}});
    it->second.add(e);
  }

  Tally day;
  for (int n = 1; n <= kFeatureCount; ++n) {
    Tally feature;
    bool any = false;
    for (int s = 1; s <= kShowingCount; ++s) {
      Tally showing;
      for (int c = 1; c <= kCategoryCount; ++c) showing.add(byPlace[n - 1][s - 1][c - 1]);
      if (showing.sold == 0 && showing.refunded == 0 && counters.seats[n - 1][s - 1] == 0) continue;
      if (!any) {
        out.push_back(format("FEATURE %d  %s", n, site::trimRight(names.title[n - 1]).c_str()));
        out.push_back(heading);
        any = true;
      }
      out.push_back(format(" Showing %-6s seats sold %d", names.showTime[n - 1][s - 1].c_str(),
                           counters.seats[n - 1][s - 1]));
      for (int c = 1; c <= kCategoryCount; ++c) {
        const Tally& t = byPlace[n - 1][s - 1][c - 1];
        if (t.sold || t.refunded)
          out.push_back(tallyLine("  " + site::trimBoth(names.category[c - 1]), t));
      }
      out.push_back(tallyLine("Showing total", showing));
      feature.add(showing);
    }
    if (any) {
      out.push_back(tallyLine("Feature total", feature));
      out.push_back("");
      day.add(feature);
    }
  }
  if (!unplaced.empty()) {
    out.push_back("NOT MATCHED TO A FEATURE, SHOWING AND CATEGORY (title, show time, category)");
    out.push_back(heading);
    for (const auto& [key, t] : unplaced) {
      out.push_back("  " + key.substr(0, 76));
      out.push_back(tallyLine("", t));
      day.add(t);
    }
    out.push_back("");
  }
  out.push_back(
      format("DAY TOTAL %d tickets sold, %d refunded, %d net", day.sold, day.refunded, day.net()));
  out.push_back(format("  Ticket sales  %s", money(day.soldMoney).c_str()));
  out.push_back(
      format("  Refunds       %s", money(day.refundMoney == 0 ? 0.0f : -day.refundMoney).c_str()));
  out.push_back(format("  Day total     %s", money(day.netMoney()).c_str()));
  out.push_back(format("  Terminal 1 money total %s", money(terminalTotal).c_str()));
  if (!journal.reading.unreadable.empty()) {
    out.push_back(
        format("  %zu journal lines could not be read.", journal.reading.unreadable.size()));
  }
  return out;
}

float readTerminalMoney() {
  if (!fileExists(kTerminalTotalFile)) return 0.0f;
  Result<RecordFile> f = RecordFile::open(kTerminalTotalFile);
  if (!f) return 0.0f;
  const float v = f->readSingle(1).valueOr(0.0f);
  (void)f->close();
  return v;
}

}  // namespace box
