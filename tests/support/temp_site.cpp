/*
 * Makes a uniquely named directory and enters it, remembering where the process was. dir_ is set
 * only once both steps have worked, so the destructor goes back and deletes only then.
 */
#include "support/temp_site.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace box::test {

namespace fs = std::filesystem;

TempSite::TempSite(const std::string& name) {
  std::string tmpl = "/tmp/" + name + "-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) return;
  std::error_code ec;
  old_ = fs::current_path(ec);
  if (!ec) fs::current_path(tmpl, ec);
  if (ec) {
    fs::remove(tmpl, ec);
    return;
  }
  dir_ = tmpl;
}

TempSite::~TempSite() {
  if (!made()) return;
  std::error_code ec;
  // The process leaves the directory before it is deleted, so it does not stay in a removed one.
  fs::current_path(old_, ec);
  fs::remove_all(dir_, ec);
}

void TempSite::put(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string TempSite::get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace box::test
