#include "datafiles/journal.h"

#include <algorithm>

#include "datafiles/itemtext.h"
#include "datafiles/mask.h"
#include "datafiles/recordfile.h"
#include "platform/dosname.h"

namespace box {
namespace {

// Builds journal text with fields placed at columns. A field whose column the line has
// already passed goes to that column of a new line, so no field ever moves left.
class ColumnLine {
 public:
  ColumnLine() { out_.reserve(96); }
  ColumnLine& add(std::string_view text) {
    append(text);
    return *this;
  }
  ColumnLine& at(int column, std::string_view text) {
    const auto target = static_cast<std::size_t>(column - 1);
    if (lineLength() > target) append("\r\n");
    out_.append(target - lineLength(), ' ');
    append(text);
    return *this;
  }
  std::string done() {
    out_ += "\r\n";
    return std::move(out_);
  }

 private:
  // The text, and where the last line now starts: a line break in the text, or one whose CR
  // ends what was there before.
  void append(std::string_view text) {
    const std::size_t from = out_.size();
    out_ += text;
    for (std::size_t lf = text.rfind('\n'); lf != std::string_view::npos;
         lf = lf == 0 ? std::string_view::npos : text.rfind('\n', lf - 1)) {
      const std::size_t at = from + lf;
      if (at > 0 && out_[at - 1] == '\r') {
        lineStart_ = at + 1;
        return;
      }
    }
  }
  std::size_t lineLength() const { return out_.size() - lineStart_; }
  std::string out_;
  std::size_t lineStart_ = 0;
};

// Whether `s` is `word` (in capitals) in any case.
bool isWord(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (upperAscii(s[i]) != word[i]) return false;
  return true;
}

// DOS device names, which name a device whatever the folder or extension.
bool isDeviceName(std::string_view part) {
  const std::string_view base = part.substr(0, part.find('.'));
  for (std::string_view d : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
    if (isWord(base, d)) return true;
  }
  return base.size() == 4 &&
         (isWord(base.substr(0, 3), "COM") || isWord(base.substr(0, 3), "LPT")) && base[3] >= '0' &&
         base[3] <= '9';
}

// The files of the data folder that the box office itself reads and writes.
bool isDataFile(std::string_view name) {
  std::string n = upperAscii(name);
  // DOS drops trailing blanks and dots from a name.
  while (!n.empty() && (n.back() == ' ' || n.back() == '.')) n.pop_back();
  const auto dot = n.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1);
  if (ext == "DAT" || ext == "CFG" || ext == "FLM" || ext == "NEW") return true;
  return ext == "TXT" && (n.starts_with("DESC_") || n.starts_with("ADMSG"));
}

}  // namespace

std::string journalNameFault(std::string_view name) {
  if (name.empty()) return "names no journal";
  if (name.find(':') != std::string_view::npos) return "has a drive or device";
  if (name.front() == '\\' || name.front() == '/') return "is not inside the site";
  std::size_t partCount = 0;
  std::string_view first, last;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
    const std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (partCount++ == 0) first = part;
    last = part;
    if (part.empty()) return "is not a file name";
    if (part.find_first_not_of('.') == std::string_view::npos) return "leaves the site";
    if (isDeviceName(part)) return "is a device";
    for (char c : part) {
      if (static_cast<unsigned char>(c) < 32 || c == '*' || c == '?' || c == '<' || c == '>' ||
          c == '|' || c == '"')
        return "is not a file name";
    }
  }
  const bool inDataFolder = partCount == 2 && isWord(first, "DATA");
  if (inDataFolder && isDataFile(last)) return "is one of the data files";
  return {};
}

std::string journalPointerFault(std::string_view name) {
  return "data\\log.dat: journal \"" + std::string(name) + "\" " + journalNameFault(name);
}

Status readJournalPointer(JournalPointer& pointer, std::string* refused) {
  // Asked about at every read: a new sales day is noticed by the next sale, whoever wrote it.
  Result<ItemReader> r = ItemReader::openKept(kJournalPointerFile, KeptRead::Asked);
  if (!r) return r.code();
  std::string journal = pointer.journalName;
  Status st = r->readField(journal);
  if (st) st = r->readField(pointer.salesDate);
  (void)r->close();
  if (st && !journalNameFault(journal).empty()) {
    pointer.journalName.clear();
    if (refused != nullptr) *refused = journal;
    return ErrorCode::BadFileName;
  }
  pointer.journalName = journal;
  return st;
}

Status writeJournalPointer(const JournalPointer& pointer) {
  ItemWriter w;
  w.text(pointer.journalName).endLine().text(pointer.salesDate).endLine();
  return w.save(kJournalPointerFile);
}

std::string formatTicketLine(std::string_view time, std::string_view featureTitle,
                             std::string_view showTimeText, float ticketNumber,
                             std::string_view categoryName, float categoryPrice, int terminal) {
  ColumnLine line;
  line.add(time).add("   ").add(featureTitle).add("   ").add(showTimeText);
  line.at(43, formatMask("**#######", ticketNumber));
  line.at(58, categoryName);
  line.at(69, formatMask("$##.##", categoryPrice));
  line.at(79, std::to_string(terminal));
  return line.done();
}

std::string formatRefundLine(std::string_view time, std::string_view featureTitle,
                             std::string_view showTimeText, int quantity,
                             std::string_view categoryName, float amount, int terminal) {
  const std::string_view amountMask = amount < 100.0f    ? "$##.##"
                                      : amount < 1000.0f ? "$###.##"
                                                         : "$####.##";
  ColumnLine line;
  line.add(time).add("   ").add(featureTitle).add("   ").add(showTimeText);
  line.at(43, "REFUND");
  line.at(54, formatMask("###", static_cast<float>(quantity)));
  line.at(58, categoryName);
  line.at(69, formatMask(amountMask, amount));
  line.at(79, std::to_string(terminal));
  return line.done();
}

Result<Journal> Journal::open(std::string_view journalName) {
  for (int attempt = 0;; ++attempt) {
    Result<Journal> j = openUnlocked(journalName);
    if (!j) return j;
    bool stale = false;
    // Held until close: the lines of one sale stay one group between other stations' lines.
    const Status taken = j->take(LockWait::Wait, attempt == 0 ? &stale : nullptr);
    if (taken) return j;
    if (stale) {
      j->file_.doNotKeep();
      (void)j->close();
      continue;
    }
    (void)j->close();
    return taken;
  }
}

Result<Journal> Journal::openUnlocked(std::string_view journalName) {
  Result<File> f = File::open(journalName, OpenMode::Append);
  if (!f) return f.code();
  return Journal(std::move(*f));
}

Status Journal::take(LockWait wait, bool* stale) {
  if (const Status locked = file_.lockWhole(wait); !locked) return locked;
  bool named = true;
  Result<std::uint64_t> end = file_.sizeIfStillNamed(named);
  if ((!end || !named) && file_.kept() && stale != nullptr) {
    *stale = true;
    return end ? Status(ErrorCode::FileNotFound) : end.status();
  }
  if (!end) return end.status();
  // Whether the name still finds it is asked at each open, here: its folder need not be.
  file_.keepWithoutFolderCheck();
  end_ = *end;
  return Status::ok();
}

Status Journal::checkWritable(std::string_view journalName) {
  Result<File> f = File::open(journalName, OpenMode::Append);
  if (!f) return f.status();
  return f->close();
}

Status Journal::append(std::string_view line) {
  if (!file_.isOpen()) return ErrorCode::BadFile;
  flushed_ = false;
  const Status st = file_.writeAt(end_, line);
  // A disk that filled up part way through the line would leave a piece of it, and the next
  // line would be glued to that piece: cut the journal back to the last whole line.
  if (!st) {
    (void)file_.truncate(end_);
    return st;
  }
  end_ += line.size();
  return st;
}

Status Journal::flush() {
  if (!file_.isOpen()) return ErrorCode::BadFile;
  const Status st = durableCommits() ? file_.sync() : Status::ok();
  flushed_ = st.isOk();
  return st;
}

Status Journal::close() {
  if (!file_.isOpen()) return Status::ok();
  const Status st = flushed_ ? Status::ok() : flush();
  const Status closed = file_.close();  // releases the lock first
  return st ? closed : st;
}

}  // namespace box
