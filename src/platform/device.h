// The printer port and the serial ports.
//
// Each device name maps to a host path by the environment variable of the same name, with a
// default for real hardware:
//
//   LPT1   $LPT1, else /dev/usb/lp0 when it exists, else /dev/lp0
//   COM1   $COM1, else /dev/ttyS0
//   COM2   $COM2, else /dev/ttyS1
//
// Any target that can be opened for writing will do: a character device, a tty (a serial port
// is set to 9600 baud 8N1 raw), a FIFO with a reader, or a regular file, which is appended to
// (and created when missing) so that it captures every byte of a run.
//
// Writes never block: a printer that is off line would hold a blocking write forever, so each
// write waits with poll() up to a deadline of its own and then reports a device timeout (24).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace box {

// "LPT1", "COM1" or "COM2" (any case) -> host path; empty for any other name.
std::string deviceHostPath(std::string_view deviceName);

inline constexpr int kDefaultDeviceTimeoutMs = 10'000;

// One open output device. Move-only; closed by its destructor.
class Device {
 public:
  Device() = default;
  ~Device();
  Device(Device&& other) noexcept;
  Device& operator=(Device&& other) noexcept;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Opens a host path for output (ENOENT, ENXIO, ENODEV -> 68 device unavailable).
  static Result<Device> openPath(const std::string& hostPath);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& hostPath() const { return hostPath_; }
  bool isTty() const { return tty_; }

  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  int timeoutMs() const { return timeoutMs_; }

  // Sends bytes; `accepted` is set to how many the device took, so that a retry after a fault
  // sends only bytes.substr(accepted).
  Status write(std::string_view bytes, std::size_t& accepted);
  Status write(std::string_view bytes);
  Status close();

 private:
  Status faultAfterTimeout();

  int fd_ = -1;
  bool tty_ = false;
  bool lpStatus_ = false;  // answers LPGETSTATUS
  int timeoutMs_ = kDefaultDeviceTimeoutMs;
  std::string hostPath_;
};

// The first parallel printer port, LPT1.
class Printer {
 public:
  static Result<Printer> open();

  bool isOpen() const { return dev_.isOpen(); }
  const std::string& hostPath() const { return dev_.hostPath(); }
  void setTimeoutMs(int ms) { dev_.setTimeoutMs(ms); }
  int timeoutMs() const { return dev_.timeoutMs(); }

  // Out of paper 27, device fault 25, device timeout 24 (see Device::write).
  Status write(std::string_view bytes, std::size_t& accepted) {
    return dev_.write(bytes, accepted);
  }
  Status write(std::string_view bytes) { return dev_.write(bytes); }
  Status close() { return dev_.close(); }

 private:
  Device dev_;
};

// COM1 or COM2 at 9600 baud, no parity, 8 data bits, 1 stop bit.
class SerialPort {
 public:
  // port 1 or 2; any other number is InvalidArgument (5).
  static Result<SerialPort> open(int port);

  bool isOpen() const { return dev_.isOpen(); }
  const std::string& hostPath() const { return dev_.hostPath(); }
  void setTimeoutMs(int ms) { dev_.setTimeoutMs(ms); }

  Status write(std::string_view bytes) { return dev_.write(bytes); }
  Status close() { return dev_.close(); }

 private:
  Device dev_;
};

}  // namespace box
