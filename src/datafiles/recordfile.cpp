/*
 * Turns numbers and text into little-endian bytes and moves them to and from 128-byte records of a
 * file. A typed write encodes into a zeroed record and puts it whole; a typed read fetches a whole
 * record and decodes its start. Writes mark the file dirty, and finish syncs it while the lock is
 * still held, before closing gives the lock up. The free functions at the end wrap one such access
 * in an open and a finish.
 */
#include "datafiles/recordfile.h"

#include <bit>
#include <algorithm>
#include <cstring>

namespace box {
namespace {

// Read by flush at each call, so a change also applies to files already open.
bool gDurable = true;

// Passes the body's status through finish, so the file is closed on success and failure alike and
// a failure of the body wins over one from closing.
template <class Read>
Status withRecordFile(std::string_view dosName, bool lock, Read body,
                      Sharing sharing = Sharing::Site) {
  Result<RecordFile> f = lock ? RecordFile::openLocked(dosName, LockWait::Wait, sharing)
                              : RecordFile::open(dosName, sharing);
  if (!f) return f.code();
  return f->finish(body(*f));
}

}  // namespace

void setDurableCommits(bool on) { gDurable = on; }
bool durableCommits() { return gDurable; }

// The unsigned step lets the shift yield the plain high byte of a negative value: -2 is 0xFFFE and
// is stored as FE FF.
void encodeInt16(std::int16_t value, std::span<std::uint8_t> out) {
  if (out.size() < 2) return;
  const auto u = static_cast<std::uint16_t>(value);
  out[0] = static_cast<std::uint8_t>(u & 0xFF);
  out[1] = static_cast<std::uint8_t>(u >> 8);
}

std::int16_t decodeInt16(std::span<const std::uint8_t> in) {
  if (in.size() < 2) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

// Shifting out the bit pattern gives the same bytes on any host: 1.0 is 0x3F800000, stored as 00
// 00 80 3F.
void encodeSingle(float value, std::span<std::uint8_t> out) {
  if (out.size() < 4) return;
  const auto u = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

float decodeSingle(std::span<const std::uint8_t> in) {
  if (in.size() < 4) return 0.0f;
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i)
    u |= static_cast<std::uint32_t>(in[static_cast<std::size_t>(i)]) << (8 * i);
  return std::bit_cast<float>(u);
}

// Bytes behind the text are left as they were, so writeText hands in a zeroed record.
void encodeText(std::string_view value, std::span<std::uint8_t> out) {
  if (out.size() < 2) return;
  const std::size_t n = std::min({value.size(), kMaxRecordText, out.size() - 2});
  encodeInt16(static_cast<std::int16_t>(n), out);
  std::memcpy(out.data() + 2, value.data(), n);
}

std::string decodeText(std::span<const std::uint8_t> in) {
  if (in.size() < 2) return {};
  const int stored = decodeInt16(in);
  // The sign is tested before the cast: a negative length would become a huge size and be cut to
  // 126 instead of reading as empty. A stored 300 in a full record gives 126 bytes.
  const std::size_t n =
      stored <= 0 ? 0 : std::min({static_cast<std::size_t>(stored), kMaxRecordText, in.size() - 2});
  return std::string(reinterpret_cast<const char*>(in.data() + 2), n);
}

Result<RecordFile> RecordFile::open(std::string_view dosName, Sharing sharing) {
  Result<File> f = File::open(dosName, OpenMode::Record, sharing);
  if (!f) return f.code();
  return RecordFile(std::move(*f));
}

Result<RecordFile> RecordFile::openLocked(std::string_view dosName, LockWait wait,
                                          Sharing sharing) {
  Result<File> f = File::openLocked(dosName, OpenMode::Record, wait, sharing);
  if (!f) return f.code();
  return RecordFile(std::move(*f));
}

Result<RecordFile> RecordFile::openLockedForReading(std::string_view dosName, LockWait wait) {
  Result<File> f = File::openLocked(dosName, OpenMode::Input, wait);
  if (!f) return f.code();
  return RecordFile(std::move(*f));
}

Status RecordFile::finish(Status st) {
  // The sync must come before the close, or another station could get the lock before these writes
  // are on the disk. After a failure, or without a lock, no sync is asked for here.
  if (st && file_.holdsLocks()) st = flush();
  const Status closed = file_.close();  // releases the locks first
  return st ? closed : st;
}

Status RecordFile::readRecord(int record, std::array<std::uint8_t, kRecordBytes>& rec) {
  rec.fill(0);
  // Record 0 has no place in the file: recordOffset would wrap round to a huge unsigned offset.
  if (record < 1) return ErrorCode::BadRecordLength;
  // A record beyond the end, or cut short by it, reads as zeros where the file ends.
  Result<std::size_t> n = file_.readAt(recordOffset(record), rec);
  return n.status();
}

Status RecordFile::writeRecord(int record, const std::array<std::uint8_t, kRecordBytes>& rec) {
  if (record < 1) return ErrorCode::BadRecordLength;
  // Set before the write, so that even one that fails partway leaves the file marked for the next
  // flush.
  dirty_ = true;
  return file_.writeAt(recordOffset(record), rec);
}

Result<std::int16_t> RecordFile::readInt16(int record) {
  std::array<std::uint8_t, kRecordBytes> rec;
  if (Status st = readRecord(record, rec); !st) return st;
  return decodeInt16(rec);
}

Result<float> RecordFile::readSingle(int record) {
  std::array<std::uint8_t, kRecordBytes> rec;
  if (Status st = readRecord(record, rec); !st) return st;
  return decodeSingle(rec);
}

Result<std::string> RecordFile::readText(int record) {
  std::array<std::uint8_t, kRecordBytes> rec;
  if (Status st = readRecord(record, rec); !st) return st;
  return decodeText(rec);
}

Status RecordFile::writeInt16(int record, std::int16_t value) {
  std::array<std::uint8_t, kRecordBytes> rec{};
  encodeInt16(value, rec);
  return writeRecord(record, rec);
}

Status RecordFile::writeSingle(int record, float value) {
  std::array<std::uint8_t, kRecordBytes> rec{};
  encodeSingle(value, rec);
  return writeRecord(record, rec);
}

Status RecordFile::writeText(int record, std::string_view value) {
  std::array<std::uint8_t, kRecordBytes> rec{};
  encodeText(value, rec);
  return writeRecord(record, rec);
}

Status RecordFile::writeRecords(int first, std::span<const std::uint8_t> records) {
  // A partial record is refused, since its tail would keep old bytes: 300 bytes leave a remainder
  // of 44.
  if (first < 1 || records.size() % kRecordBytes != 0) return ErrorCode::BadRecordLength;
  dirty_ = true;
  return file_.writeAt(recordOffset(first), records);
}

Result<std::size_t> RecordFile::readRecords(int first, std::span<std::uint8_t> out) {
  if (first < 1) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return ErrorCode::BadRecordLength;
  }
  Result<std::size_t> n = file_.readAt(recordOffset(first), out);
  // What lies past the end of the file reads as zero.
  const std::size_t got = n ? std::min(*n, out.size()) : 0;
  // A failed read counts as 0 bytes, so the whole buffer is cleared; if 300 of 512 bytes were
  // there, 300 to 511 are.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::uint8_t{0});
  return n;
}

Status RecordFile::flush() {
  // With durability off dirty_ stays set, so a flush after it is turned on again still syncs the
  // earlier writes.
  if (!dirty_ || !gDurable) return Status::ok();
  dirty_ = false;
  return file_.sync();
}

Status readInt16Record(std::string_view dosName, int record, std::int16_t& value, bool lock) {
  return withRecordFile(dosName, lock, [&](RecordFile& f) -> Status {
    Result<std::int16_t> v = f.readInt16(record);
    if (!v) return v.status();
    // Reached only after a good read; a failure in closing is still reported, though value has
    // then changed.
    value = *v;
    return Status::ok();
  });
}

Status readTextRecord(std::string_view dosName, int record, std::string& value, bool lock,
                      Sharing sharing) {
  return withRecordFile(
      dosName, lock,
      [&](RecordFile& f) -> Status {
        Result<std::string> v = f.readText(record);
        if (!v) return v.status();
        value = std::move(*v);
        return Status::ok();
      },
      sharing);
}

Status writeInt16Record(std::string_view dosName, int record, std::int16_t value, bool lock) {
  return withRecordFile(dosName, lock, [&](RecordFile& f) { return f.writeInt16(record, value); });
}

Status writeTextRecord(std::string_view dosName, int record, std::string_view value, bool lock,
                       Sharing sharing) {
  return withRecordFile(
      dosName, lock, [&](RecordFile& f) { return f.writeText(record, value); }, sharing);
}

}  // namespace box
