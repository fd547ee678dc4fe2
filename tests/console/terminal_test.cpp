// The terminal backend end to end: consoledemo on a pseudo-terminal, read back through a
// terminal emulator.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>

#include "console/keys.h"
#include "support/pty_harness.h"

namespace box {
namespace {

using test::KeyStyle;
using test::PtyOptions;
using test::PtyProcess;

// BOX_BIN_DIR has to be a string literal supplied by the build, because it is joined to the path
// by literal concatenation.
const std::string kDemo = BOX_BIN_DIR "/consoledemo";
// An upper limit for one wait, not a fixed delay: a condition that becomes true sooner lets the
// test go on.
constexpr int kWait = 5000;

PtyOptions on(const char* term) {
  PtyOptions o;
  o.term = term;
  return o;
}

// The prompt on row 25 shows that the demo has drawn its screen. A failed ASSERT returns only from
// this helper, so the calling test still runs on and may report follow-up failures.
void waitReady(PtyProcess& p) { ASSERT_TRUE(p.waitForText(25, 2, "F10 ends", kWait)) << p.dump(); }

// Key code and name as the demo echoes them on row 22.
struct KeyCase {
  int key;
  // Expected from column 8 of row 22: the name, then the code in brackets. Keys without a
  // character have negative codes, such as -59 for F1.
  const char* echo;
};

// F10 is absent because it ends the demo, and checkKeys sends it last. F5 is included although it
// starts a shell, which is why checkKeys replaces SHELL with a command that ends at once.
const KeyCase kKeys[] = {
    {kKeyF1, "F1 (-59)"},       {kKeyF2, "F2 (-60)"},
    {kKeyF3, "F3 (-61)"},       {kKeyF4, "F4 (-62)"},
    {kKeyF5, "F5 (-63)"},       {kKeyF6, "F6 (-64)"},
    {kKeyF7, "F7 (-65)"},       {kKeyF8, "F8 (-66)"},
    {kKeyF9, "F9 (-67)"},       {kKeyF11, "F11 (-133)"},
    {kKeyF12, "F12 (-134)"},    {kKeyUp, "Up (-72)"},
    {kKeyDown, "Down (-80)"},   {kKeyLeft, "Left (-75)"},
    {kKeyRight, "Right (-77)"}, {kKeyHome, "Home (-71)"},
    {kKeyEnd, "End (-79)"},     {kKeyDel, "Del (-83)"},
    {kKeyEnter, "Enter (13)"},  {kKeyBackspace, "Backspace (8)"},
    {kKeyEsc, "Esc (27)"},      {kKeySpace, "Space (32)"},
    {kKeyCtrlY, "Ctrl+Y (25)"}, {kKeyCtrlQ, "Ctrl+Q (17)"},
    {'a', "'a' (97)"},          {'Y', "'Y' (89)"},
    {'7', "'7' (55)"},          {kKeyIns, "Ins (-82)"},
};

// Runs every key through one demo process, so a key that upset the input decoding would also show
// in the keys after it. The Ctrl+arrow pair is checked only on request, and the linux run leaves
// it out.
void checkKeys(const char* term, bool ctrlArrows) {
  PtyOptions o = on(term);
  o.env = {{"SHELL", "true"}};  // F5's shell returns at once
  PtyProcess p(kDemo, o);
  waitReady(p);
  // The first argument is either a decimal key code or one of the labels tested below. A new label
  // needs its own branch, since std::stoi throws on text that is not a number.
  auto expectEcho = [&](const std::string& what, const std::string& echo) {
    // Blank out the line first, so a repeated echo cannot pass by standing still.
    p.sendText("~");
    ASSERT_TRUE(p.waitForText(22, 8, "'~' (126)", kWait)) << term << " " << what << "\n"
                                                          << p.dump();
    if (what == "lone Esc")
      p.sendBytes("\x1b");
    else if (what == "LF")
      p.sendBytes("\n");
    else if (what == "BS")
      p.sendBytes("\x08");
    else if (what == "e acute")
      p.sendText("é");
    else
      p.sendKey(std::stoi(what));
    EXPECT_TRUE(p.waitForText(22, 8, echo, kWait)) << term << " key " << what << "\n" << p.dump();
  };
  for (const KeyCase& k : kKeys) expectEcho(std::to_string(k.key), k.echo);
  if (ctrlArrows) {
    expectEcho(std::to_string(kKeyCtrlLeft), "Ctrl+Left (-115)");
    expectEcho(std::to_string(kKeyCtrlRight), "Ctrl+Right (-116)");
  }
  expectEcho("LF", "Enter (13)");      // terminals that send a line feed for Enter
  expectEcho("BS", "Backspace (8)");   // and those whose Backspace sends 8
  expectEcho("e acute", "130 (130)");  // UTF-8 typed, code page 437 read
  p.sendKey(kKeyF10);
  EXPECT_EQ(p.waitExit(kWait), 0);
}

TEST(TerminalKeys, XtermSequences) { checkKeys("xterm-256color", true); }
TEST(TerminalKeys, LinuxConsoleSequences) { checkKeys("linux", false); }

// The editing keys as the Linux console, PuTTY and rxvt send them reach the programs as those
// keys whatever TERM says.
TEST(TerminalKeys, OtherTerminalsEditingKeysWorkUnderEveryTerm) {
  // Each pair holds the raw bytes sent and the echo they must produce. Several sequences share a
  // key: Home is listed with three different encodings.
  const std::pair<const char*, const char*> sent[] = {
      {"\x1b[1~", "Home (-71)"}, {"\x1b[4~", "End (-79)"},  {"\x1b[2~", "Ins (-82)"},
      {"\x1b[3~", "Del (-83)"},  {"\x1b[7~", "Home (-71)"}, {"\x1b[8~", "End (-79)"},
      {"\x1bOH", "Home (-71)"},  {"\x1b[F", "End (-79)"},   {"\x1b[[A", "F1 (-59)"},
      {"\x1b[11~", "F1 (-59)"},
  };
  for (const char* term : {"xterm", "xterm-256color", "linux"}) {
    PtyProcess p(kDemo, on(term));
    waitReady(p);
    for (const auto& [bytes, echo] : sent) {
      // The last two entries both echo F1, so without the tilde between them the second could pass
      // on the text left by the first.
      p.sendText("~");
      ASSERT_TRUE(p.waitForText(22, 8, "'~' (126)", kWait)) << term << p.dump();
      p.sendBytes(bytes);
      // Adding 1 skips the escape byte, so the failure message shows the rest of the sequence as
      // plain text instead of sending a control sequence to the terminal.
      EXPECT_TRUE(p.waitForText(22, 8, echo, kWait)) << term << " " << bytes + 1 << p.dump();
    }
    p.sendKey(kKeyF10);
    EXPECT_EQ(p.waitExit(kWait), 0);
  }
}

TEST(TerminalKeys, ATerminalThatCannotPlaceTheCursorIsRefusedBeforeTheScreen) {
  for (const char* program : {"/vendr1", "/korvelt", "/consoledemo"}) {
    PtyProcess p(std::string(BOX_BIN_DIR) + program, on("dumb"));
    EXPECT_EQ(p.waitExit(kWait), 1) << program;
    p.pump(0);
    // One line, where the cursor stood: the screen was never taken over or cleared.
    EXPECT_NE(p.rowText(1).find(std::string(program + 1) + ": TERM=dumb cannot place the cursor"),
              std::string::npos)
        << p.dump();
  }
}

TEST(TerminalKeys, CharacterMissingFromCodePageIsRefusedWithTone) {
  PtyProcess p(kDemo, on("xterm-256color"));
  waitReady(p);
  p.sendText("x");
  ASSERT_TRUE(p.waitForText(22, 8, "'x' (120)", kWait));
  // Taken after the echo of x, so bells rung up to that point do not count.
  const int bells = p.bells();
  p.sendText("€");
  // The z is a marker: input is handled in order, so once its echo shows, the euro sign has been
  // dealt with and the bell count can be compared.
  p.sendText("z");
  ASSERT_TRUE(p.waitForText(22, 8, "'z' (122)", kWait)) << p.dump();
  EXPECT_EQ(p.bells(), bells + 1);
}

// Colour table of the demo: row 4 + bg, the digit of fg (0-F) at column 4 + 3 * fg.
void checkColourTable(PtyProcess& p, const char* term) {
  // Covers all 128 combinations. For example, background 2 with foreground 11 is the cell at row
  // 6, column 37, and it must show the digit B.
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      const test::ShownCell c = p.cell(4 + bg, 4 + 3 * fg);
      EXPECT_EQ(c.text, std::string(1, "0123456789ABCDEF"[fg]))
          << term << " fg " << fg << " bg " << bg;
      EXPECT_EQ(c.fg, fg) << term << " fg " << fg << " bg " << bg;
      EXPECT_EQ(c.bg, bg) << term << " fg " << fg << " bg " << bg;
    }
}

TEST(TerminalScreen, SixteenColoursBoxesAndBlinkAttribute) {
  PtyProcess p(kDemo, on("xterm-256color"));
  waitReady(p);
  EXPECT_EQ(p.text(1, 3, 13), "Console check");
  EXPECT_EQ(p.cell(1, 3).fg, 15);
  EXPECT_EQ(p.cell(1, 3).bg, 1);
  checkColourTable(p, "xterm-256color");
  EXPECT_EQ(p.text(13, 3, 3), "┌──");
  EXPECT_EQ(p.text(17, 32, 1), "┘");
  EXPECT_EQ(p.text(13, 40, 2), "╔═");
  EXPECT_EQ(p.text(19, 10, 4), "░▒▓█");
  const test::ShownCell blink = p.cell(20, 4);
  EXPECT_EQ(blink.text, "B");
  EXPECT_TRUE(blink.blink);
  EXPECT_EQ(blink.fg, 14);
  EXPECT_EQ(blink.bg, 6);
  EXPECT_EQ(p.cell(25, 2).bg, 6);
}

TEST(TerminalScreen, EightColoursWithBoldAndSoftBlink) {
  PtyProcess p(kDemo, on("linux"));
  waitReady(p);
  checkColourTable(p, "linux");
  // The Linux console would show the blink attribute as a bright background: the text
  // itself blinks instead.
  EXPECT_FALSE(p.cell(20, 4).blink);
  // The two waits check both phases of the blink: first the eight cells go blank, then the word
  // returns. A single look could hit either phase.
  EXPECT_TRUE(p.waitUntil([&] { return p.text(20, 4, 8) == "        "; }, kWait)) << p.dump();
  EXPECT_TRUE(p.waitUntil([&] { return p.text(20, 4, 8) == "Blinking"; }, kWait)) << p.dump();
  // The background has to stay brown, since only the text takes part in the blinking.
  EXPECT_EQ(p.cell(20, 4).bg, 6);
}

TEST(TerminalScreen, ColoursAndBoxesOnOtherTerminalTypes) {
  for (const char* term : {"tmux-256color", "screen", "screen-256color", "xterm"}) {
    PtyProcess p(kDemo, on(term));
    waitReady(p);
    checkColourTable(p, term);
    EXPECT_EQ(p.text(13, 3, 3), "┌──") << term;
    EXPECT_EQ(p.text(13, 40, 2), "╔═") << term;
    p.sendKey(kKeyF10);
    EXPECT_EQ(p.waitExit(kWait), 0) << term;
  }
}

TEST(TerminalScreen, CursorShapeFollowsTheProgram) {
  PtyProcess p(kDemo, on("xterm-256color"));
  waitReady(p);
  // The shape is waited for because its control sequence may arrive after the text that waitReady
  // looks for.
  EXPECT_TRUE(p.waitUntil([&] { return p.cursorShape() == 1; }, kWait));  // a block
  EXPECT_EQ(p.cursorRow(), 23);
  EXPECT_EQ(p.cursorCol(), 3);
  p.sendKey(kKeyIns);
  EXPECT_TRUE(p.waitUntil([&] { return p.cursorShape() == 2; }, kWait));  // underline
}

TEST(TerminalScreen, ChildProgramGetsTheTerminalAndScreenComesBack) {
  PtyOptions o = on("xterm-256color");
  // The child prints without a line end and then blocks in read, which keeps its output on the
  // screen until the test answers.
  o.env = {{"SHELL", "printf 'child here'; read answer"}};
  PtyProcess p(kDemo, o);
  waitReady(p);
  p.sendKey(kKeyIns);  // underline
  // The underline must be confirmed before the shell starts. Otherwise the later check that the
  // shape is not 2 would pass without anything having been restored.
  ASSERT_TRUE(p.waitUntil([&] { return p.cursorShape() == 2; }, kWait));
  p.sendKey(kKeyF5);
  ASSERT_TRUE(p.waitUntil([&] { return p.dump().find("child here") != std::string::npos; }, kWait))
      << p.dump();
  EXPECT_EQ(p.dump().find("Console check"), std::string::npos);
  EXPECT_NE(p.cursorShape(), 2);  // the terminal's own cursor for the child
  // Enter completes the shell's read, so the child ends and the demo has to redraw its whole
  // screen.
  p.sendText("\r");
  ASSERT_TRUE(p.waitForText(25, 2, "F10 ends", kWait)) << p.dump();
  EXPECT_EQ(p.text(1, 3, 13), "Console check");
  EXPECT_EQ(p.cell(4, 4).fg, 0);
  // The underline chosen before the child ran must be set again, not the block the demo started
  // with.
  EXPECT_TRUE(p.waitUntil([&] { return p.cursorShape() == 2; }, kWait));
  p.sendKey(kKeyF10);
  EXPECT_EQ(p.waitExit(kWait), 0);
}

TEST(TerminalScreen, FatalSignalGivesTheTerminalBack) {
  PtyProcess p(kDemo, on("xterm-256color"));
  waitReady(p);
  p.sendKey(kKeyIns);  // underline
  ASSERT_TRUE(p.waitUntil([&] { return p.cursorShape() == 2; }, kWait));
  kill(p.pid(), SIGTERM);
  // The exit status follows the shell convention for a signal, here 128 + 15 = 143.
  EXPECT_EQ(p.waitExit(kWait), 128 + SIGTERM);
  p.pump(0);
  EXPECT_NE(p.cursorShape(), 2);
  EXPECT_TRUE(p.cursorVisible());
  EXPECT_EQ(p.dump().find("Console check"), std::string::npos);  // the main screen again
}

TEST(TerminalScreen, SmallWindowAsksForMoreRoomAndWaitsForResize) {
  PtyOptions o = on("xterm-256color");
  // One row short of the 25 the screen needs. The later resize supplies it, and the 90 columns
  // show that a wider window is accepted.
  o.rows = 24;
  PtyProcess p(kDemo, o);
  ASSERT_TRUE(p.waitForText(1, 1, "Please make this window at least 80 columns by 25 rows", kWait))
      << p.dump();
  p.sendKey(kKeyF10);  // keys are not taken while the screen cannot be shown
  p.resize(25, 90);
  waitReady(p);
  EXPECT_EQ(p.text(1, 3, 13), "Console check");
  EXPECT_EQ(p.cell(4, 4).fg, 0);
  // The demo must still be running: had the F10 sent to the small window been kept for later, it
  // would have ended the program now.
  EXPECT_EQ(p.waitExit(200), -1);
  p.sendKey(kKeyF10);
  EXPECT_EQ(p.waitExit(kWait), 0);
}

TEST(TerminalScreen, IdleScreenSendsNothing) {
  PtyProcess p(kDemo, on("xterm-256color"));
  waitReady(p);
  p.sendText("q");
  ASSERT_TRUE(p.waitForText(22, 8, "'q' (113)", kWait));
  // Lets output that trails the echo arrive before the count is taken, so the second, longer pump
  // measures only an idle program.
  p.pump(300);
  const auto before = p.bytesRead();
  p.pump(700);
  EXPECT_EQ(p.bytesRead(), before);
}

}  // namespace
}  // namespace box
