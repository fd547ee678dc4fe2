// A site directory for menu tests: a temporary current directory holding `data`, the memory
// console, and a launcher that records what the menu starts instead of starting it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/memconsole.h"
#include "menu/launcher.h"
#include "menu/menu.h"
#include "support/temp_site.h"

namespace box {

struct FakeLauncher final : Launcher {
  std::set<std::string> installed = {"filmcfg", "rptcfg",  "utilcfg", "setpanel",
                                     "CLOKSET", "golive1", "prepnet", "scrnoff"};
  std::vector<std::string> children;  // programs run as children, by name
  std::vector<std::string> replaced;  // programs run in the menu's place
  std::vector<std::string> dosCommands;
  int shells = 0;

  std::string find(std::string_view program) override {
    return installed.count(std::string(program)) ? "/opt/box/" + std::string(program) : "";
  }
  Result<int> run(const std::string& path) override {
    children.push_back(path.substr(9));
    return 0;
  }
  Status replace(const std::string& path) override {
    replaced.push_back(path.substr(9));
    return Status::ok();
  }
  Result<int> runDos(std::string_view c) override {
    dosCommands.emplace_back(c);
    return 0;
  }
  Result<int> runShell() override {
    ++shells;
    return 0;
  }
  void say(std::string_view text) override { said += text; }
  std::string said;
};

class MenuSite : public ::testing::Test {
 protected:
  void SetUp() override;

  // A text file of data, lines ended CR LF.
  void writeText(const std::string& name, const std::vector<std::string>& lines);
  // A 49-line theatre configuration with the given theatre name and blanker minutes.
  void writeConfig(const std::string& theatre, int blankerMinutes);
  // data\log.dat naming today's journal and a sales date.
  void writeJournalPointer(const std::string& salesDate);
  void writeInt16Record(const std::string& name, int record, std::int16_t value);
  void writeFloatRecord(const std::string& name, int record, float value);
  std::int16_t readInt16Record(const std::string& name, int record);
  // A file of data, found without regard to case as the programs find it.
  std::filesystem::path path(const std::string& name) const;

  // One run of the menu with the keys pushed so far; a run that wants more keys than the
  // script holds ends there (`exhausted`).
  MenuEnd runOnce(bool systemLog = false);

  // The cell's colours as "fg/bg".
  std::string colours(int row, int col) const;

  MemConsole con{DateTime{2003, 3, 14, 13, 9, 0, 0}};
  FakeLauncher launcher;
  std::int64_t freeBytes = 412345;
  bool exhausted = false;

 private:
  test::TempSite site_{"menu-site"};
  std::filesystem::path dir_ = site_.dir();
};

}  // namespace box
