// The console: a Screen plus keys, a clock, tones and hand-over to child programs.
//
// Two backends: the terminal (ncursesw, openTerminalConsole) and MemConsole for tests.
// Everything is single-threaded. A timer is "wait for a key until the next tick":
// waitKey with the tick's absolute deadline, never a thread or a busy loop.
#pragma once

#include <cstdint>
#include <memory>

#include "console/keys.h"
#include "console/screen.h"
#include "platform/clock.h"

namespace box {

class Console {
 public:
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Shows what changed on the screen since the last refresh (cells, cursor place, shape and
  // visibility). readKey and waitKey refresh first, so a program that waits for keys never
  // needs to call it.
  virtual void refresh() = 0;

  // Waits for one key and returns its code (keys.h). The cursor is shown as the screen says;
  // the key reader of the terminal programs, with its half-height cursor, is
  // readKeyWithCursor below.
  virtual int readKey() = 0;

  // A key, or kNoKey once clock().monotonicMs() reaches the absolute deadline. A deadline
  // already passed still returns a key that is waiting.
  virtual int waitKey(std::int64_t deadlineMs) = 0;

  virtual const Clock& clock() const = 0;

  // Starts a tone of `hz` lasting `ticks` clock ticks (1/18.2 s) and returns at once; a tone
  // given while one sounds follows it. Keys are read while tones play.
  virtual void tone(int hz, double ticks) = 0;
  // The short warning sound.
  virtual void beep() = 0;

  // Hands the whole terminal to a child program and takes it back. After resume the
  // screen is shown again as it was, cursor shape included.
  virtual void suspend() = 0;
  virtual void resume() = 0;

  // Drops keys typed but not yet read.
  virtual void flushKeys() {}

 protected:
  Console() = default;
  Screen screen_;
};

// The terminal programs' key reader: shows the cursor as a half-height block, then waits.
int readKeyWithCursor(Console& console);

// A periodic timer on the console's monotonic clock. Deadlines are absolute, so ticks do
// not drift with the time spent handling keys; ticks missed while stopped or busy are lost
// (the next deadline is the first one still ahead).
class Ticker {
 public:
  Ticker(const Clock& clock, std::int64_t periodMs);

  void start();  // first tick one period from now
  void stop();
  bool running() const { return running_; }
  std::int64_t periodMs() const { return periodMs_; }
  // Absolute deadline of the next tick; meaningful while running.
  std::int64_t deadline() const { return deadline_; }
  // True when the clock reached the deadline; the deadline then moves on past now.
  bool fire();

  // A key, or kNoKey when the tick is due (call fire() then). Blocks on readKey while the
  // ticker is stopped.
  int waitKey(Console& console) const;

 private:
  const Clock& clock_;
  std::int64_t periodMs_;
  std::int64_t deadline_ = 0;
  bool running_ = false;
};

// The console on the controlling terminal (ncursesw). Throws std::runtime_error when there
// is no usable terminal. Settings from the environment: BOX_BLINK=attr|soft|off (how
// blinking text blinks), ESCDELAY (ms to tell a lone Esc from a key sequence, default 25).
std::unique_ptr<Console> openTerminalConsole();

}  // namespace box
