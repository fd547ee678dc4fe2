// The in-memory console for tests: scripted keys, a fake clock, recorded tones.
//
// A test pushes keys and clock advances, runs the code, then reads cells and tones:
//
//   MemConsole con;
//   con.pushKeys({'A', 'B', MemConsole::Advance{1000}, kKeyEnter});
//   con.pushText("ABC");
//
// waitKey takes scripted advances up to its deadline: when no key comes before the
// deadline, the fake clock stops at the deadline and waitKey returns kNoKey. When the
// script is used up, readKey and waitKey throw ScriptExhausted, so a test never hangs.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace box {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted()
      : std::runtime_error("console script exhausted: the program wanted another key") {}
};

struct Tone {
  int hz;
  double ticks;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class MemConsole final : public Console {
 public:
  // Moves the fake clock on by `ms` while no key is typed.
  struct Advance {
    std::int64_t ms;
  };
  struct Step {
    Step(int k) : key(k) {}                     // NOLINT: implicit for brace lists
    Step(Advance a) : key(kNoKey), ms(a.ms) {}  // NOLINT
    int key;
    std::int64_t ms = 0;
  };

  explicit MemConsole(DateTime start = {});

  void pushKeys(std::initializer_list<Step> steps);
  void pushKey(int key) { script_.push_back(Step(key)); }
  void pushAdvance(std::int64_t ms) { script_.push_back(Step(Advance{ms})); }
  // Each byte of the text as its key code (1..255).
  void pushText(std::string_view cp437);
  std::size_t pendingSteps() const { return script_.size(); }

  FakeClock& fakeClock() { return clock_; }
  const Clock& clock() const override { return clock_; }

  void refresh() override { ++refreshes_; }
  int readKey() override;
  int waitKey(std::int64_t deadlineMs) override;
  void tone(int hz, double ticks) override { tones_.push_back({hz, ticks}); }
  void beep() override { ++beeps_; }
  void suspend() override;
  void resume() override;
  void flushKeys() override { ++flushes_; }

  const std::vector<Tone>& tones() const { return tones_; }
  void clearTones() { tones_.clear(); }
  int beeps() const { return beeps_; }

  const Cell& cell(int row, int col) const { return screen_.at(row, col); }
  std::string rowText(int row) const { return screen_.rowText(row); }
  std::string text(int row, int col, int len) const { return screen_.text(row, col, len); }
  int cursorRow() const { return screen_.row(); }
  int cursorCol() const { return screen_.col(); }
  bool cursorVisible() const { return screen_.cursorVisible(); }
  CursorShape cursorShape() const { return screen_.shape(); }

  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  bool suspended() const { return suspends_ > resumes_; }
  int refreshes() const { return refreshes_; }
  int flushes() const { return flushes_; }
  // Keys handed out so far, in order.
  const std::vector<int>& keysRead() const { return keysRead_; }

 private:
  FakeClock clock_;
  std::deque<Step> script_;
  std::vector<Tone> tones_;
  std::vector<int> keysRead_;
  int beeps_ = 0, suspends_ = 0, resumes_ = 0, refreshes_ = 0, flushes_ = 0;
};

}  // namespace box
