#include "platform/error.h"

#include "platform/file.h"

namespace box {

std::string describe(ErrorCode code) {
  const char* text = "error";
  switch (code) {
    case ErrorCode::Ok: text = "ok"; break;
    case ErrorCode::InvalidArgument: text = "invalid argument"; break;
    case ErrorCode::Overflow: text = "overflow"; break;
    case ErrorCode::OutOfMemory: text = "out of memory"; break;
    case ErrorCode::Internal: text = "no continuation"; break;
    case ErrorCode::DeviceTimeout: text = "device timeout"; break;
    case ErrorCode::DeviceFault: text = "device fault"; break;
    case ErrorCode::OutOfPaper: text = "out of paper"; break;
    case ErrorCode::RecordOverflow: text = "field overflow"; break;
    case ErrorCode::BadFile: text = "bad file name or number"; break;
    case ErrorCode::FileNotFound: text = "file not found"; break;
    case ErrorCode::FileAlreadyOpen: text = "file already open"; break;
    case ErrorCode::DeviceIo: text = "device I/O error"; break;
    case ErrorCode::BadRecordLength: text = "bad record length"; break;
    case ErrorCode::DiskFull: text = "disk full"; break;
    case ErrorCode::ReadPastEnd: text = "input past end of file"; break;
    case ErrorCode::BadFileName: text = "bad file name"; break;
    case ErrorCode::TooManyFiles: text = "too many files"; break;
    case ErrorCode::DeviceUnavailable: text = "device unavailable"; break;
    case ErrorCode::PermissionDenied: text = "permission denied"; break;
    case ErrorCode::PathAccess: text = "path/file access error"; break;
    case ErrorCode::PathNotFound: text = "path not found"; break;
    case ErrorCode::AccessDenied: text = "access denied"; break;
  }
  return std::to_string(codeNumber(code)) + " " + text;
}

std::string fileFault(std::string_view dosName, ErrorCode code) {
  std::string text(dosName);
  switch (code) {
    case ErrorCode::AccessDenied:
      text += leadsOutOfSite(dosName) ? " is a link out of the site and is not followed"
                                      : " is read-only or may not be written";
      break;
    case ErrorCode::PathAccess: text += " cannot be opened or locked on this drive"; break;
    // A file opened to be written is made when missing: what is missing is its folder.
    case ErrorCode::FileNotFound: text += " cannot be made: its folder is missing"; break;
    case ErrorCode::DiskFull: text += " cannot be written: the disk is full"; break;
    case ErrorCode::PathNotFound: text += " cannot be opened: its folder is missing"; break;
    default: text += " cannot be written"; break;
  }
  return text + " (" + describe(code) + ")";
}

}  // namespace box
