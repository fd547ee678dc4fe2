// The files a program keeps open (file.h, "Files kept open"): the side of it that File's own
// open and close use. Only file.cpp and keptfiles.cpp include this.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace box {

struct KeptAccess {
  // The key of a name opened in a mode: the folder of the program, the name as written, the
  // mode. Empty when nothing can be kept for it.
  static std::string key(std::string_view dosName, OpenMode mode);
  // A kept open of `key` not in use, taken into `f`; or `missing` when the name is known to
  // be missing (an open that does not create). False when neither.
  static bool take(const std::string& key, File& f, bool& missing);
  // `f`, just opened under `key`, kept once its use ends.
  static void keep(const std::string& key, File& f);
  // The name of `key` was not there at `hostPath`.
  static void noteMissing(const std::string& key, const std::string& hostPath);
  // The end of a use of a kept open: given back (true), or let go for a close (false).
  static bool giveBack(File& f);
  // This program renamed or removed `hostPath`: no kept open of it is taken again.
  static void pathGone(const std::string& hostPath);
  static KeptEntry* entryOf(File& f) { return f.kept_; }
  static void checksItself(File& f);
  static void spoil(File& f, int err) { f.spoil(err); }
};

}  // namespace box
