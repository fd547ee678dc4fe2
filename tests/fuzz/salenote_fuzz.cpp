// A terminal's sale note of any contents, with a journal of any contents, settled as a start
// settles it: the note is checked before anything of it is applied, and nothing it says may
// crash the start or make or change a file outside the site.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "datafiles/counters.h"
#include "datafiles/salerecord.h"
#include "fuzz_input.h"
#include "fuzz_site.h"

namespace fs = std::filesystem;

// The site two folders below the fuzzing directory, so that a journal named "..\x" or
// "..\..\x" would land where it is seen.
static void enterNestedSite() {
  static bool entered = false;
  if (entered) return;
  box::fuzz::enterSite();
  fs::create_directories("a/site/data");
  if (chdir("a/site") != 0) std::abort();
  entered = true;
}

static bool holdsOnly(const fs::path& folder, std::initializer_list<const char*> names) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    bool known = false;
    for (const char* name : names) known = known || e.path().filename() == name;
    if (!known) return false;
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enterNestedSite();
  std::error_code ec;
  fs::remove_all("data", ec);
  fs::create_directory("data", ec);
  box::fuzz::Input in(data, size);
  // The note, a NUL, then the journal of the open day.
  const std::string note(in.text());
  const std::string journal = in.rest();
  box::fuzz::putFile("data/LOG.DAT", "data\\DAY0305.JNL\r\n03-05-2024\r\n");
  box::fuzz::putFile("data/DAY0305.JNL", journal);
  box::fuzz::putFile("data/SALE1.DAT", note);
  // Terminal 1's booking of every feature marked as under way, so that a note whose lines are
  // in the journal is finished.
  std::string numbers(static_cast<std::size_t>(box::bookingMarkRecord(box::kFeatureCount)) * 128,
                      '\0');
  for (int f = 1; f <= box::kFeatureCount; ++f)
    numbers[static_cast<std::size_t>(box::bookingMarkRecord(f) - 1) * 128] = 1;
  box::fuzz::putFile("data/TICKNUM.DAT", numbers);

  (void)box::recoverSale(1);

  // (The fuzzing directory's own data folder is the one the other targets use.)
  if (!holdsOnly("..", {"site"}) || !holdsOnly("../..", {"a", "data"}) || !holdsOnly(".", {"data"}))
    std::abort();
  box::SeatCounts seats{};
  (void)box::readSeats(1, seats);
  return 0;
}
