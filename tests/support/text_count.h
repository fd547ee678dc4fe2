// How often a text stands in bytes a test read back (a capture, a journal).
#pragma once

#include <cstddef>
#include <string>

namespace box::test {

inline std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

}  // namespace box::test
