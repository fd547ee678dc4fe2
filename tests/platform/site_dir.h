// A fresh temporary directory made current for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_site.h"

namespace box::test {

class SiteDir : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.made()); }

  static void put(const std::string& path, const std::string& bytes) { TempSite::put(path, bytes); }
  static std::string get(const std::string& path) { return TempSite::get(path); }

  TempSite site_{"box-platform"};
  std::filesystem::path dir_ = site_.dir();
};

}  // namespace box::test
