// Masks and plain numbers over any mask text and any single, NaN and infinities included.
#include <cstdlib>

#include "datafiles/mask.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  box::fuzz::Input in(data, size);
  const std::uint8_t how = in.byte();
  const float value = in.single();
  const std::string_view mask = in.text();
  const std::string_view text = in.text();
  std::string out;
  switch (how % 4) {
    case 0: out = box::formatMask(mask, value); break;
    case 1: out = box::formatMask(mask, text); break;
    case 2: out = box::formatMask(mask, {value, text, -value, text}); break;
    default: out = box::plainNumber(value); break;
  }
  // A field too narrow prints its value whole (a single has at most 39 integer digits), so
  // the text stays within a bounded size per mask character whatever the value.
  if (out.size() > 64 * (mask.size() + 1) + 4 * text.size()) std::abort();
  return 0;
}
