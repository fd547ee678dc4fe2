// A temporary site directory, made current for one test: the shared data files written as
// the management programs would, and record values read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_site.h"

namespace box::test {

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Writes a file under the site directory, creating its folders.
  void put(const std::string& rel, const std::string& bytes);
  std::string get(const std::string& rel) const;
  bool exists(const std::string& rel) const;

  void putInt16(const std::string& rel, int record, std::int16_t value);
  void putSingle(const std::string& rel, int record, float value);
  std::int16_t int16(const std::string& rel, int record) const;
  float single(const std::string& rel, int record) const;

  // Every file under the site's folder `rel` with its bytes, and every folder as "(folder)",
  // by path; files named `leaveOut` are not taken.
  using Tree = std::map<std::string, std::string>;
  Tree tree(const std::string& rel = "", const std::string& leaveOut = "") const;
  // What differs between two trees, a line per file; empty when they are the same.
  static std::string treeDifference(const Tree& before, const Tree& after);
  // Writes a tree back as it was (files outside it are left alone).
  void putTree(const Tree& tree);

  // A small cinema: feature 1 "STAR WAGON" at 2:00 and 7:30, feature 2 "NIGHT TRAIN" at
  // 9:15; categories ADULT 6.50 (6.25 + 0.25 tax), CHILD 4.00, SENIOR 4.50.
  void writeCinema();

  TempSite site_{"box-programs"};
  std::filesystem::path dir_ = site_.dir();
};

}  // namespace box::test
