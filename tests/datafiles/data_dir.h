// A fresh site directory with an empty data folder, made current for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_site.h"

namespace box::test {

class DataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    std::filesystem::create_directory("data");
  }

  static void put(const std::string& path, const std::string& bytes) { TempSite::put(path, bytes); }
  static std::string get(const std::string& path) { return TempSite::get(path); }

  // A record file image whose every record starts with a 16-bit value of its own number,
  // so a write to the wrong record shows.
  static std::string numberedRecords(int count) {
    std::string bytes(static_cast<std::size_t>(count) * 128, '\0');
    for (int r = 1; r <= count; ++r) {
      bytes[static_cast<std::size_t>(r - 1) * 128] = static_cast<char>(r & 0xFF);
      bytes[static_cast<std::size_t>(r - 1) * 128 + 1] = static_cast<char>(r >> 8);
    }
    return bytes;
  }
  static int recordValue(const std::string& bytes, int record) {
    const auto at = static_cast<std::size_t>(record - 1) * 128;
    if (bytes.size() < at + 2) return 0;
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
  }

  TempSite site_{"box-datafiles"};
  std::filesystem::path dir_ = site_.dir();
};

}  // namespace box::test
