// Groups of independent requests: side by side when overlapping, in order otherwise.
#include "platform/together.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/syscalls.h"

namespace box {
namespace {

// Restores the process's choice after each test.
struct OverlapFor {
  explicit OverlapFor(Overlap how) { setOverlap(how); }
  ~OverlapFor() { setOverlap(Overlap::OnShares); }
};

// Jobs that each wait (up to a bound) until `count` of them have started: they can only all
// see everyone when they run at the same time. Gives how many saw every other one.
int jobsThatMetAll(int count) {
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  std::atomic<int> metAll{0};
  const auto job = [&] {
    std::unique_lock<std::mutex> hold(m);
    ++started;
    cv.notify_all();
    if (cv.wait_for(hold, std::chrono::seconds(10), [&] { return started == count; })) ++metAll;
  };
  if (count == 3) together({job, job, job});
  if (count == 5) together({job, job, job, job, job});
  return metAll;
}

TEST(Together, JobsRunSideBySideWhenOverlapping) {
  OverlapFor always(Overlap::Always);
  EXPECT_EQ(jobsThatMetAll(3), 3);
  // Again, and with more jobs than before: helpers are kept and added to.
  EXPECT_EQ(jobsThatMetAll(3), 3);
  EXPECT_EQ(jobsThatMetAll(5), 5);
}

TEST(Together, JobsRunInOrderOnTheCallersThreadOtherwise) {
  const auto inOrder = [] {
    std::vector<int> order;
    std::vector<std::thread::id> on;
    together({[&] { order.push_back(1), on.push_back(std::this_thread::get_id()); },
              [&] { order.push_back(2), on.push_back(std::this_thread::get_id()); },
              [&] { order.push_back(3), on.push_back(std::this_thread::get_id()); }});
    const std::vector<std::thread::id> caller(3, std::this_thread::get_id());
    return order == std::vector<int>{1, 2, 3} && on == caller;
  };
  {
    OverlapFor never(Overlap::Never);
    EXPECT_FALSE(overlapping());
    EXPECT_TRUE(inOrder());
  }
  {
    // A test counting or failing calls one by one sees them in the order written.
    OverlapFor always(Overlap::Always);
    FaultInjector counting;
    EXPECT_FALSE(overlapping());
    EXPECT_TRUE(inOrder());
  }
  // The tests' folder is on no share.
  EXPECT_FALSE(overlapping());
}

TEST(Together, AForkedChildRunsGroupsOfItsOwn) {
  OverlapFor always(Overlap::Always);
  ASSERT_EQ(jobsThatMetAll(3), 3);  // the parent has helpers now
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(jobsThatMetAll(3) == 3 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(jobsThatMetAll(3), 3);
}

}  // namespace
}  // namespace box
