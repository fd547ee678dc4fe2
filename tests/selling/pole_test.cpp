/*
 * Checks what the pole shows at three moments of selling: the greeting, the total after a
 * committed sale, and the idle display. The tests change the pole settings in the terminal state,
 * and records of station1.dat, then call the real step and read the pseudo-terminal behind COM1.
 * Reading takes the bytes away, so each check sees only what was sent since the one before.
 */
#include "terminal/pole.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pole_display.h"
#include "sale_site.h"
#include "terminal/commit.h"

namespace box {
namespace {

using test::getInt;
using test::putInt;
using test::spit;

// The pole's serial port COM1 is a pseudo-terminal; its master side is the display.
class Pole : public test::SaleSite {
 protected:
  void SetUp() override {
    SaleSite::SetUp();
    ASSERT_NO_FATAL_FAILURE(display_.open());
    TerminalState& st = ctx_->state;
    // A display that is fitted and greets is the starting point; the tests change only the
    // settings they are about.
    st.pole.fitted = "Y";
    st.pole.port = 1;
    st.pole.firstLine = "THANK YOU";
    st.pole.titleFirst = "N";
    st.pole.idleMessage = "NOW SHOWING";
    st.pole.secondLineFromFile = "N";
    st.pole.greeting = "Y";
  }
  void TearDown() override {
    display_.close();
    SaleSite::TearDown();
  }
  // What reached the display since the last look.
  std::string shown() { return display_.shown(); }
  test::PoleDisplay display_;
};

// "Bijou Cinema" has 12 characters and is filled with eight blanks to 20.
const std::string kGreeting =
    "\x11\r\nBijou Cinema        \r\nWelcome to          \r\n\x0a\r\n\x14\r\n";

// The two flags are read differently: fitted must be a capital Y, so "y" shows nothing, while only
// a capital N stops the greeting, so "n" still greets.
TEST_F(Pole, GreetingNeedsExactlyYAndNoN) {
  struct Case {
    const char* enabled;
    const char* greetingFlag;
    bool greets;
  } cases[] = {
      {"Y", "Y", true}, {"y", "Y", false}, {"Y", "N", false}, {"Y", "n", true}, {"N", "Y", false}};
  for (const Case& c : cases) {
    ctx_->state.pole.fitted = c.enabled;
    ctx_->state.pole.greeting = c.greetingFlag;
    poleGreeting(*ctx_);
    EXPECT_EQ(shown(), c.greets ? kGreeting : "") << c.enabled << " " << c.greetingFlag;
  }
}

TEST_F(Pole, OnlyTheFirstSaleOfAMultiFeatureSaleIsGreeted) {
  // Record 29 at 1 stands for an open multi-feature sale. Record 28 then reads 1 after the first
  // call, which greets, and 2 after the second, which stays silent.
  putInt("data/station1.dat", 29, 1);
  poleGreeting(*ctx_);
  EXPECT_EQ(shown(), kGreeting);
  EXPECT_EQ(getInt("data/station1.dat", 28), 1);
  poleGreeting(*ctx_);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(getInt("data/station1.dat", 28), 2);
}

TEST_F(Pole, AMissingDisplayStopsTheGreetingSilently) {
  setenv("COM1", "/dev/box-no-pole", 1);
  poleGreeting(*ctx_);  // no question, no screen, no exception
  EXPECT_EQ(console_.keysAsked, 0);
}

TEST_F(Pole, AfterTheSaleTheTotalIsShownInAnyCase) {
  struct Case {
    const char* enabled;
    std::int16_t port;
    const char* showTitle;
    // Written to record 29 of station1.dat before the sale; 1 holds the total back.
    std::int16_t multiOpen;
    std::string expected;
  } cases[] = {
      {"y", 1, "N", 0, "\x1f\r\nTHANK YOU\r\nTOTAL >  $    17.00\r\n\x14\r\n"},
      {"Y", 1, "Y", 0, "\x1f\r\nSTAR HOLLOW\r\nTOTAL >  $    17.00\r\n\x14\r\n"},
      {"Y", 0, "N", 0, ""},  // no port
      {"Y", 1, "N", 1, ""},  // a multi-feature sale shows its total at the end
      {"N", 1, "N", 0, ""},
  };
  for (const Case& c : cases) {
    ctx_->state.pole.fitted = c.enabled;
    ctx_->state.pole.port = c.port;
    ctx_->state.pole.titleFirst = c.showTitle;
    putInt("data/station1.dat", 29, c.multiOpen);
    // The same entry is made in each case; its total is the 17.00 in the cases that expect one.
    enter(2, 0, 1);
    // The commit must go on to the same next step whether or not the pole shows anything.
    ASSERT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
    EXPECT_EQ(shown(), c.expected) << c.enabled << " port " << c.port;
  }
}

TEST_F(Pole, IdleDisplayWithTheTheatreNameOrTheSecondLineFile) {
  ASSERT_TRUE(showPoleIdle(*ctx_));
  EXPECT_EQ(shown(), "Bijou Cinema        \r\nNOW SHOWING\r\n\x14\r\n");

  ctx_->state.pole.secondLineFromFile = "Y";
  // The line is five characters longer than the 45 the pole is sent, so the cut shows.
  spit("data/psec1.dat", std::string(50, 'x') + "\r\n");
  ASSERT_TRUE(showPoleIdle(*ctx_));
  EXPECT_EQ(shown(), "NOW SHOWING\r\n\x05" + std::string(45, 'x') + "\r\n");

  // Here a small y counts as not fitted, unlike after a sale: nothing is sent, yet the call still
  // succeeds.
  ctx_->state.pole.fitted = "y";
  ASSERT_TRUE(showPoleIdle(*ctx_));
  EXPECT_EQ(shown(), "");
}

TEST_F(Pole, AnIdleDisplayThatCannotBeSentIsReported) {
  // The idle display hands the error back to its caller, whereas the greeting swallows the same
  // one.
  setenv("COM1", "/dev/box-no-pole", 1);
  EXPECT_EQ(showPoleIdle(*ctx_), ErrorCode::DeviceUnavailable);
}

}  // namespace
}  // namespace box
