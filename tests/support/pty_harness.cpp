/*
 * Runs a program as the child of a pseudo-terminal and plays the terminal's part. What the program
 * writes is read from the master side in pump(), fed to libvterm and kept there as a screen that
 * can be queried cell by cell. Nothing reads in the background, so the accessors show the state as
 * of the last pump(), whether it was called directly or through one of the waiting methods. Input
 * goes the other way, from key codes through keySequence to the same master. Rows and columns
 * count from 1 for callers and from 0 inside libvterm.
 */
#include "support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "console/keys.h"

namespace box::test {
namespace {

// Monotonic, so a deadline does not move when the wall clock is set.
std::int64_t nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Terminal colour index (ANSI order) to PC palette number.
int pcColour(int ansi) {
  // The two orders swap the red and blue bits: ANSI 1 (red) is PC 4 and ANSI 4 (blue) is PC 1. A
  // bright colour keeps its extra 8, so 9 becomes 4 + 8 = 12.
  static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return map[ansi & 7] + (ansi >= 8 ? 8 : 0);
}

}  // namespace

std::string keySequence(int key, KeyStyle style) {
  const bool lx = style == KeyStyle::Linux;
  // Zero means the key is no function key. Otherwise f counts from 1 and must not pass 12, the
  // length of both tables.
  if (int f = functionKeyNumber(key)) {
    // The two styles differ only in F1 to F5; from F6 on the sequences are the same.
    static const char* xterm[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                  "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                  "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    static const char* linux[] = {"\x1b[[A",  "\x1b[[B",  "\x1b[[C",  "\x1b[[D",
                                  "\x1b[[E",  "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                  "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    return (lx ? linux : xterm)[f - 1];
  }
  switch (key) {
    // The Xterm forms with ESC O are those a terminal sends in application cursor mode; normal
    // mode would use ESC [.
    case kKeyUp: return lx ? "\x1b[A" : "\x1bOA";
    case kKeyDown: return lx ? "\x1b[B" : "\x1bOB";
    case kKeyRight: return lx ? "\x1b[C" : "\x1bOC";
    case kKeyLeft: return lx ? "\x1b[D" : "\x1bOD";
    case kKeyHome: return lx ? "\x1b[1~" : "\x1bOH";
    case kKeyEnd: return lx ? "\x1b[4~" : "\x1bOF";
    case kKeyIns: return "\x1b[2~";
    case kKeyDel: return "\x1b[3~";
    case kKeyPgUp: return "\x1b[5~";
    case kKeyPgDn: return "\x1b[6~";
    // The Linux console sends plain arrows with Ctrl held.
    case kKeyCtrlLeft: return lx ? "\x1b[D" : "\x1b[1;5D";
    case kKeyCtrlRight: return lx ? "\x1b[C" : "\x1b[1;5C";
    case kKeyBackspace: return "\x7f";
    case kKeyEnter: return "\r";
    default: break;
  }
  // ASCII codes, control codes included, go out as their own byte. Anything else throws, so that a
  // test fails here instead of waiting for the effect of a key that was never sent.
  if (key >= 0 && key < 128) return std::string(1, static_cast<char>(key));
  throw std::invalid_argument("no key sequence for " + keyName(key));
}

PtyProcess::PtyProcess(const std::string& program, PtyOptions options)
    : rows_(options.rows),
      cols_(options.cols),
      style_(options.term.rfind("linux", 0) == 0 ? KeyStyle::Linux : KeyStyle::Xterm) {
  // The size is handed to forkpty, so the program finds it right at its first look and needs no
  // resize.
  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    // From here to execv this is the child. It leaves through _exit, which skips the exit handlers
    // and stdio buffers copied from the test; waitExit then reports 126 for a bad directory and
    // 127 for a program that could not be run.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    setenv("TERM", options.term.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    // LC_ALL would outrank LANG. The variables are cleared before options.env is applied, so a
    // test can still set any of them.
    unsetenv("LC_ALL");
    unsetenv("ESCDELAY");
    unsetenv("BOX_BLINK");
    for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Keeps programs started later from inheriting this master, which would hold the terminal open
  // after this object has closed it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vts_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(vts_, 1);
  // Static because libvterm keeps the pointer to the table. All instances share it, and the user
  // pointer leads each call to its own cursor_.
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.movecursor = [](VTermPos pos, VTermPos, int, void* user) {
      auto* c = static_cast<Cursor*>(user);
      c->row = pos.row + 1;
      c->col = pos.col + 1;
      return 1;
    };
    cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      auto* c = static_cast<Cursor*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) c->visible = val->boolean != 0;
      if (prop == VTERM_PROP_CURSORSHAPE) c->shape = val->number;
      if (prop == VTERM_PROP_CURSORBLINK) c->blink = val->boolean != 0;
      return 1;
    };
    cb.bell = [](void* user) {
      ++static_cast<Cursor*>(user)->bells;
      return 1;
    };
    return cb;
  }();
  vterm_screen_set_callbacks(vts_, &callbacks, &cursor_);
  vterm_screen_reset(vts_, 1);
  // Answers to the program's queries go back to it, as a terminal's would.
  vterm_output_set_callback(
      vt_,
      [](const char* s, size_t len, void* user) {
        // Runs inside vterm_input_write, so a reply is sent while pump() is still feeding output.
        auto* self = static_cast<PtyProcess*>(user);
        self->sendBytes(std::string_view(s, len));
      },
      this);
}

PtyProcess::~PtyProcess() {
  // A status of 0 or more means waitExit has already reaped the child; its pid may by then belong
  // to another process and must not be killed.
  if (pid_ > 0 && exitStatus_ < 0) {
    kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

void PtyProcess::sendBytes(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Other errors drop the rest without a word; a caller learns that the program is gone from
    // pump() or waitExit().
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void PtyProcess::sendKey(int key) { sendBytes(keySequence(key, style_)); }

void PtyProcess::feed(const char* bytes, std::size_t n) {
  bytesRead_ += n;
  // A sequence split between two reads does no harm, as libvterm keeps its parser state between
  // calls.
  vterm_input_write(vt_, bytes, n);
}

bool PtyProcess::pump(int timeoutMs) {
  if (closed_) return false;
  const std::int64_t end = nowMs() + timeoutMs;
  // Ensures one poll even with a timeout of 0, so output already waiting is read.
  bool first = true;
  for (;;) {
    const std::int64_t left = end - nowMs();
    // Stops a program that writes without pause from holding the caller past the deadline. Running
    // out of time still returns true; only a closed terminal gives false.
    if (!first && left <= 0) return true;
    struct pollfd pfd = {master_, POLLIN, 0};
    int rc = poll(&pfd, 1, first && left <= 0 ? 0 : static_cast<int>(left > 0 ? left : 0));
    first = false;
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return true;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closed_ = true;  // EIO: the program closed its side
      return false;
    }
    feed(buf, static_cast<std::size_t>(n));
    // Keep reading while output flows, then return so the caller can look.
    struct pollfd more = {master_, POLLIN, 0};
    if (poll(&more, 1, 0) <= 0) return true;
  }
}

bool PtyProcess::waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  const std::int64_t end = nowMs() + timeoutMs;
  // Takes in what has already arrived, so even a timeout of 0 tests the current screen.
  pump(0);
  while (!pred()) {
    const std::int64_t left = end - nowMs();
    if (left <= 0) return false;
    // The last output may have come in the same pump that found the terminal closed, so the
    // condition gets a final look.
    if (!pump(static_cast<int>(left))) return pred();
  }
  return true;
}

bool PtyProcess::waitForText(int row, int col, std::string_view utf8, int timeoutMs) {
  // Count code points so the text read back is exactly as long as the wanted one.
  int len = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped: "é" is C3 A9, and A9 & C0 is 80, so
  // it counts once. Each code point is taken to fill one cell.
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++len;
  return waitUntil([&] { return text(row, col, len) == utf8; }, timeoutMs);
}

ShownCell PtyProcess::cell(int row, int col) const {
  ShownCell out;
  VTermScreenCell c;
  VTermPos pos{row - 1, col - 1};
  // Outside the screen the text stays empty, not blank, with the default colours.
  if (!vterm_screen_get_cell(vts_, pos, &c)) return out;
  if (c.chars[0] == 0) {
    out.text = " ";
  } else {
    // A cell can hold a base character followed by combining marks; all go into the text.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) {
      char32_t cp = c.chars[i];
      if (cp < 0x80) {
        out.text += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out.text += static_cast<char>(0xC0 | (cp >> 6));
        out.text += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        // For example U+2500 becomes E2 94 80.
        out.text += static_cast<char>(0xE0 | (cp >> 12));
        out.text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out.text += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out.text += static_cast<char>(0xF0 | (cp >> 18));
        out.text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out.text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out.text += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
  }
  VTermColor fg = c.fg, bg = c.bg;
  // libvterm reports reverse as an attribute beside unswapped colours. Swapping first lets bold
  // brighten the colour that ends up in front.
  if (c.attrs.reverse) std::swap(fg, bg);
  // The terminal's own default colours count as the PC's grey on black.
  out.fg = VTERM_COLOR_IS_DEFAULT_FG(&fg) ? 7
           : VTERM_COLOR_IS_INDEXED(&fg)  ? pcColour(fg.indexed.idx)
                                          : 7;
  // A direct RGB colour has no palette number; it reads as black here and as grey in the
  // foreground.
  out.bg = VTERM_COLOR_IS_DEFAULT_BG(&bg) ? 0
           : VTERM_COLOR_IS_INDEXED(&bg)  ? pcColour(bg.indexed.idx)
                                          : 0;
  // Index 3 maps to 6 and in bold shows as 14; a colour already bright stays as it is.
  if (c.attrs.bold && out.fg < 8) out.fg += 8;
  out.blink = c.attrs.blink != 0;
  return out;
}

std::string PtyProcess::text(int row, int col, int len) const {
  std::string s;
  // Cut at the right edge: on 80 columns, 10 cells from column 78 give only 3.
  for (int c = col; c < col + len && c <= cols_; ++c) s += cell(row, c).text;
  return s;
}

std::string PtyProcess::dump() const {
  std::string s = "screen:\n";
  // The bar marks the row's end, so trailing blanks can be seen.
  for (int r = 1; r <= rows_; ++r) s += rowText(r) + "|\n";
  return s;
}

void PtyProcess::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size before the program is told, so the redraw meets a screen that fits.
  vterm_set_size(vt_, rows, cols);
  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

int PtyProcess::waitExit(int timeoutMs) {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (exitStatus_ >= 0) return exitStatus_;
  const std::int64_t end = nowMs() + timeoutMs;
  // A pidfd turns readable when the process ends, which lets one poll watch both exit and output.
  // If it cannot be had it is -1, which poll ignores.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    int st = 0;
    // Checked before the deadline, so a timeout of 0 still notices a program that has ended.
    // Output left in the pty at that moment is not read here; a later pump() takes it in.
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      // A program killed by SIGKILL (9) gives 137.
      exitStatus_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    const std::int64_t left = end - nowMs();
    if (left <= 0) break;
    // Drain the terminal so the program never blocks on a full pty, and wake at its exit.
    struct pollfd fds[2] = {{pidfd, POLLIN, 0}, {closed_ ? -1 : master_, POLLIN, 0}};
    // A hang-up must be pumped too: pump() then sets closed_ and the master drops out of the poll,
    // which would otherwise return at once on every round.
    if (poll(fds, 2, static_cast<int>(left)) > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0)
      pump(0);
  }
  if (pidfd >= 0) close(pidfd);
  return exitStatus_;
}

}  // namespace box::test
