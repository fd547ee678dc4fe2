/*
 * Points the printer and serial ports at files, FIFOs and a pseudo-terminal, and checks which
 * error code each way of failing gives. A test sets the device variable first and opens the port
 * after it, since the open takes its target from there. The count of accepted bytes that a write
 * hands back tells the caller where a retry has to start.
 */
#include "platform/device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/syscalls.h"
#include "site_dir.h"

namespace box {
namespace {

using test::SiteDir;

// Sets a device variable for one test and puts the old value back.
class DeviceVar {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object. The old value is
  // copied, because setenv may invalidate what getenv returned.
  DeviceVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) {
      old_ = old;
      had_ = true;
    }
    setenv(name, value.c_str(), 1);
  }
  ~DeviceVar() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the old value a second time, perhaps over a newer setting.
  DeviceVar(const DeviceVar&) = delete;
  DeviceVar& operator=(const DeviceVar&) = delete;

 private:
  const char* name_;
  std::string old_;
  // Tells a variable that was not set at all from one set to nothing; the first is removed again,
  // not restored.
  bool had_ = false;
};

TEST(DevicePaths, VariablesNameTheTargetsWithDefaultsForHardware) {
  {
    DeviceVar v("COM2", "/tmp/pole.cap");
    EXPECT_EQ(deviceHostPath("COM2"), "/tmp/pole.cap");
    EXPECT_EQ(deviceHostPath("com2"), "/tmp/pole.cap");
  }
  DeviceVar empty("COM1", "");
  EXPECT_EQ(deviceHostPath("COM1"), "/dev/ttyS0");
  // The inner DeviceVar has put back whatever the environment held, so the variable is cleared
  // before the default is checked.
  unsetenv("COM2");
  EXPECT_EQ(deviceHostPath("COM2"), "/dev/ttyS1");
  unsetenv("LPT1");
  const std::string lpt = deviceHostPath("LPT1");
  EXPECT_TRUE(lpt == "/dev/usb/lp0" || lpt == "/dev/lp0") << lpt;
  EXPECT_EQ(deviceHostPath("PRN"), "");
  EXPECT_EQ(deviceHostPath("LPT2"), "");
}

using Devices = SiteDir;

TEST_F(Devices, ARegularFileCapturesEveryRunByAppending) {
  const std::string capture = (dir_ / "lpt1.cap").string();
  DeviceVar v("LPT1", capture);
  // The printer is closed and opened again for each part, so an open that truncated would lose
  // ticket 1.
  for (const char* part : {"\x1b@ticket 1\r\n", "ticket 2\r\n"}) {
    auto p = Printer::open();
    ASSERT_TRUE(p);
    std::size_t accepted = 0;
    EXPECT_TRUE(p->write(part, accepted));
    EXPECT_EQ(accepted, std::string(part).size());
  }
  EXPECT_EQ(get(capture), "\x1b@ticket 1\r\nticket 2\r\n");
}

struct OpenFault {
  const char* what;
  std::string target;
  ErrorCode code;
};

TEST_F(Devices, UnreachableTargetsAreUnavailable) {
  // A non-blocking open for writing fails with ENXIO while no one reads the FIFO; a blocking one
  // would hang here.
  ASSERT_EQ(mkfifo("nobody.fifo", 0600), 0);
  const OpenFault cases[] = {
      {"missing device node", "/dev/box-no-such-printer", ErrorCode::DeviceUnavailable},
      {"FIFO without a reader", (dir_ / "nobody.fifo").string(), ErrorCode::DeviceUnavailable},
  };
  for (const OpenFault& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceVar v("LPT1", c.target);
    EXPECT_EQ(Printer::open().code(), c.code);
  }
  EXPECT_EQ(SerialPort::open(3).code(), ErrorCode::InvalidArgument);
}

TEST_F(Devices, FullDeviceIsOutOfPaper) {
  // Writes to /dev/full fail with ENOSPC, which on a printer counts as out of paper.
  DeviceVar v("LPT1", "/dev/full");
  auto p = Printer::open();
  ASSERT_TRUE(p);
  // Starts at a wrong value, so the 0 below shows that a failed write sets the count too.
  std::size_t accepted = 99;
  EXPECT_EQ(p->write("ticket", accepted), ErrorCode::OutOfPaper);
  EXPECT_EQ(accepted, 0u);
}

TEST_F(Devices, InjectedWriteFaultIsADeviceFault) {
  DeviceVar v("LPT1", (dir_ / "cap").string());
  auto p = Printer::open();
  ASSERT_TRUE(p);
  FaultInjector inject;
  // Just the first write fails. The capture holding "y" alone shows that "x" left nothing behind.
  inject.failOnce(Sys::Write, 1, EIO);
  EXPECT_EQ(p->write("x"), ErrorCode::DeviceFault);
  EXPECT_TRUE(p->write("y"));
  EXPECT_EQ(get((dir_ / "cap").string()), "y");
}

TEST_F(Devices, AStalledReaderTimesOutAndARetrySendsOnlyTheRest) {
  ASSERT_EQ(mkfifo("slow.fifo", 0600), 0);
  // The reader comes first, because the printer cannot open a FIFO without one. O_NONBLOCK lets
  // this open succeed before there is a writer.
  const int reader = ::open("slow.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  DeviceVar v("LPT1", (dir_ / "slow.fifo").string());
  auto p = Printer::open();
  ASSERT_TRUE(p);
  p->setTimeoutMs(200);

  // Far more than the 65,536 bytes a Linux pipe holds by default, so the write has to stall
  // partway. The running alphabet makes lost or repeated bytes show.
  std::string ticket(200'000, '\0');
  for (std::size_t i = 0; i < ticket.size(); ++i) ticket[i] = static_cast<char>('A' + i % 26);
  std::size_t accepted = 0;
  EXPECT_EQ(p->write(ticket, accepted), ErrorCode::DeviceTimeout);
  ASSERT_GT(accepted, 0u);
  ASSERT_LT(accepted, ticket.size());

  std::string received;
  char buf[65536];
  auto drain = [&] {
    // With the writer still open, an empty FIFO gives -1 and EAGAIN, which ends the loop.
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
      received.append(buf, static_cast<std::size_t>(n));
  };
  std::size_t sent = accepted;
  // Each pass makes room, then sends from the first byte not yet accepted: after 65,536 accepted
  // bytes the next write starts at offset 65,536. A further timeout is fine as long as its count
  // is added.
  while (sent < ticket.size()) {
    drain();
    std::size_t more = 0;
    Status s = p->write(std::string_view(ticket).substr(sent), more);
    sent += more;
    if (!s) {
      EXPECT_EQ(s, ErrorCode::DeviceTimeout);
    }
  }
  // The bytes of the last write are still in the FIFO.
  drain();
  EXPECT_EQ(received, ticket);
  ::close(reader);
}

TEST_F(Devices, AVanishedReaderIsADeviceFaultNotASignal) {
  ASSERT_EQ(mkfifo("gone.fifo", 0600), 0);
  const int reader = ::open("gone.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  DeviceVar v("COM1", (dir_ / "gone.fifo").string());
  auto port = SerialPort::open(1);
  ASSERT_TRUE(port);
  ::close(reader);
  // Writing to a FIFO whose reader has gone raises SIGPIPE, which by default would end the test
  // program.
  EXPECT_EQ(port->write("\x1fTOTAL\r\n"), ErrorCode::DeviceFault);
}

TEST_F(Devices, SerialPortIsRaw9600EightNoneOneAndFaultsWhenItsLineHangsUp) {
  // The master end plays the device on the line. It must be granted and unlocked before the port
  // can open the other end.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  DeviceVar v("COM2", ptsname(master));
  auto port = SerialPort::open(2);
  ASSERT_TRUE(port);

  termios t{};
  // Line settings belong to the terminal, not to a descriptor, so a second open sees what the port
  // has set.
  const int slave = ::open(port->hostPath().c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  ::close(slave);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);  // "\n" is sent as it is, not as CR LF

  ASSERT_TRUE(port->write("Welcome\r\n"));
  char buf[32] = {};
  // Seven letters, CR and LF; output processing could turn LF into CR LF and make it ten.
  EXPECT_EQ(::read(master, buf, sizeof buf), 9);
  EXPECT_EQ(std::string(buf, 9), "Welcome\r\n");

  ::close(master);
  EXPECT_EQ(port->write("more\r\n"), ErrorCode::DeviceFault);
}

}  // namespace
}  // namespace box
