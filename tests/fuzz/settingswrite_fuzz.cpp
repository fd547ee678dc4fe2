// The configuration program's writers over any theatre file: the file's lines come back as
// they were but the one line changed, and the terminal's reader takes the new value back.
// The first byte picks the category whose name is changed; the rest is the file.
#include <cstdlib>

#include "datafiles/config.h"
#include "datafiles/textlines.h"
#include "fuzz_input.h"
#include "fuzz_site.h"

namespace {

std::string slurp(const char* path) {
  std::string out;
  if (std::FILE* f = std::fopen(path, "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  box::fuzz::enterSite();
  box::fuzz::Input in(data, size);
  const std::size_t category = in.byte() % box::kCategoryCount;
  const std::string bytes = in.rest();
  if (box::TextLines::fromBytes(bytes).bytes() != bytes) std::abort();

  box::fuzz::putFile("data/QVS.CFG", bytes);
  box::TheatreConfig asRead;
  (void)box::readTheatreConfig(asRead);
  box::TheatreConfig edited = asRead;
  edited.categoryName[category] = asRead.categoryName[category] == "FUZZ" ? "ZZUF" : "FUZZ";
  if (!box::writeTheatreConfig(edited, asRead)) std::abort();

  static constexpr int kNameLine[] = {20, 21, 22, 23, 48, 49};
  const box::TextLines before = box::TextLines::fromBytes(bytes);
  const box::TextLines after = box::TextLines::fromBytes(slurp("data/QVS.CFG"));
  const int line = kNameLine[category];
  if (after.line(line) != edited.categoryName[category]) std::abort();
  for (int n = 1; n <= before.count(); ++n)
    if (n != line && after.line(n) != before.line(n)) std::abort();
  return 0;
}
