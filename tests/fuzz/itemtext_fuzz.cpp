// The item text reader over any bytes, driven by a choice of reads taken from the input.
#include <cstdlib>

#include "datafiles/itemtext.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  box::fuzz::Input in(data, size);
  std::string reads(in.text());
  if (reads.empty()) reads.push_back('f');
  auto reader = box::ItemReader::fromBytes(in.rest());
  std::string field;
  float number = 0;
  std::int16_t whole = 0;
  // Each read consumes at least one byte or reports the end, so this ends; the bound is
  // there to say so loudly if it ever stops doing that.
  for (std::size_t i = 0; i < size + 16; ++i) {
    box::Status st;
    switch (reads[i % reads.size()] % 4) {
      case 0: st = reader.readField(field); break;
      case 1: st = reader.readNumber(number); break;
      case 2: st = reader.readInt16(whole); break;
      default: st = reader.readLine(field); break;
    }
    if (field.size() > box::kMaxItemBytes) std::abort();
    if (st.is(box::ErrorCode::ReadPastEnd)) {
      if (!reader.atEnd()) std::abort();
      return 0;
    }
  }
  std::abort();  // a read that consumed nothing
}
