// The configuration readers over any file: the theatre configuration, the printer, pole and
// second-line files, the journal pointer, the feature, schedule, rating and lockout files.
// The first byte picks the file; the rest is its contents.
#include <cstdlib>

#include "datafiles/config.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/schedule.h"
#include "fuzz_input.h"
#include "fuzz_site.h"

// Runs one configuration reader per input, over a file holding exactly the fuzzer's bytes.
// Entering the site comes first, because the file paths are relative to it. The readers' statuses
// are dropped, so a refused file is a normal outcome; only a crash or a broken check on the result
// stops the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  box::fuzz::enterSite();
  box::fuzz::Input in(data, size);
  const std::uint8_t which = in.byte();
  const std::string bytes = in.rest();
  // Byte 12 gives 12 % 9 = 3, the second-line file; an empty input reads as byte 0 and tests an
  // empty QVS.CFG.
  switch (which % 9) {
    case 0: {
      box::fuzz::putFile("data/QVS.CFG", bytes);
      box::TheatreConfig config;
      (void)box::readTheatreConfig(config);
      break;
    }
    case 1: {
      box::fuzz::putFile("data/printer1.dat", bytes);
      box::PrinterSettings printer;
      (void)box::readPrinterSettings(printer);
      // Holds after a failed read too, so the value left in place then must also lie in 1 to 9.
      if (printer.lineFeeds < 1 || printer.lineFeeds > 9) std::abort();
      break;
    }
    case 2: {
      box::fuzz::putFile("data/pole1.dat", bytes);
      box::PoleSettings pole;
      (void)box::readPoleSettings(pole);
      break;
    }
    case 3: {
      box::fuzz::putFile("data/psec1.dat", bytes);
      std::string line = box::poleSecondLineBlank();
      (void)box::readPoleSecondLine(line);
      // The line goes in as the blank and must keep its exact width, whether or not the read
      // succeeds.
      if (line.size() != box::kPoleSecondLineWidth) std::abort();
      break;
    }
    case 4: {
      box::fuzz::putFile("data/log.dat", bytes);
      box::JournalPointer pointer;
      (void)box::readJournalPointer(pointer);
      break;
    }
    case 5: {
      box::fuzz::putFile("data/FEATURE1.FLM", bytes);
      box::FeatureInfo info;
      (void)box::readFeatureFile(1, info);
      break;
    }
    case 6: {
      box::fuzz::putFile("data/TIMES1.DAT", bytes);
      box::Schedule schedule{};
      (void)box::loadSchedule(1, schedule);
      break;
    }
    case 7: {
      box::fuzz::putFile("data/ratings.dat", bytes);
      box::RatingTable table;
      (void)box::readRatings(table);
      std::string flag;
      // Runs on whatever table the read left, even after a failure.
      box::applyRestrictedFlag(table, "PG-13", flag);
      break;
    }
    default: {
      box::fuzz::putFile("data/lockout.dat", bytes);
      // The braces set every flag to false; without them the array would start indeterminate.
      std::array<bool, box::kFeatureCount> locked{};
      (void)box::readLockouts(locked);
      break;
    }
  }
  return 0;
}
