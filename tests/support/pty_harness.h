// End-to-end harness: runs a real program on a pseudo-terminal and reads its screen back.
//
// The program's output goes through libvterm, so tests see text, PC colours and the cursor
// as a terminal would show them. Waiting polls the pty master; nothing sleeps and hopes.
//
//   PtyProcess p(BOX_BIN_DIR "/consoledemo", {.term = "linux"});
//   ASSERT_TRUE(p.waitForText(1, 3, "Console check", 5000)) << p.dump();
//   p.sendKey(kKeyF10);
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace box::test {

// Which key sequences sendKey uses: those of xterm-like terminals or of the Linux console.
enum class KeyStyle { Xterm, Linux };

struct PtyOptions {
  std::string term = "xterm-256color";
  int rows = 25;
  int cols = 80;
  std::string cwd;                                       // empty: the test's own
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::vector<std::string> args;                         // after argv[0]
};

// What one terminal cell shows, colours as PC palette numbers.
struct ShownCell {
  std::string text;  // UTF-8, a blank for an empty cell
  int fg = 7;        // 0..15, bold brightening 0..7 as the Linux console does
  int bg = 0;        // 0..7 (0..15 when the terminal was given a bright background)
  bool blink = false;
};

// The bytes a terminal of that style sends for a key code of console/keys.h.
std::string keySequence(int key, KeyStyle style);

class PtyProcess {
 public:
  PtyProcess(const std::string& program, PtyOptions options = {});
  ~PtyProcess();  // ends the program if it still runs
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void sendBytes(std::string_view bytes);
  void sendText(std::string_view utf8) { sendBytes(utf8); }
  // Key style follows TERM (linux* -> Linux) unless given.
  void sendKey(int key);
  void sendKey(int key, KeyStyle style) { sendBytes(keySequence(key, style)); }

  // Reads what the program wrote for up to timeoutMs (0: only what is there). False when the
  // program has closed the terminal.
  bool pump(int timeoutMs);
  // Pumps until pred() holds or the time is up.
  bool waitUntil(const std::function<bool()>& pred, int timeoutMs);
  // Row and column count from 1; text is UTF-8.
  bool waitForText(int row, int col, std::string_view utf8, int timeoutMs);

  std::string text(int row, int col, int len) const;
  std::string rowText(int row) const { return text(row, 1, cols_); }
  ShownCell cell(int row, int col) const;
  int cursorRow() const { return cursor_.row; }
  int cursorCol() const { return cursor_.col; }
  bool cursorVisible() const { return cursor_.visible; }
  // 1 block, 2 underline, 3 bar, as set by the program (0 before it set one).
  int cursorShape() const { return cursor_.shape; }
  bool cursorBlinks() const { return cursor_.blink; }
  // Bells (BEL) the program rang so far.
  int bells() const { return cursor_.bells; }
  // The whole screen as text, for failure messages.
  std::string dump() const;

  void resize(int rows, int cols);
  // Bytes the program wrote so far.
  std::uint64_t bytesRead() const { return bytesRead_; }
  pid_t pid() const { return pid_; }
  // Waits for the program to end; its exit status, 128 + signal, or -1 on timeout.
  int waitExit(int timeoutMs);

 private:
  struct Cursor {
    int row = 1, col = 1;
    bool visible = true;
    int shape = 0;
    bool blink = false;
    int bells = 0;
  };
  void feed(const char* bytes, std::size_t n);

  pid_t pid_ = -1;
  int master_ = -1;
  int rows_, cols_;
  KeyStyle style_;
  VTerm* vt_ = nullptr;
  VTermScreen* vts_ = nullptr;
  std::uint64_t bytesRead_ = 0;
  Cursor cursor_;
  bool closed_ = false;
  int exitStatus_ = -1;
};

}  // namespace box::test
