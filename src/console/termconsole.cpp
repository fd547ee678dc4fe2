// The console on a real terminal, through ncursesw.
//
// The Screen is the truth; curses gets only the cells that changed since they were last
// handed over, and doupdate runs only when something changed, so an idle screen sends
// nothing. All waiting is one ppoll() on the keyboard with the nearest deadline (the
// caller's, the end of a tone, the next soft-blink phase): no thread, no busy loop.
#include "console/console.h"
#include "console/cp437.h"
#include "console/editor.h"
#include "console/keys.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

// curses declares a global function box(), the name of our namespace.
#define box curses_box_
#include <curses.h>
#undef box
// curses.h defines these as macros; they clash with the names of our verbs.
#undef clear
#undef erase
#undef refresh
#undef beep
#undef timeout

namespace box {
namespace {

enum class BlinkMode { Attr, Soft, Off };

// Curses key codes of our own for sequences a terminfo entry lacks.
constexpr int kCodeCtrlLeft = KEY_MAX + 1;
constexpr int kCodeCtrlRight = KEY_MAX + 2;

// A key the PC keyboard has no code for; the editors treat it as an unknown extended key.
constexpr int kKeyUnknownExtended = -255;

constexpr std::int64_t kSoftBlinkHalfMs = 530;
constexpr std::int64_t kBellGapMs = 1000;

// PC colour numbers 0-7 as curses colours: the PC puts blue at 1 and red at 4.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Restores the terminal from a signal handler: only async-signal-safe calls.
struct FatalRestore {
  int fd = -1;
  struct termios mode {};
  bool haveMode = false;
  char seq[128] = {};
  std::size_t seqLen = 0;
} gRestore;

void onFatalSignal(int sig) {
  if (gRestore.fd >= 0) {
    if (gRestore.seqLen) {
      ssize_t w = ::write(gRestore.fd, gRestore.seq, gRestore.seqLen);
      (void)w;
    }
    if (gRestore.haveMode) ::tcsetattr(gRestore.fd, TCSANOW, &gRestore.mode);
  }
  std::signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                 SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

std::string capString(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// Ends with a message when the terminal cannot show the screen (at the end of this file, where
// terminfo's own header may define its many names).
void refuseTerminalThatCannotDraw(const char* termName, int fd);

class TermConsole final : public Console {
 public:
  TermConsole();
  ~TermConsole() override;

  void refresh() override;
  int readKey() override { return wait(-1); }
  int waitKey(std::int64_t deadlineMs) override { return wait(deadlineMs); }
  const Clock& clock() const override { return systemClock(); }
  void tone(int hz, double ticks) override;
  void beep() override { tone(800, 4.5); }
  void suspend() override;
  void resume() override;
  void flushKeys() override { flushinp(); }

 private:
  int wait(std::int64_t deadlineMs);
  int nextKey();         // a key already read by curses, kNoKey when none
  int escapeSequence();  // what follows an ESC that curses did not take as a key
  int translate(int status, wint_t ch);
  void checkSize();
  void drawCells();
  void writeRaw(const std::string& bytes);
  void startTones(std::int64_t now);
  std::string cursorShapeSequence(CursorShape shape) const;
  short pairFor(int fg, int bg) const { return static_cast<short>(((fg ^ 7) * 8) + bg); }

  SCREEN* term_ = nullptr;
  int inFd_ = 0;
  int outFd_ = 1;
  bool linuxConsole_ = false;
  bool sixteen_ = false;
  BlinkMode blink_ = BlinkMode::Attr;
  std::string ss_;  // DECSCUSR with a parameter, when the entry has it
  std::string se_;  // back to the terminal's own cursor
  int ctrlLeft_ = kCodeCtrlLeft, ctrlRight_ = kCodeCtrlRight;
  sigset_t waitMask_{};

  bool tooSmall_ = false;
  bool fullRedraw_ = true;
  std::array<Cell, Screen::kRows * Screen::kCols> shown_{};
  bool blinkOn_ = true;    // phase of soft blinking
  bool anyBlink_ = false;  // blinking cells on screen (soft mode)
  bool blinkDue_ = false;  // the soft-blink phase changed since the last refresh
  std::int64_t nextBlinkMs_ = 0;

  bool cursorKnown_ = false;
  bool shownVisible_ = false;
  CursorShape shownShape_ = CursorShape::Underline;
  int shownRow_ = 0, shownCol_ = 0;

  struct PendingTone {
    int hz;
    std::int64_t ms;
  };
  std::deque<PendingTone> tones_;
  std::int64_t toneBusyUntil_ = 0;
  std::int64_t lastBellMs_ = -kBellGapMs;
  bool suspended_ = false;
};

TermConsole::TermConsole() {
  std::setlocale(LC_ALL, "");
  // Glyphs of code page 437 need UTF-8 on the wire.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);  // Esc must answer at once

  if (!::isatty(inFd_) || !::isatty(outFd_)) throw std::runtime_error("not a terminal");
  const char* termName = std::getenv("TERM");
  if (termName == nullptr || *termName == '\0') throw std::runtime_error("TERM is not set");
  refuseTerminalThatCannotDraw(termName, outFd_);
  gRestore.fd = outFd_;
  gRestore.haveMode = ::tcgetattr(inFd_, &gRestore.mode) == 0;
  // Ours before curses sets its own, which would leave the cursor shape behind.
  for (int sig : kFatalSignals) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_DFL) std::signal(sig, onFatalSignal);
  }
  term_ = newterm(termName, stdout, stdin);
  if (term_ == nullptr) {
    for (int sig : kFatalSignals) {
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      if (now.sa_handler == onFatalSignal) std::signal(sig, SIG_DFL);
    }
    gRestore.fd = -1;
    throw std::runtime_error(std::string("unknown terminal type ") + termName);
  }
  set_term(term_);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  linuxConsole_ = std::strncmp(termName, "linux", 5) == 0;

  raw();  // not cbreak: Ctrl+Q and Ctrl+S are keys of the editors, not flow control
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  if (has_colors()) {
    start_color();
    sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    // Pair 0 is grey on black, the PC's own default, whatever the terminal's defaults are.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    const int fgs = sixteen_ ? 16 : 8;
    for (int fg = 0; fg < fgs; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        if (pairFor(fg, bg) == 0) continue;
        short f = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(pairFor(fg, bg), f, kCursesColour[bg]);
      }
  }

  const char* bm = std::getenv("BOX_BLINK");
  const bool hasBlinkAttr = !capString("blink").empty() && !linuxConsole_;
  if (bm != nullptr && std::strcmp(bm, "off") == 0)
    blink_ = BlinkMode::Off;
  else if (bm != nullptr && std::strcmp(bm, "soft") == 0)
    blink_ = BlinkMode::Soft;
  else if (bm != nullptr && std::strcmp(bm, "attr") == 0)
    blink_ = BlinkMode::Attr;
  else
    blink_ =
        hasBlinkAttr ? BlinkMode::Attr : BlinkMode::Soft;  // the Linux console brightens instead

  // Ctrl+Left/Right by their terminfo names; the common xterm forms where the entry lacks them.
  auto keyFor = [](const char* cap, int fallback, std::initializer_list<const char*> seqs) {
    std::string s = capString(cap);
    if (!s.empty()) {
      int code = key_defined(s.c_str());
      if (code > 0) return code;
    }
    for (const char* seq : seqs)
      if (key_defined(seq) <= 0) define_key(seq, fallback);
    return fallback;
  };
  ctrlLeft_ = keyFor("kLFT5", kCodeCtrlLeft, {"\x1b[1;5D", "\x1b[5D", "\x1bOd", "\x1bO5D"});
  ctrlRight_ = keyFor("kRIT5", kCodeCtrlRight, {"\x1b[1;5C", "\x1b[5C", "\x1bOc", "\x1bO5C"});

  ss_ = capString("Ss");
  se_ = capString("Se");
  std::string restore;
  if (linuxConsole_)
    restore = "\x1b[?0c";
  else if (!se_.empty())
    restore = se_;
  else if (!ss_.empty())
    restore = "\x1b[0 q";
  restore += capString("cnorm") + capString("sgr0") + capString("rmcup");
  if (restore.size() < sizeof gRestore.seq) {
    std::memcpy(gRestore.seq, restore.data(), restore.size());
    gRestore.seqLen = restore.size();
  }

  // SIGWINCH reaches us only inside ppoll, so a resize cannot slip in between the check for
  // keys and the wait.
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, &waitMask_);
  sigdelset(&waitMask_, SIGWINCH);

  screen_.markAllDirty();
  checkSize();
}

TermConsole::~TermConsole() {
  if (term_ == nullptr) return;
  if (!suspended_) {
    std::string seq = linuxConsole_  ? "\x1b[?0c"
                      : !se_.empty() ? se_
                      : !ss_.empty() ? "\x1b[0 q"
                                     : "";
    if (linuxConsole_) seq += "\x1b[10]\x1b[11]";  // the console's own bell pitch and length
    curs_set(1);
    endwin();
    writeRaw(seq);
  }
  delscreen(term_);
  for (int sig : kFatalSignals) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == onFatalSignal) std::signal(sig, SIG_DFL);
  }
  gRestore.fd = -1;
}

void TermConsole::writeRaw(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(outFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string TermConsole::cursorShapeSequence(CursorShape shape) const {
  if (linuxConsole_) {
    // The console's own sizes: 2 underline, 4 lower half, 6 full block.
    switch (shape) {
      case CursorShape::Underline: return "\x1b[?2c";
      case CursorShape::HalfBlock: return "\x1b[?4c";
      case CursorShape::FullBlock: return "\x1b[?6c";
    }
  }
  if (ss_.empty()) return {};
  // DECSCUSR has no half block: blinking block for both blocks, blinking underline.
  const int n = shape == CursorShape::Underline ? 3 : 1;
  const char* s = tiparm(ss_.c_str(), n);
  return s ? s : "";
}

void TermConsole::checkSize() {
  const bool small = LINES < Screen::kRows || COLS < Screen::kCols;
  if (small) {
    tooSmall_ = true;
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    char msg[160];
    std::snprintf(msg, sizeof msg,
                  "Please make this window at least %d columns by %d rows (it is %d by %d).",
                  Screen::kCols, Screen::kRows, COLS, LINES);
    mvwaddnstr(stdscr, 0, 0, msg, COLS > 0 ? COLS : 0);
    curs_set(0);
    wrefresh(stdscr);
    cursorKnown_ = false;
    return;
  }
  if (tooSmall_ || fullRedraw_) {
    tooSmall_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    fullRedraw_ = true;
    cursorKnown_ = false;
  }
}

void TermConsole::drawCells() {
  const bool soft = blink_ == BlinkMode::Soft;
  bool blinkSeen = false;
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (!fullRedraw_ && !screen_.rowDirty(r) && !(soft && anyBlink_)) continue;
    for (int c = 1; c <= Screen::kCols; ++c) {
      Cell want = screen_.at(r, c);
      if (want.blink) {
        blinkSeen = true;
        if (soft && !blinkOn_) want.ch = ' ';
        if (blink_ == BlinkMode::Off) want.blink = false;
      }
      Cell& had = shown_[static_cast<std::size_t>((r - 1) * Screen::kCols + (c - 1))];
      if (!fullRedraw_ && had == want) continue;
      had = want;
      attr_t attr = A_NORMAL;
      int fg = want.fg;
      if (!sixteen_ && fg >= 8) {
        attr |= A_BOLD;
        fg -= 8;
      }
      if (want.blink && blink_ == BlinkMode::Attr) attr |= A_BLINK;
      wchar_t wch[2] = {static_cast<wchar_t>(cp437ToUnicode(want.ch)), L'\0'};
      cchar_t cc;
      setcchar(&cc, wch, attr, has_colors() ? pairFor(fg, want.bg) : 0, nullptr);
      mvwadd_wch(stdscr, r - 1, c - 1, &cc);
    }
  }
  if (fullRedraw_ || screen_.anyDirty()) {
    // Only a full pass knows whether blinking cells are left.
    bool any = false;
    for (int r = 1; r <= Screen::kRows && !any; ++r)
      for (int c = 1; c <= Screen::kCols; ++c)
        if (screen_.at(r, c).blink) {
          any = true;
          break;
        }
    anyBlink_ = any;
  } else {
    anyBlink_ = anyBlink_ && blinkSeen;
  }
  screen_.clearDirty();
  fullRedraw_ = false;
}

void TermConsole::refresh() {
  if (suspended_ || tooSmall_) return;
  const bool force = fullRedraw_;
  const bool visible = screen_.cursorVisible();
  const CursorShape shape = screen_.shape();
  const int row = screen_.row() - 1;
  const int col = std::min(screen_.col(), Screen::kCols) - 1;
  const bool cellsChanged = fullRedraw_ || blinkDue_ || screen_.anyDirty();
  const bool cursorChanged = !cursorKnown_ || visible != shownVisible_ || row != shownRow_ ||
                             col != shownCol_ || (visible && shape != shownShape_);
  if (!cellsChanged && !cursorChanged) return;  // idle: not one byte

  if (cellsChanged) drawCells();
  blinkDue_ = false;
  wmove(stdscr, row, col);
  wnoutrefresh(stdscr);
  // Showing the cursor may reset its shape (the Linux console's cnorm does): send it again.
  const bool sendShape =
      visible && (force || !cursorKnown_ || !shownVisible_ || shape != shownShape_);
  if (!cursorKnown_ || visible != shownVisible_) curs_set(visible ? 1 : 0);
  doupdate();
  if (sendShape) {
    std::fflush(stdout);
    writeRaw(cursorShapeSequence(shape));  // after curses has flushed its own output
  }
  cursorKnown_ = true;
  shownVisible_ = visible;
  if (visible) shownShape_ = shape;
  shownRow_ = row;
  shownCol_ = col;
}

int TermConsole::translate(int status, wint_t ch) {
  if (status == KEY_CODE_YES) {
    const int code = static_cast<int>(ch);
    if (code == ctrlLeft_) return kKeyCtrlLeft;
    if (code == ctrlRight_) return kKeyCtrlRight;
    if (code >= KEY_F(1) && code <= KEY_F(12)) return functionKey(code - KEY_F(0));
    switch (code) {
      case KEY_UP: return kKeyUp;
      case KEY_DOWN: return kKeyDown;
      case KEY_LEFT:
      case KEY_RIGHT: {
        // The Linux console sends plain arrows with Ctrl held; ask it for the shift state.
        if (linuxConsole_) {
          char arg = 6;
          if (::ioctl(inFd_, TIOCLINUX, &arg) == 0 && (arg & (1 << 2)) != 0)
            return code == KEY_LEFT ? kKeyCtrlLeft : kKeyCtrlRight;
        }
        return code == KEY_LEFT ? kKeyLeft : kKeyRight;
      }
      case KEY_HOME: return kKeyHome;
      case KEY_END:
      case KEY_LL: return kKeyEnd;
      case KEY_IC: return kKeyIns;
      case KEY_DC: return kKeyDel;
      case KEY_PPAGE: return kKeyPgUp;
      case KEY_NPAGE: return kKeyPgDn;
      case KEY_BTAB: return kKeyShiftTab;
      case KEY_BACKSPACE: return kKeyBackspace;
      case KEY_ENTER: return kKeyEnter;
      case KEY_RESIZE: return kKeyResize;
      default: return kKeyUnknownExtended;
    }
  }
  if (ch == 10 || ch == 13) return kKeyEnter;
  if (ch == 127 || ch == 8) return kKeyBackspace;
  if (ch < 32) return static_cast<int>(ch);
  const int byte = utf8ToCp437(static_cast<char32_t>(ch));
  if (byte < 0) {
    errorTone(*this);  // a character the PC cannot show
    return kNoKey;
  }
  return byte;
}

int TermConsole::nextKey() {
  for (;;) {
    wint_t ch = 0;
    const int status = wget_wch(stdscr, &ch);
    if (status == ERR) return kNoKey;
    int key = translate(status, ch);
    if (key == kKeyEsc && status != KEY_CODE_YES) key = escapeSequence();
    if (key == kNoKey) continue;
    if (key == kKeyResize) {
      fullRedraw_ = true;
      checkSize();
      continue;
    }
    if (tooSmall_) continue;  // keys typed at the size message are dropped
    return key;
  }
}

// Curses hands back an ESC whose sequence its terminfo entry lacks, the rest still to read (it
// came with the ESC, which curses waited ESCDELAY for). A sequence the common table knows is
// that key; any other is dropped whole, so "[1~" never lands in a field. An ESC followed by
// nothing, or by what starts no sequence, is the Esc key.
int TermConsole::escapeSequence() {
  wint_t ch = 0;
  int status = wget_wch(stdscr, &ch);
  if (status == ERR) return kKeyEsc;
  if (status == KEY_CODE_YES || (ch != '[' && ch != 'O')) {
    // A key of its own after the Esc (a second Esc, a letter): it is read next.
    if (status == KEY_CODE_YES)
      ungetch(static_cast<int>(ch));
    else
      unget_wch(static_cast<wchar_t>(ch));
    return kKeyEsc;
  }
  std::string seq(1, static_cast<char>(ch));
  // CSI: parameters and intermediates 0x20-0x3F, then one final byte 0x40-0x7E; the Linux
  // console's F1-F5 put one more letter after a second '['. SS3: one final byte.
  const bool csi = ch == '[';
  while (seq.size() < 16) {
    status = wget_wch(stdscr, &ch);
    if (status != OK) break;  // cut short: dropped
    seq += static_cast<char>(ch);
    if (!csi) break;
    if (seq == "[[") continue;
    if (ch >= 0x40 && ch <= 0x7E) break;
    if (ch < 0x20 || ch > 0x3F) break;
  }
  const int key = keyForSequence(seq);
  return key != 0 ? key : kNoKey;
}

void TermConsole::startTones(std::int64_t now) {
  while (!tones_.empty() && now >= toneBusyUntil_) {
    const PendingTone t = tones_.front();
    tones_.pop_front();
    toneBusyUntil_ = now + t.ms;
    if (suspended_) continue;
    if (linuxConsole_) {
      char seq[48];
      std::snprintf(seq, sizeof seq, "\x1b[10;%d]\x1b[11;%lld]\a", t.hz,
                    static_cast<long long>(t.ms));
      writeRaw(seq);
    } else if (now - lastBellMs_ >= kBellGapMs) {
      // One bell per second at most: a per-second warning stays one bell a second.
      lastBellMs_ = now;
      writeRaw("\a");
    }
  }
}

void TermConsole::tone(int hz, double ticks) {
  if (hz <= 0 || ticks <= 0) return;
  tones_.push_back({hz, std::max<std::int64_t>(1, ticksToMs(ticks))});
  startTones(clock().monotonicMs());
}

int TermConsole::wait(std::int64_t deadlineMs) {
  bool hungUp = false;
  for (;;) {
    const std::int64_t now = clock().monotonicMs();
    startTones(now);
    if (blink_ == BlinkMode::Soft && anyBlink_ && now >= nextBlinkMs_) {
      blinkOn_ = !blinkOn_;
      nextBlinkMs_ = now + kSoftBlinkHalfMs;
      blinkDue_ = true;
    }
    refresh();
    const int key = nextKey();
    if (key != kNoKey) return key;
    refresh();  // reading keys may have taken a resize that wants the screen again
    if (deadlineMs >= 0 && now >= deadlineMs) return kNoKey;

    std::int64_t until = deadlineMs;
    auto nearer = [&](std::int64_t t) {
      if (until < 0 || t < until) until = t;
    };
    if (!tones_.empty()) nearer(toneBusyUntil_);
    if (blink_ == BlinkMode::Soft && anyBlink_ && !tooSmall_) nearer(nextBlinkMs_);

    struct pollfd pfd = {inFd_, POLLIN, 0};
    struct timespec ts {};
    struct timespec* tsp = nullptr;
    if (until >= 0) {
      const std::int64_t ms = std::max<std::int64_t>(0, until - now);
      ts.tv_sec = static_cast<time_t>(ms / 1000);
      ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
      tsp = &ts;
    }
    const int rc = ::ppoll(&pfd, 1, tsp, &waitMask_);
    // A failed wait would come back at once, again and again: the keyboard is lost.
    if (rc < 0 && errno != EINTR)
      throw std::runtime_error(std::string("cannot wait for the keyboard: ") +
                               std::strerror(errno));
    if (rc > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      // A hung-up terminal also reports input that reads as nothing: what is left is read
      // once more, then it has gone.
      if ((pfd.revents & POLLIN) == 0 || hungUp)
        throw std::runtime_error("the terminal has gone away");
      hungUp = true;
    }
  }
}

void TermConsole::suspend() {
  if (suspended_) return;
  refresh();
  std::string seq = linuxConsole_  ? "\x1b[?0c"
                    : !se_.empty() ? se_
                    : !ss_.empty() ? "\x1b[0 q"
                                   : "";
  def_prog_mode();
  endwin();
  writeRaw(seq);
  suspended_ = true;
}

void TermConsole::resume() {
  if (!suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  // The child may have resized the window or left anything on it: paint it all again.
  fullRedraw_ = true;
  cursorKnown_ = false;
  clearok(curscr, TRUE);
  checkSize();
  refresh();
}

}  // namespace

std::unique_ptr<Console> openTerminalConsole() { return std::make_unique<TermConsole>(); }

}  // namespace box

// Terminfo's low-level calls; its header defines a macro for every capability name, so it
// comes last.
#define box curses_box_
#include <term.h>
#undef box

namespace box {
namespace {

// A terminal that cannot place the cursor (dumb, a printing terminal) cannot show the screen:
// said in one line before the screen is taken, rather than a blank screen no key leaves.
// An unknown TERM is left to newterm, which names it.
void refuseTerminalThatCannotDraw(const char* termName, int fd) {
  int err = 0;
  if (setupterm(termName, fd, &err) != OK) return;
  const bool canDraw = !capString("cup").empty() && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  del_curterm(cur_term);
  if (!canDraw)
    throw std::runtime_error(std::string("TERM=") + termName +
                             " cannot place the cursor, so the screen cannot be drawn; use a "
                             "terminal such as linux or xterm-256color");
}

}  // namespace
}  // namespace box
