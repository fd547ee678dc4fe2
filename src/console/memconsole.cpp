#include "console/memconsole.h"

namespace box {

MemConsole::MemConsole(DateTime start) : clock_(start) {}

void MemConsole::pushKeys(std::initializer_list<Step> steps) {
  for (const Step& s : steps) script_.push_back(s);
}

void MemConsole::pushText(std::string_view cp437) {
  for (char c : cp437) pushKey(static_cast<std::uint8_t>(c));
}

int MemConsole::readKey() {
  refresh();
  // Advances before a key pass in time: nothing typed meanwhile.
  while (!script_.empty() && script_.front().key == kNoKey) {
    clock_.advanceMs(script_.front().ms);
    script_.pop_front();
  }
  if (script_.empty()) throw ScriptExhausted();
  int key = script_.front().key;
  script_.pop_front();
  keysRead_.push_back(key);
  return key;
}

int MemConsole::waitKey(std::int64_t deadlineMs) {
  refresh();
  while (!script_.empty()) {
    Step& s = script_.front();
    if (s.key != kNoKey) {
      const int key = s.key;  // the step goes with pop_front
      script_.pop_front();
      keysRead_.push_back(key);
      return key;
    }
    const std::int64_t now = clock_.monotonicMs();
    if (now + s.ms >= deadlineMs) {
      // The deadline falls inside this quiet spell: spend only the part up to it.
      const std::int64_t used = deadlineMs > now ? deadlineMs - now : 0;
      clock_.advanceMs(used);
      s.ms -= used;
      if (s.ms == 0) script_.pop_front();
      return kNoKey;
    }
    clock_.advanceMs(s.ms);
    script_.pop_front();
  }
  throw ScriptExhausted();
}

void MemConsole::suspend() { ++suspends_; }

void MemConsole::resume() { ++resumes_; }

}  // namespace box
