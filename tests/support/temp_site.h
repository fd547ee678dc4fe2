// A fresh site directory under /tmp for one test, made the current directory while it lives;
// afterwards the old current directory comes back and the site and all in it are removed.
//
//   TempSite site_{"box-selling"};   // /tmp/box-selling-XXXXXX
//   ASSERT_TRUE(site_.made());
//   TempSite::put("data/log.dat", "data\\DAY0305.JNL\r\n03-05-2024\r\n");
#pragma once

#include <filesystem>
#include <string>

namespace box::test {

class TempSite {
 public:
  explicit TempSite(const std::string& name);
  ~TempSite();
  TempSite(const TempSite&) = delete;
  TempSite& operator=(const TempSite&) = delete;

  // False when the directory could not be made or entered; then nothing was changed.
  bool made() const { return !dir_.empty(); }
  const std::filesystem::path& dir() const { return dir_; }

  // Writes a file's bytes whole, making its folders first; a relative path is taken from the
  // current directory.
  static void put(const std::filesystem::path& path, const std::string& bytes);
  // A file's bytes, empty when there is no such file.
  static std::string get(const std::filesystem::path& path);

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
};

}  // namespace box::test
