// A console for the sale tests whose keys are answered by the test itself, so a test can
// change the world (load paper, plug the printer in) at the moment the program asks.
#pragma once

#include <functional>
#include <stdexcept>

#include "console/console.h"
#include "console/keys.h"
#include "platform/clock.h"

namespace box::test {

class AnswerConsole final : public Console {
 public:
  // Called for every key wanted; throws when the test did not expect a question.
  std::function<int(AnswerConsole&)> answer = [](AnswerConsole&) -> int {
    throw std::runtime_error("the program asked for a key");
  };

  void refresh() override {}
  int readKey() override {
    ++keysAsked;
    return answer(*this);
  }
  int waitKey(std::int64_t) override { return readKey(); }
  const Clock& clock() const override { return clock_; }
  void tone(int, double) override {}
  void beep() override { ++beeps; }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }

  FakeClock& fakeClock() { return clock_; }
  std::string text(int row, int col, int len) const { return screen_.text(row, col, len); }
  const Cell& cell(int row, int col) const { return screen_.at(row, col); }

  int keysAsked = 0, beeps = 0, suspends = 0, resumes = 0;

 private:
  FakeClock clock_{DateTime{2024, 3, 5, 19, 5, 0, 0}};
};

}  // namespace box::test
