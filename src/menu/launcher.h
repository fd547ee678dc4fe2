// How the menu hands the PC to another program: as a child it waits for, or in its own
// place. The caller suspends the console around every call that runs something.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace box {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Full path of a program beside the menu or on PATH (never the current directory); empty
  // when there is none.
  virtual std::string find(std::string_view program) = 0;
  // Runs a found program as a child and waits for it; its exit status.
  virtual Result<int> run(const std::string& path) = 0;
  // Runs a found program in place of the menu; returns only on failure.
  virtual Status replace(const std::string& path) = 0;
  // Runs a DOS command line through the command interpreter and waits for it.
  virtual Result<int> runDos(std::string_view dosCommand) = 0;
  // An interactive command interpreter; returns when the operator leaves it.
  virtual Result<int> runShell() = 0;
  // Text for the operator on the plain terminal, while the console is suspended.
  virtual void say(std::string_view text) = 0;
};

// Real child programs, exec and the system's shell.
class SystemLauncher final : public Launcher {
 public:
  std::string find(std::string_view program) override;
  Result<int> run(const std::string& path) override;
  Status replace(const std::string& path) override;
  Result<int> runDos(std::string_view dosCommand) override;
  Result<int> runShell() override;
  void say(std::string_view text) override;
};

}  // namespace box
