// Error codes and results of the box office.
//
// Every failure of the file, device and arithmetic layers is one of the system's own
// numeric codes. The codes appear on the terminal's error screen, so their numbers are
// part of the behaviour. Each program maps them to a reaction in one policy table.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace box {

enum class ErrorCode : int {
  Ok = 0,
  InvalidArgument = 5,  // illegal function call
  Overflow = 6,         // arithmetic overflow (a 16-bit counter past 32,767)
  OutOfMemory = 7,      // no room to start a child program
  Internal = 19,        // error handling left without a continuation
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  RecordOverflow = 50,  // field overflow
  BadFile = 52,         // bad file name or number: the file is not open
  FileNotFound = 53,
  FileAlreadyOpen = 55,
  DeviceIo = 57,
  BadRecordLength = 59,
  DiskFull = 61,
  ReadPastEnd = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,  // the file or region is locked by another station
  PathAccess = 75,        // path/file access error (network sharing violation)
  PathNotFound = 76,
  // The station may not write the file at all (no permission, a read-only file or file
  // system). Unlike PermissionDenied this never clears by waiting.
  AccessDenied = 77,
};

inline constexpr int codeNumber(ErrorCode c) { return static_cast<int>(c); }

// The outcome of an operation that yields nothing: Ok or one error code.
class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  constexpr Status(ErrorCode code) : code_(code) {}  // NOLINT: implicit on purpose
  static constexpr Status ok() { return {}; }

  constexpr bool isOk() const { return code_ == ErrorCode::Ok; }
  constexpr explicit operator bool() const { return isOk(); }
  constexpr ErrorCode code() const { return code_; }
  constexpr bool is(ErrorCode c) const { return code_ == c; }
  friend constexpr bool operator==(Status a, Status b) { return a.code_ == b.code_; }

 private:
  ErrorCode code_ = ErrorCode::Ok;
};

// A value or an error code.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(ErrorCode code) : code_(code) { assert(code != ErrorCode::Ok); }   // NOLINT
  Result(Status status) : code_(status.code()) { assert(!status.isOk()); }  // NOLINT

  bool isOk() const { return value_.has_value(); }
  explicit operator bool() const { return isOk(); }
  ErrorCode code() const { return isOk() ? ErrorCode::Ok : code_; }
  Status status() const { return Status(code()); }

  T& value() & {
    assert(isOk());
    return *value_;
  }
  const T& value() const& {
    assert(isOk());
    return *value_;
  }
  T&& value() && {
    assert(isOk());
    return std::move(*value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T valueOr(T fallback) const { return isOk() ? *value_ : std::move(fallback); }

 private:
  std::optional<T> value_;
  ErrorCode code_ = ErrorCode::Ok;
};

// Short name of a code for messages and test output ("53 file not found").
std::string describe(ErrorCode code);

// A message naming a file that could not be opened or written and what is wrong with it:
// "data\SEAT1.DAT is read-only or may not be written (77 access denied)".
std::string fileFault(std::string_view dosName, ErrorCode code);

}  // namespace box
