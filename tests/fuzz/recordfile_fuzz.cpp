// Record files of any length and contents: every value type at records picked by the input,
// near the end of the file, past it and at its edges.
#include <cstdlib>

#include "datafiles/counters.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "fuzz_input.h"
#include "fuzz_site.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  box::fuzz::enterSite();
  box::fuzz::Input in(data, size);
  const std::uint8_t picks[4] = {in.byte(), in.byte(), in.byte(), in.byte()};
  const std::string bytes = in.rest();
  box::fuzz::putFile("data/SEAT1.DAT", bytes);
  box::fuzz::putFile("data/HOUR1.DAT", bytes);
  box::fuzz::putFile("data/station1.dat", bytes);
  box::fuzz::putFile("data/refund.dat", bytes);

  auto file = box::RecordFile::open("data\\SEAT1.DAT");
  if (!file) std::abort();
  const int lastRecord = static_cast<int>(bytes.size() / box::kRecordBytes) + 1;
  for (std::uint8_t p : picks) {
    const int record =
        1 + (p & 1 ? p % 300 : (lastRecord + p % 3 - 1 > 0 ? lastRecord + p % 3 - 1 : 1));
    (void)file->readInt16(record);
    (void)file->readSingle(record);
    auto text = file->readText(record);
    if (text && text->size() > box::kMaxRecordText) std::abort();
  }
  (void)file->close();

  // The readers the programs use on the shared counters.
  box::SeatCounts seats{};
  (void)box::readSeats(1, seats);
  box::TerminalTotals totals;
  (void)box::readTerminalTotals(totals);
  box::CategoryCounts tally{};
  (void)box::readRefundTally(1, tally);
  std::string text;
  (void)box::readTextRecord("data\\HOUR1.DAT", 1 + picks[0] % 40, text, true);
  if (text.size() > box::kMaxRecordText) std::abort();
  return 0;
}
