#include "datafiles/journal.h"

#include "datafiles/itemtext.h"
#include "datafiles/mask.h"
#include "datafiles/recordfile.h"

namespace box {
namespace {

// Builds journal text with fields placed at columns. A field whose column the line has
// already passed goes to that column of a new line, so no field ever moves left.
class ColumnLine {
 public:
  ColumnLine& add(std::string_view text) {
    out_ += text;
    return *this;
  }
  ColumnLine& at(int column, std::string_view text) {
    const auto target = static_cast<std::size_t>(column - 1);
    if (lineLength() > target) out_ += "\r\n";
    out_.append(target - lineLength(), ' ');
    out_ += text;
    return *this;
  }
  std::string done() { return out_ + "\r\n"; }

 private:
  std::size_t lineLength() const {
    const auto nl = out_.rfind("\r\n");
    return nl == std::string::npos ? out_.size() : out_.size() - nl - 2;
  }
  std::string out_;
};

}  // namespace

Status readJournalPointer(JournalPointer& pointer) {
  Result<ItemReader> r = ItemReader::open(kJournalPointerFile);
  if (!r) return r.code();
  Status st = r->readField(pointer.journalName);
  if (st) st = r->readField(pointer.salesDate);
  (void)r->close();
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
  const std::string_view amountMask =
      amount < 100.0f ? "$##.##" : amount < 1000.0f ? "$###.##" : "$####.##";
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
  // Held until close: the lines of one sale stay one group between other stations' lines.
  Result<File> f = File::openLocked(journalName, OpenMode::Append, LockWait::Wait);
  if (!f) return f.code();
  return Journal(std::move(*f));
}

Status Journal::append(std::string_view line) {
  if (!file_.isOpen()) return ErrorCode::BadFile;
  Result<std::uint64_t> end = file_.size();
  if (!end) return end.status();
  const Status st = file_.writeAt(*end, line);
  // A disk that filled up part way through the line would leave a piece of it, and the next
  // line would be glued to that piece: cut the journal back to the last whole line.
  if (!st) (void)file_.truncate(*end);
  return st;
}

Status Journal::close() {
  if (!file_.isOpen()) return Status::ok();
  const Status st = durableCommits() ? file_.sync() : Status::ok();
  const Status closed = file_.close();  // releases the lock first
  return st ? closed : st;
}

}  // namespace box
