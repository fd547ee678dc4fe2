// The transaction journal: one fixed-column line per ticket sold and per refund, appended by
// every station to the journal file of the sales day, which data\log.dat names.
//
// A field placed at a column is preceded by blanks up to that column; when the line already
// reaches past it, the line is ended (CR LF) and the field starts at that column of a new
// line. The journal-analysis program reads the columns, so they never move.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/file.h"

namespace box {

inline constexpr std::string_view kJournalPointerFile = "data\\LOG.DAT";

struct JournalPointer {
  std::string journalName;  // relative to the current directory
  std::string salesDate;    // mm-dd-yyyy
};
// Items 1 and 2 of data\log.dat; items not read stay as they were. A journal name that
// journalNameFault refuses is BadFileName: the name is not taken and goes to `refused`.
Status readJournalPointer(JournalPointer& pointer, std::string* refused = nullptr);
// Why `name` cannot be the journal, or empty when it can: it must be a relative path inside
// the site directory (no "..", no drive, no absolute path) naming a file that is neither a
// device nor one of the data files.
std::string journalNameFault(std::string_view name);
// The status-line text for a refused journal pointer: what data\log.dat names and why not.
std::string journalPointerFault(std::string_view name);
Status writeJournalPointer(const JournalPointer& pointer);

// The bytes of one ticket line, CR LF included. `time` is hh:mm:ss.
std::string formatTicketLine(std::string_view time, std::string_view featureTitle,
                             std::string_view showTimeText, float ticketNumber,
                             std::string_view categoryName, float categoryPrice, int terminal = 1);
// The bytes of one refund line, CR LF included.
std::string formatRefundLine(std::string_view time, std::string_view featureTitle,
                             std::string_view showTimeText, int quantity,
                             std::string_view categoryName, float amount, int terminal = 1);

// The journal held by one writer: opened for appending (created when missing) and locked
// whole, waiting while another station holds it, so the lines of one sale stay together. Its
// end is read once, under the lock, when it is opened.
class Journal {
 public:
  Journal() = default;
  static Result<Journal> open(std::string_view journalName);
  // Opened for appending, not yet locked: take() locks it. For a booking that takes its locks
  // side by side (together).
  static Result<Journal> openUnlocked(std::string_view journalName);
  // The whole-file lock, then the end as read under it. With `stale` given, a journal kept
  // open that was removed or replaced since (or that a server forgot) sets it and fails: it
  // is to be opened afresh by its name.
  Status take(LockWait wait, bool* stale);
  // Whether this station may append to the journal at all (it is created when missing), so
  // a writer can refuse its work before changing anything else. No lock is taken.
  static Status checkWritable(std::string_view journalName);

  // Where the next append goes: the end of the journal as read under the lock, moved on by
  // each append.
  std::uint64_t end() const { return end_; }
  // Appends bytes as they stand (a formatted line brings its own CR LF).
  Status append(std::string_view line);
  // Makes what was appended durable (when commits are durable).
  Status flush();
  // Gives the lock back; the journal stays open until close.
  Status unlock() { return file_.unlockWhole(); }
  // Flushes what was not flushed yet, unlocks and closes. Closing a closed journal is Ok.
  Status close();

  bool isOpen() const { return file_.isOpen(); }
  File& file() { return file_; }

 private:
  explicit Journal(File f) : file_(std::move(f)) {}
  File file_;
  std::uint64_t end_ = 0;
  bool flushed_ = false;  // nothing appended since the last flush
};

}  // namespace box
