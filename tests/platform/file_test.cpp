/*
 * Follows a DOS name to a host path, the path to an open file, and a failed system call to an
 * error code. Names are matched to the spelling on disk first, so the open modes, removal and lock
 * probe all work on the existing file. FaultInjector counts system calls and makes chosen ones
 * fail, which brings about a full disk or a lost server without having one. Its place in a test
 * matters, because calls made before the fault is set do not meet it.
 */
#include "platform/file.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/dosname.h"
#include "platform/syscalls.h"
#include "site_dir.h"

namespace box {
namespace {

using test::SiteDir;

// The code depends on the pair, not on the errno alone: ENOSPC is DiskFull for a file write but
// OutOfPaper for a device write.
struct ErrnoCase {
  int err;
  IoContext ctx;
  ErrorCode code;
};

TEST(ErrnoTable, MapsEachErrnoToTheCodeOfItsContext) {
  // EACCES shows why the context has to be looked at first: it gives AccessDenied on an open or a
  // write, PermissionDenied on a lock and DeviceFault on a device write. A new errno needs a row
  // for each context where its answer differs.
  const ErrnoCase cases[] = {
      {ENOENT, IoContext::Open, ErrorCode::FileNotFound},
      {ENOENT, IoContext::Remove, ErrorCode::FileNotFound},
      {ENOTDIR, IoContext::Open, ErrorCode::PathNotFound},
      {EACCES, IoContext::Open, ErrorCode::AccessDenied},
      {EPERM, IoContext::Open, ErrorCode::AccessDenied},
      {EACCES, IoContext::Write, ErrorCode::AccessDenied},
      {EROFS, IoContext::Write, ErrorCode::AccessDenied},
      {EROFS, IoContext::DeviceOpen, ErrorCode::DeviceUnavailable},
      {EAGAIN, IoContext::Lock, ErrorCode::PermissionDenied},
      {EACCES, IoContext::Lock, ErrorCode::PermissionDenied},
      {ENOSPC, IoContext::Write, ErrorCode::DiskFull},
      {EDQUOT, IoContext::Write, ErrorCode::DiskFull},
      {EFBIG, IoContext::Write, ErrorCode::DiskFull},
      {EIO, IoContext::Read, ErrorCode::DeviceIo},
      {EIO, IoContext::Write, ErrorCode::DeviceIo},
      {EBADF, IoContext::Read, ErrorCode::BadFile},
      {EINVAL, IoContext::Lock, ErrorCode::InvalidArgument},
      {ENAMETOOLONG, IoContext::Open, ErrorCode::BadFileName},
      {EMFILE, IoContext::Open, ErrorCode::TooManyFiles},
      {ENFILE, IoContext::Open, ErrorCode::TooManyFiles},
      {ENOLCK, IoContext::Lock, ErrorCode::PathAccess},
      {EOPNOTSUPP, IoContext::Lock, ErrorCode::PathAccess},
      {EROFS, IoContext::Open, ErrorCode::AccessDenied},
      {EISDIR, IoContext::Open, ErrorCode::PathAccess},
      {ESTALE, IoContext::Read, ErrorCode::PathAccess},
      {ENOENT, IoContext::DeviceOpen, ErrorCode::DeviceUnavailable},
      {ENXIO, IoContext::DeviceOpen, ErrorCode::DeviceUnavailable},
      {ENODEV, IoContext::DeviceOpen, ErrorCode::DeviceUnavailable},
      {EBUSY, IoContext::DeviceOpen, ErrorCode::DeviceUnavailable},
      {ENOSPC, IoContext::DeviceWrite, ErrorCode::OutOfPaper},
      {EIO, IoContext::DeviceWrite, ErrorCode::DeviceFault},
      {EPIPE, IoContext::DeviceWrite, ErrorCode::DeviceFault},
      {ENXIO, IoContext::DeviceWrite, ErrorCode::DeviceFault},
      {EAGAIN, IoContext::DeviceWrite, ErrorCode::DeviceTimeout},
      {EACCES, IoContext::DeviceWrite, ErrorCode::DeviceFault},
      {EBUSY, IoContext::Open, ErrorCode::PermissionDenied},
      {ETIMEDOUT, IoContext::DeviceWrite, ErrorCode::DeviceTimeout},
      {EHOSTDOWN, IoContext::Read, ErrorCode::DeviceIo},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(codeFromErrno(c.err, c.ctx), c.code)
        << "errno " << c.err << " in context " << static_cast<int>(c.ctx);
  }
}

// ---- DOS names ----

using DosName = SiteDir;

TEST_F(DosName, NameAsWrittenIsFoundWithoutScanningTheDirectory) {
  put("data/SEAT3.DAT", "");
  // Made after the file is put in place, so that only the lookup is counted.
  FaultInjector count;
  EXPECT_EQ(resolveDosPath("data\\SEAT3.DAT"), "data/SEAT3.DAT");
  EXPECT_EQ(count.calls(Sys::Opendir), 0);
  // One stat for data and one for data/SEAT3.DAT.
  EXPECT_EQ(count.calls(Sys::Stat), 2);
}

TEST_F(DosName, OtherSpellingsFindTheExistingFile) {
  put("data/STATION1.dat", "x");
  put("Feats/Sub/Times12.Dat", "y");
  EXPECT_EQ(resolveDosPath("data\\station1.dat"), "data/STATION1.dat");
  EXPECT_EQ(resolveDosPath("data\\STATION1.DAT"), "data/STATION1.dat");
  // Directories are matched like file names, and the result carries the stored spelling of each
  // part.
  EXPECT_EQ(resolveDosPath("FEATS\\SUB\\TIMES12.DAT"), "Feats/Sub/Times12.Dat");
  // The drive letter is dropped, and the rest is taken from the current directory.
  EXPECT_EQ(resolveDosPath("c:\\feats\\sub\\times12.dat"), "Feats/Sub/Times12.Dat");
}

TEST_F(DosName, TwoSpellingsOpenTheSameFile) {
  put("data/station1.dat", "");
  auto a = File::open("data\\station1.dat", OpenMode::Record);
  auto b = File::open("data\\STATION1.dat", OpenMode::Record);
  ASSERT_TRUE(a && b);
  // With differing paths, two stations could each work on a file of their own and never see the
  // other's records.
  EXPECT_EQ(a->hostPath(), b->hostPath());
  ASSERT_TRUE(a->write("abc"));
  std::vector<std::uint8_t> buf(3);
  // The bytes are readable through the second open at once, so a write may not hold them back in a
  // buffer of its own.
  ASSERT_EQ(*b->readAt(0, buf), 3u);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), "abc");
}

TEST_F(DosName, MissingComponentsAreUpperCase) {
  put("data/x", "");
  EXPECT_EQ(resolveDosPath("data\\lastmove.dat"), "data/LASTMOVE.DAT");
  // From the first missing part on, the rest of the path is put in upper case; existing parts,
  // like data above, keep their spelling.
  EXPECT_EQ(resolveDosPath("newdir\\sub\\f.txt"), "NEWDIR/SUB/F.TXT");
  // A leading backslash does not make the path absolute on the host.
  EXPECT_EQ(resolveDosPath("\\data\\x"), "data/x");
  // Record mode creates a missing file, here under the upper-case name. The File is a temporary,
  // so it is closed again at the end of the statement.
  ASSERT_TRUE(File::open("data\\ticknum.dat", OpenMode::Record));
  EXPECT_EQ(get("data/TICKNUM.DAT"), "");
  EXPECT_TRUE(fileExists("DATA\\TickNum.dat"));
}

TEST_F(DosName, HostPathsStayAbsolute) {
  put("data/LOG1.TXT", "");
  const std::string abs = (dir_ / "data" / "log1.txt").string();
  // A leading slash marks a host path and is kept, unlike a leading backslash. Case is still
  // ignored: log1.txt finds LOG1.TXT.
  EXPECT_EQ(resolveDosPath(abs), (dir_ / "data" / "LOG1.TXT").string());
}

// ---- Opening, reading and writing ----

using Files = SiteDir;

TEST_F(Files, InputNeedsAnExistingFile) {
  EXPECT_EQ(File::open("data\\QVS.CFG", OpenMode::Input).code(), ErrorCode::FileNotFound);
  put("data/f.txt", "hello");
  EXPECT_EQ(File::open("nodir\\f.txt", OpenMode::Input).code(), ErrorCode::FileNotFound);
  // Here a plain file stands where a directory is needed, which is ENOTDIR and so PathNotFound; a
  // missing directory gives FileNotFound instead.
  EXPECT_EQ(File::open("data\\f.txt\\x", OpenMode::Input).code(), ErrorCode::PathNotFound);
  EXPECT_EQ(File::open("data", OpenMode::Input).code(), ErrorCode::PathAccess);
  auto f = File::open("DATA\\F.TXT", OpenMode::Input);
  ASSERT_TRUE(f);
  std::vector<std::uint8_t> buf(3);
  // Five bytes through a buffer of three come as 3, then 2, then 0. Zero means the end of the file
  // and is not an error.
  EXPECT_EQ(*f->read(buf), 3u);
  EXPECT_EQ(*f->read(buf), 2u);
  EXPECT_EQ(*f->read(buf), 0u);
}

TEST_F(Files, OutputTruncatesAppendAddsRecordKeeps) {
  put("a.txt", "old contents");
  {
    auto f = File::open("a.txt", OpenMode::Output);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->write("new"));
    ASSERT_TRUE(f->write("er"));
  }
  EXPECT_EQ(get("a.txt"), "newer");
  {
    auto f = File::open("a.txt", OpenMode::Append);
    ASSERT_TRUE(f);
    put("a.txt", "longer file");  // another station appended after our open
    // The end has to be found at the time of the write. The file had 5 bytes when it was opened
    // and has 11 now, so an offset remembered from the open would overwrite the sixth byte.
    ASSERT_TRUE(f->write("!"));
  }
  EXPECT_EQ(get("a.txt"), "longer file!");
  {
    auto f = File::open("a.txt", OpenMode::Record);
    ASSERT_TRUE(f);
    // Replaces one byte in place; the size stays at 12, so a read of 8 bytes from offset 10 finds
    // 2.
    ASSERT_TRUE(f->writeAt(1, std::vector<std::uint8_t>{'O'}));
    EXPECT_EQ(*f->size(), 12u);
    std::vector<std::uint8_t> buf(8);
    EXPECT_EQ(*f->readAt(10, buf), 2u);  // short at the end
  }
  EXPECT_EQ(get("a.txt"), "lOnger file!");
  // Append creates a missing file too.
  EXPECT_EQ(File::open("b.txt", OpenMode::Append)->hostPath(), "B.TXT");
}

TEST_F(Files, RemoveAndExist) {
  put("data/DESC_1.TXT", "");
  EXPECT_TRUE(fileExists("data\\desc_1.txt"));
  EXPECT_TRUE(removeFile("data\\desc_1.txt"));
  EXPECT_FALSE(fileExists("data\\desc_1.txt"));
  EXPECT_EQ(removeFile("data\\desc_1.txt"), ErrorCode::FileNotFound);
  // A directory exists but does not count as a file.
  EXPECT_FALSE(fileExists("data"));
}

TEST_F(Files, ClosedFileIsBadFile) {
  // Never opened, so there is no descriptor. Reads, writes and locks report that, while closing it
  // is harmless and succeeds.
  File f;
  std::vector<std::uint8_t> buf(1);
  EXPECT_EQ(f.read(buf).code(), ErrorCode::BadFile);
  EXPECT_EQ(f.write("x"), ErrorCode::BadFile);
  EXPECT_EQ(f.lockWhole(LockWait::Try), ErrorCode::BadFile);
  EXPECT_TRUE(f.close());
}

// ---- Faults ----

struct FaultCase {
  const char* what;
  // Selects both the call that fails and the operation the test runs to reach it.
  Sys kind;
  int err;
  ErrorCode code;
};

TEST_F(Files, InjectedFaultsGiveTheirCodesAndKeepWrittenData) {
  const FaultCase cases[] = {
      {"full disk on a record write", Sys::Pwrite, ENOSPC, ErrorCode::DiskFull},
      {"quota on a record write", Sys::Pwrite, EDQUOT, ErrorCode::DiskFull},
      {"lost server on a read", Sys::Pread, EIO, ErrorCode::DeviceIo},
      {"drive without locks", Sys::Fcntl, ENOLCK, ErrorCode::PathAccess},
      {"append end not readable", Sys::Fstat, EIO, ErrorCode::DeviceIo},
      {"no descriptors left", Sys::Open, EMFILE, ErrorCode::TooManyFiles},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same contents, whatever the one before it appended.
    put("j.log", "kept\r\n");
    FaultInjector inject;
    // A fault on the open must be set before the file is opened. The others are set after it, so
    // that calls made while opening do not use them up.
    if (c.kind == Sys::Open) inject.failOnce(c.kind, 1, c.err);
    auto f = File::open("j.log", OpenMode::Append);
    if (c.kind != Sys::Open) inject.failOnce(c.kind, 1, c.err);
    Status s;
    if (!f) {
      s = f.status();
    } else if (c.kind == Sys::Fcntl) {
      s = f->lockWhole(LockWait::Wait);
    } else if (c.kind == Sys::Pread) {
      std::vector<std::uint8_t> buf(4);
      s = f->readAt(0, buf).status();
    } else {
      // Serves the Pwrite and the Fstat cases: an append first asks for the file's end and then
      // writes there, and either step can fail.
      s = f->write("line\r\n");
    }
    EXPECT_EQ(s, c.code);
    // A failed append must leave no part of its line in the file.
    EXPECT_EQ(get("j.log"), "kept\r\n");
    inject.clear();
    // In the case without descriptors there is no file to go on with.
    if (f) {
      EXPECT_TRUE(f->write("next\r\n"));  // once only: the next call works again
      EXPECT_EQ(get("j.log"), "kept\r\nnext\r\n");
    }
  }
}

TEST_F(Files, StickyFaultFailsEveryLaterCall) {
  auto f = File::open("r.dat", OpenMode::Record);
  ASSERT_TRUE(f);
  FaultInjector inject;
  // Counts from here: the record at offset 0 is write 1 and succeeds, those at 128 and 256 are
  // writes 2 and 3 and fail.
  inject.failFrom(Sys::Pwrite, 2, ENOSPC);
  const std::vector<std::uint8_t> rec(128, 1);
  EXPECT_TRUE(f->writeAt(0, rec));
  EXPECT_EQ(f->writeAt(128, rec), ErrorCode::DiskFull);
  EXPECT_EQ(f->writeAt(256, rec), ErrorCode::DiskFull);
  // Failed calls count as well, and three calls for three records show that a failed write is not
  // tried again.
  EXPECT_EQ(inject.calls(Sys::Pwrite), 3);
}

TEST_F(Files, InputFallsBackToReadOnlyWithAReadLock) {
  put("ro.dat", "abc");
  FaultInjector inject;
  inject.failOnce(Sys::Open, 1, EACCES);  // the read-write open is refused
  auto f = File::open("ro.dat", OpenMode::Input);
  ASSERT_TRUE(f);
  EXPECT_EQ(fcntl(f->fd(), F_GETFL) & O_ACCMODE, O_RDONLY);
  // The system grants a write lock only on a descriptor open for writing, so this one has to
  // settle for a read lock.
  EXPECT_TRUE(f->lockWhole(LockWait::Try));
  EXPECT_EQ(f->writeAt(0, std::vector<std::uint8_t>{'x'}), ErrorCode::AccessDenied);
  // The probe runs in the same process, so the lock must belong to the open file and not to the
  // process to be seen. A read lock also shows only to a probe that asks about a write lock.
  EXPECT_EQ(*lockConflict("ro.dat"), true);
}

// A read-write open cannot be a folder (it fails); a read-only one is looked at.
TEST_F(Files, OpenWhoseFolderCheckFailsGivesTheErrorAndClosesTheFile) {
  put("d.dat", "abc");
  FaultInjector inject;
  // Refuses the read-write open, so that the read-only open and its folder check are reached.
  inject.failOnce(Sys::Open, 1, EACCES);  // read-only for this station
  inject.failOnce(Sys::Fstat, 1, EIO);
  EXPECT_EQ(File::open("d.dat", OpenMode::Input).code(), ErrorCode::DeviceIo);
  // The refused read-write open and the read-only one after it.
  EXPECT_EQ(inject.calls(Sys::Open), 2);
  // Only the second open gave a descriptor, and the failed check must not leave it open.
  EXPECT_EQ(inject.calls(Sys::Close), 1);
  EXPECT_EQ(get("d.dat"), "abc");
}

TEST_F(Files, AFolderIsNoFileInAnyMode) {
  std::filesystem::create_directory("dir.dat");
  // An open for writing fails on a directory with EISDIR, and Input tries read-write first, so it
  // meets the same error.
  for (OpenMode m : {OpenMode::Input, OpenMode::Append, OpenMode::Record, OpenMode::Output})
    EXPECT_EQ(File::open("dir.dat", m).code(), ErrorCode::PathAccess) << static_cast<int>(m);
}

TEST_F(Files, InputOpensReadWriteForWriteLocks) {
  put("rw.dat", "abc");
  auto f = File::open("rw.dat", OpenMode::Input);
  ASSERT_TRUE(f);
  // Input only reads, but a write lock needs a descriptor that is open for writing.
  EXPECT_EQ(fcntl(f->fd(), F_GETFL) & O_ACCMODE, O_RDWR);
  // Without this flag a program started by exec would inherit the descriptor and could keep the
  // file and its locks alive.
  EXPECT_NE(fcntl(f->fd(), F_GETFD) & FD_CLOEXEC, 0);
}

}  // namespace
}  // namespace box
