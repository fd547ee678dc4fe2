#include "console/console.h"

namespace box {

int readKeyWithCursor(Console& console) {
  Screen& s = console.screen();
  s.cursorShape(CursorShape::HalfBlock);
  s.showCursor(true);
  return console.readKey();
}

Ticker::Ticker(const Clock& clock, std::int64_t periodMs)
    : clock_(clock), periodMs_(periodMs > 0 ? periodMs : 1) {}

void Ticker::start() {
  deadline_ = clock_.monotonicMs() + periodMs_;
  running_ = true;
}

void Ticker::stop() { running_ = false; }

bool Ticker::fire() {
  if (!running_) return false;
  const std::int64_t now = clock_.monotonicMs();
  if (now < deadline_) return false;
  // Ticks that came and went while the program was busy are lost, not caught up.
  const std::int64_t missed = (now - deadline_) / periodMs_;
  deadline_ += (missed + 1) * periodMs_;
  return true;
}

int Ticker::waitKey(Console& console) const {
  return running_ ? console.waitKey(deadline_) : console.readKey();
}

}  // namespace box
