// Carving a fuzzer's bytes into the arguments of one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace box::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

  bool empty() const { return n_ == 0; }
  std::uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  float single() {
    float v = 0;
    const std::size_t k = n_ < sizeof v ? n_ : sizeof v;
    std::memcpy(&v, p_, k);
    p_ += k;
    n_ -= k;
    return v;
  }
  // Text up to the next NUL byte (which is consumed), or the rest.
  std::string_view text() {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p_, 0, n_));
    const std::size_t len = end ? static_cast<std::size_t>(end - p_) : n_;
    std::string_view s(reinterpret_cast<const char*>(p_), len);
    const std::size_t used = end ? len + 1 : len;
    p_ += used;
    n_ -= used;
    return s;
  }
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(p_), n_);
    p_ += n_;
    n_ = 0;
    return s;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

}  // namespace box::fuzz
