// The terminal status board of the menu screen (rows 18 to 23): is this PC's terminal N
// (stationNumber) logged in, is the day initialised, the sales date and terminal N's total.
#pragma once

#include <optional>
#include <string>

namespace box {

class Screen;

// What one refresh found. The board keeps no memory: every refresh probes again.
struct BoardReading {
  // A probe failed with an error other than the two it expects; nothing else is valid and
  // the refresh is to be tried again.
  bool probeFailed = false;
  bool loggedIn = false;                 // another program holds the lock of data\vendrN.dat
  bool ready = true;                     // data\log.dat exists and names a usable journal
  std::optional<std::string> salesDate;  // read only when ready
  std::optional<float> total;            // read only when ready
};

// Probes data\vendrN.dat (without taking its lock) and data\log.dat, and when the system is
// ready reads the sales date and terminal N's total. Never writes or locks a file.
BoardReading probeStatusBoard();

// The frame, drawn once at menu start: headings and the three boxes.
void drawStatusFrame(Screen& screen);

// The contents of one refresh.
void drawStatusBoard(Screen& screen, const BoardReading& reading);

// F1 starts this PC's terminal only while it is available and the day initialised; F5
// initialises only while the day is not.
inline bool f1Enabled(const BoardReading& r) { return r.ready && !r.loggedIn; }
inline bool f5Enabled(const BoardReading& r) { return !r.ready; }

}  // namespace box
