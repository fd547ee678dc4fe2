// Record files: arrays of 128-byte records, record r (from 1) at byte (r - 1) * 128.
//
// A record holds one value at its start, little-endian whatever the host:
//   16-bit signed integer   2 bytes
//   IEEE single             4 bytes
//   text                    16-bit length, then that many bytes (at most 126)
// The rest of a record carries nothing; writes fill it with zeros, as a whole record is put.
// A record beyond the end of the file reads as 0 or empty text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/file.h"

namespace box {

inline constexpr std::size_t kMaxRecordText = kRecordBytes - 2;

constexpr std::uint64_t recordOffset(int record) {
  return static_cast<std::uint64_t>(record - 1) * kRecordBytes;
}

// Field codecs over the bytes of one record; a span too short for the value reads as 0 or
// empty and takes no write.
void encodeInt16(std::int16_t value, std::span<std::uint8_t> out);
std::int16_t decodeInt16(std::span<const std::uint8_t> in);
void encodeSingle(float value, std::span<std::uint8_t> out);
float decodeSingle(std::span<const std::uint8_t> in);
// Text longer than 126 bytes is cut; a stored length outside 0..126 is taken as at most 126.
void encodeText(std::string_view value, std::span<std::uint8_t> out);
std::string decodeText(std::span<const std::uint8_t> in);

class RecordFile {
 public:
  RecordFile() = default;
  // Opens read-write, creating the file empty when it is missing.
  static Result<RecordFile> open(std::string_view dosName, Sharing sharing = Sharing::Site);
  // Opens as `open` does, then takes the whole-file lock.
  static Result<RecordFile> openLocked(std::string_view dosName, LockWait wait,
                                       Sharing sharing = Sharing::Site);
  // For reading under the whole-file lock: read-write when allowed, else read-only (a file
  // this station may not write still reads); a missing file is not created.
  static Result<RecordFile> openLockedForReading(std::string_view dosName, LockWait wait);

  Result<std::int16_t> readInt16(int record);
  Result<float> readSingle(int record);
  Result<std::string> readText(int record);
  Status writeInt16(int record, std::int16_t value);
  Status writeSingle(int record, float value);
  Status writeText(int record, std::string_view value);
  // Whole records from `first` on (a multiple of 128 bytes) in one write: one request of the
  // file server for a run of records.
  Status writeRecords(int first, std::span<const std::uint8_t> records);
  // Records from `first` on into `out` in one read; what lies past the end of the file reads
  // as zeros. Gives how many bytes the file had for it: fewer than asked means the file ends
  // there.
  Result<std::size_t> readRecords(int first, std::span<std::uint8_t> out);

  Status lockWhole(LockWait wait) { return file_.lockWhole(wait); }
  Status unlockWhole() { return file_.unlockWhole(); }
  Status lockRecords(int r1, int r2, LockWait wait) { return file_.lockRecords(r1, r2, wait); }
  Status unlockRecords(int r1, int r2) { return file_.unlockRecords(r1, r2); }
  // Flushes what was written since the last flush when commits are durable
  // (see setDurableCommits).
  Status flush();
  Status close() { return file_.close(); }
  // Ends one use of the file begun by open or openLocked: under a lock, what was written is
  // flushed before the lock goes (only while `st` is good); then the file is closed. Gives
  // `st` when it is a failure, else the first failure of the ending.
  Status finish(Status st = Status::ok());

  bool isOpen() const { return file_.isOpen(); }
  File& file() { return file_; }

 private:
  explicit RecordFile(File f) : file_(std::move(f)) {}
  Status readRecord(int record, std::array<std::uint8_t, kRecordBytes>& rec);
  Status writeRecord(int record, const std::array<std::uint8_t, kRecordBytes>& rec);

  File file_;
  bool dirty_ = false;
};

// Whether commits flush their writes to the disk before releasing their locks. On by default;
// only the commit benchmark turns it off, to measure what the flush costs.
void setDurableCommits(bool on);
bool durableCommits();

// One value of a record file, opened and closed around it; `lock` takes the whole-file lock
// (waiting for it) around the access. A failed read leaves `value` as it was. `sharing` is
// Private for the password file, which no other user may read.
Status readInt16Record(std::string_view dosName, int record, std::int16_t& value, bool lock);
Status readTextRecord(std::string_view dosName, int record, std::string& value, bool lock,
                      Sharing sharing = Sharing::Site);
Status writeInt16Record(std::string_view dosName, int record, std::int16_t value, bool lock);
Status writeTextRecord(std::string_view dosName, int record, std::string_view value, bool lock,
                       Sharing sharing = Sharing::Site);

}  // namespace box
