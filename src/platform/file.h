// Files and locks of the shared data directory.
//
// Every file of a site is shared by the users of its PCs. A file this station makes takes the
// group of its folder and read and write for that group when the folder is the group's to
// write, whatever this user's umask; a replaced file keeps its group and mode. A private file
// (the password) is never readable by others. A name leading out of the site (the current
// directory) by a symbolic link is refused as a file this station may not write (77), and the
// link is never followed.
//
// Locks are open-file-description locks (F_OFD_*): they belong to one open file, so another
// descriptor of the same file being closed elsewhere in the program does not drop them, and
// they reach NFS and SMB servers, where they exclude the byte-range locks of DOS stations.
// Classic fcntl locks belong to the process and vanish on any close of the file; flock does
// not reach byte ranges. Both are unusable here.
//
// The kernel merges the locks held through one open file, so unlocking a range that overlaps
// another lock of the same file would punch a hole in it. Each File keeps a table of the locks
// it took and unlocks exactly the bytes no other entry still covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace box {

enum class OpenMode {
  Input,   // must exist (53); read-write when the file allows it so write locks can be taken
  Output,  // created or truncated
  Append,  // created when missing; each write goes to the end read at that moment
  Record,  // read-write; created empty when missing
};

enum class LockWait { Try, Wait };

// Who may read a file this station makes or writes: the site's users (the group of its
// folder, when that is the group's to write), or only them and never others (0600, 0660 on a
// group-shared site): the password file.
enum class Sharing { Site, Private };

// Bytes of one record and where a record range lies, as a DOS station locks it.
inline constexpr std::uint64_t kRecordBytes = 128;

// What an errno means in the place it was returned.
enum class IoContext { Open, Lock, Read, Write, Remove, DeviceOpen, DeviceWrite };

// The one errno -> code table of the file and device layer.
ErrorCode codeFromErrno(int err, IoContext ctx);

struct KeptEntry;  // one open kept by keepFilesOpen

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static Result<File> open(std::string_view dosName, OpenMode mode,
                           Sharing sharing = Sharing::Site);
  // The same for a host path taken as it is written (a report named on the command line).
  static Result<File> openHost(std::string hostPath, OpenMode mode,
                               Sharing sharing = Sharing::Site);
  // Open, then the whole-file lock: "open, retrying while refused" is this one step here. A
  // lock refused or failed closes the file again.
  static Result<File> openLocked(std::string_view dosName, OpenMode mode, LockWait wait,
                                 Sharing sharing = Sharing::Site);

  bool isOpen() const { return fd_ >= 0; }
  // Whether this open came from the files a program keeps open (keepFilesOpen).
  bool kept() const { return kept_ != nullptr; }
  // This open is not given back to the kept files when it ends but closed: the name it was
  // opened by now names another file (this program renamed it).
  void doNotKeep();
  // In a child forked from this program: the child's copy of the descriptor is closed and
  // forgotten, the open file and its locks left to the parent (an unlock would be its).
  void forgetInChild();
  // While kept, its folder need not be asked about: its user tells at each use whether the
  // name still finds it (sizeIfStillNamed), as the journal does under its lock.
  void keepWithoutFolderCheck();
  const std::string& hostPath() const { return hostPath_; }
  int fd() const { return fd_; }
  OpenMode mode() const { return mode_; }

  // Write locks: whole file (offset 0, length 0) or records r1..r2 of 128 bytes, that is
  // bytes (r1-1)*128 .. r2*128-1. A refused Try is PermissionDenied (70); Wait blocks in the
  // kernel until granted. A mount without lock support gives PathAccess (75).
  Status lockWhole(LockWait wait);
  // Releases every lock this File holds: the whole file includes every record range.
  Status unlockWhole();
  Status lockRecords(int r1, int r2, LockWait wait);
  // Releases that range; bytes still covered by the whole-file lock stay locked.
  Status unlockRecords(int r1, int r2);
  bool holdsLocks() const { return !locks_.empty(); }
  // Whether another open file (this program's or another station's) holds a lock that would
  // refuse a whole-file lock of this one; takes none.
  Result<bool> lockedElsewhere();

  // Sequential read from the current position; 0 at the end.
  Result<std::size_t> read(std::span<std::uint8_t> buf);
  // Reads up to buf.size() bytes at `off`; fewer at the end of the file.
  Result<std::size_t> readAt(std::uint64_t off, std::span<std::uint8_t> buf);
  // Everything from the current position to the end; a file longer than `maxBytes` is
  // refused (RecordOverflow) rather than read into memory.
  Result<std::string> readRest(std::size_t maxBytes);
  // Writes all bytes at `off`.
  Status writeAt(std::uint64_t off, std::span<const std::uint8_t> bytes);
  Status writeAt(std::uint64_t off, std::string_view bytes);
  // Output: at the current position. Append: at the end of the file as it is now (take the
  // whole-file lock first when others append too). Others: at the current position.
  Status write(std::span<const std::uint8_t> bytes);
  Status write(std::string_view bytes);
  // The size as the file server has it now (one request).
  Result<std::uint64_t> size();
  // Whether the file is still in its folder under some name (it was not removed, nor
  // replaced by another file renamed over it), and its size; one request.
  Result<std::uint64_t> sizeIfStillNamed(bool& stillNamed);
  // Cuts the file to `length` bytes.
  Status truncate(std::uint64_t length);
  // Makes what was written durable; done before a commit releases its locks.
  Status sync();
  // Releases this File's locks, then closes it. Closing a closed File is Ok.
  Status close();

 private:
  struct LockEntry {
    std::uint64_t start = 0;
    std::uint64_t len = 0;  // 0 = to the end of the file, and beyond
  };
  Status lockRange(std::uint64_t start, std::uint64_t len, LockWait wait);
  Status unlockEntry(std::size_t index);
  Status unlockAll();
  void releaseAll();
  // Ends the descriptor: given back to the kept files, or closed. The close's result.
  int endDescriptor();
  void spoil(int err);
  friend struct KeptAccess;

  int fd_ = -1;
  KeptEntry* kept_ = nullptr;
  bool spoiled_ = false;  // a call on it failed: closed, not kept, when it ends
  bool wrote_ = false;
  bool writable_ = false;
  OpenMode mode_ = OpenMode::Input;
  std::uint64_t pos_ = 0;
  std::string hostPath_;
  std::vector<LockEntry> locks_;
};

// Called just before a lock wait or a device wait blocks, so that what a program drew before
// the wait is on the screen while it lasts (the terminal refreshes its console). One per
// program; an empty function: none. Not called when the lock is granted at once.
void setBeforeBlockingWait(std::function<void()> hook);
void beforeBlockingWait();

// Whether another open file (this process's or another station's) holds a lock that would
// refuse a whole-file write lock; takes none. A missing file is no conflict.
Result<bool> lockConflict(std::string_view dosName);

// Replaces a file whole with `bytes`, so that a reader opening it at any moment gets the old
// file or the new one, never part of either: the bytes go to a temporary file in the same
// folder, are flushed to the disk, and that file then takes the name in one rename. An existing
// file keeps its spelling on disk (and its permissions); a new one is named in upper case. A
// file this station may not write is refused (77) like a write to it. Any failure (61 disk
// full, 77 access denied, ...) leaves the old file as it was and no temporary file behind.
// The temporary file takes the old file's group and mode, or the site's rights for a new one.
Status replaceFile(std::string_view dosName, std::string_view bytes,
                   Sharing sharing = Sharing::Site);

// The two ends of a whole-file replace, shared by replaceFile and FileReplacement
// (replacing.h). openReplacement refuses a target as replaceFile does (a folder 75, a file
// this station may not write, a link out of the site 77) and otherwise makes the hidden
// temporary file beside it, named in `temp`, with the rights the target is to keep or get;
// renameReplacement gives the flushed and closed temporary file the target's name and makes
// that durable, or removes it.
Result<int> openReplacement(const std::string& hostPath, Sharing sharing, std::string& temp);
Status renameReplacement(const std::string& temp, const std::string& hostPath);

// Makes a folder of the site; one that exists already is Ok. In a folder that its group may
// write, the new folder takes that group, group write and the set-group-id bit, so that what
// is made in it belongs to the group as well. `group` (a group id) gives it that group and
// those rights whatever its parent is.
Status makeFolder(std::string_view dosName, std::optional<unsigned> group = std::nullopt);
// The same for a host path taken as it is written (a site being made).
Status makeHostFolder(const std::string& hostPath, std::optional<unsigned> group = std::nullopt);

// Whether the name leads out of the site (the current directory) by a symbolic link, so that
// an open of it is refused (77). Looks only when asked: for the message that names the file.
bool leadsOutOfSite(std::string_view dosName);

// Deletes a file (53 when missing).
Status removeFile(std::string_view dosName);
// Renames a file of the site, DOS names both (53 when it is missing).
Status renameFile(std::string_view fromDosName, std::string_view toDosName);
bool fileExists(std::string_view dosName);

// ---- Files kept open ----
//
// A program that works on the same few files all day on a network share (the terminal) keeps
// them open between its uses of them: an open of a name it opened before, in the same mode,
// takes that open again, with no request to the file server for the name, and the end of a
// use gives it back unlocked instead of closing it. Locks are never kept: each use takes and
// releases its own. A file kept open is still the one its name found as long as nothing in its
// folder was made, removed, renamed or replaced since, which one request for the folder tells
// (checkKeptFiles); a folder that changed has its kept files closed, and the next open finds
// each name afresh. A name found missing is known missing the same way. Keeping is off unless
// a program turns it on; without it every open and close reaches the server as before. The
// kept files are those of the folder the program works in when it turns keeping on; a check
// that finds it working in another lets them all go.
void keepFilesOpen(bool on);
bool keepingFilesOpen();
// One request for each folder that holds kept files: the kept files and what was read of them
// in a folder whose entries changed are let go. Nothing without keeping.
void checkKeptFiles();
// What was read of kept files (readWholeKept) and what other layers keep beside it
// (keptContentGeneration) is read afresh from here on.
void forgetKeptContents();
// Closes every kept file; a file in use is closed when its use ends.
void closeKeptFiles();
// Changes whenever what was read of kept files is to be read afresh: a content a program
// keeps in memory beside its kept files is good while this stays the same.
std::uint64_t keptContentGeneration();

// How a program that keeps its files open may answer a read of a whole small file from what
// it read of it before.
enum class KeptRead {
  Folder,  // while its folder is unchanged (checkKeptFiles) and no content was forgotten
  Asked,   // after asking the file server whether this file changed (one request); a change
           // forgets every kept content, as a new sales day does
};
// A whole file of at most `maxBytes` (a longer one is RecordOverflow), read once while its
// copy stays good. Without keeping, it is opened and read whole each time.
Result<std::string> readWholeKept(std::string_view dosName, std::size_t maxBytes, KeptRead how);

}  // namespace box
