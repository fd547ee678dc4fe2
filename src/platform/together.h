// Requests to the file server that do not wait on each other, sent at once.
//
// On a network share each file call is a round trip to the server: a booking that writes and
// flushes three counter files one after the other waits six round trips, at once two. There
// the calls of a group go out from helper threads side by side and the group ends when the
// last answer is in. On a local disk, where a call takes microseconds and handing it to
// another thread costs more, the same group runs in the order written; so it does while a
// test counts or fails calls one by one (FaultInjector).
//
// The calls of one group must touch different files (or the same file only from one job),
// never the screen, and never wait for a lock: a lock that may wait is taken in order
// outside any group.
#pragma once

#include <initializer_list>
#include <memory>
#include <type_traits>

namespace box {

enum class Overlap {
  OnShares,  // at once when the data folder lies on a network or FUSE file system
  Always,    // at once wherever (tests of the groups themselves)
  Never,     // in order
};
// How groups run from now on in this process; OnShares when never set.
void setOverlap(Overlap how);
// Whether a group would go out at once now. The data folder is asked about once per process.
bool overlapping();

// One job of a group: a callable of the caller's, borrowed for the call of together (no
// copy, no allocation).
class Job {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, Job>>>
  Job(F&& f)  // NOLINT(google-explicit-constructor): a lambda is a job
      : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        run_([](void* t) { (*static_cast<std::remove_reference_t<F>*>(t))(); }) {}
  void operator()() const { run_(target_); }

 private:
  void* target_;
  void (*run_)(void*);
};

// Runs every job and returns when all are done; jobs take and leave their results through
// what they capture. At most kMaxTogether jobs.
inline constexpr int kMaxTogether = 6;
void together(std::initializer_list<Job> jobs);

}  // namespace box
