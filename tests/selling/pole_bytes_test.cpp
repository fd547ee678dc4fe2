/*
 * Pins down the exact bytes built for the pole display, then sends some through a pseudo-terminal
 * to see that they arrive as built. The first tests call the byte builders alone and need no
 * device. The PolePort tests open the display first, which points COM1 at it, and read back from
 * the master side.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pole_display.h"
#include "terminal/pole.h"

namespace box {
namespace {

TEST(PoleBytes, GreetingNamesTheTheatreInTwentyColumns) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"Quorvane Grand Cinemas", "Quorvane Grand Cinem"},     // 22 cut to 20
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST"},  // 25 cut to 20
      {"Bijou Cinema", "Bijou Cinema        "},               // 12 and 8 blanks
      {"", "                    "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(poleTheatreName(c.name), c.shown) << c.name;
    // The std::string comes first so that each + joins text; two plain character pointers cannot
    // be added.
    EXPECT_EQ(poleGreetingBytes(c.name),
              std::string("\x11\r\n") + c.shown + "\r\nWelcome to          \r\n\x0a\r\n\x14\r\n")
        << c.name;
  }
}

TEST(PoleBytes, AfterSaleShowsTheTotalInItsMask) {
  // Both amounts fill nine columns after the dollar sign: 12.5 becomes four blanks and 12.50.
  EXPECT_EQ(poleAfterSaleBytes("THANK YOU", 12.5f),
            "\x1f\r\nTHANK YOU\r\nTOTAL >  $    12.50\r\n\x14\r\n");
  EXPECT_EQ(poleAfterSaleBytes("STAR HOLLOW", 17.0f),
            "\x1f\r\nSTAR HOLLOW\r\nTOTAL >  $    17.00\r\n\x14\r\n");
}

TEST(PoleBytes, IdleDisplayWithAndWithoutTheSecondLineFile) {
  EXPECT_EQ(poleIdleBytes("Bijou Cinema", "NOW SHOWING", false, ""),
            "Bijou Cinema        \r\nNOW SHOWING\r\n\x14\r\n");
  const std::string fifty(50, 'x');
  // With the second line file in use the theatre name is not sent, and the file's text is fitted
  // to 45 columns: 50 characters lose five, and the nine of "Late show" gain 36 blanks.
  EXPECT_EQ(poleIdleBytes("Bijou Cinema", "NOW SHOWING", true, fifty),
            "NOW SHOWING\r\n\x05" + std::string(45, 'x') + "\r\n");
  EXPECT_EQ(poleIdleBytes("Bijou Cinema", "NOW SHOWING", true, "Late show"),
            "NOW SHOWING\r\n\x05Late show" + std::string(36, ' ') + "\r\n");
}

// The pole's serial port is a pseudo-terminal here; its master side is the display.
class PolePort : public ::testing::Test {
 protected:
  // An ASSERT inside open() returns only from open(), so the wrapper is needed to stop the set-up
  // as well.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(display_.open()); }
  void TearDown() override {
    // Closing the display leaves COM1 set to a terminal that is gone, so it is cleared here.
    unsetenv("COM1");
    display_.close();
  }
  std::string shown() { return display_.shown(); }
  test::PoleDisplay display_;
};

TEST_F(PolePort, BytesArriveUnchangedAndAMissingPortIsReported) {
  const std::string bytes = poleAfterSaleBytes("THANK YOU", 12.5f);
  // A terminal line may by default turn \n into \r\n on output, so equal bytes also show that the
  // port was set not to do so.
  ASSERT_TRUE(sendToPole(1, bytes));
  EXPECT_EQ(shown(), bytes);
  setenv("COM2", "/dev/box-no-pole", 1);
  EXPECT_EQ(sendToPole(2, bytes), ErrorCode::DeviceUnavailable);
  unsetenv("COM2");
  EXPECT_EQ(sendToPole(0, bytes), ErrorCode::InvalidArgument);
}

}  // namespace
}  // namespace box
