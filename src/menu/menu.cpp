#include "menu/menu.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "console/console.h"
#include "datafiles/config.h"
#include "datafiles/mask.h"
#include "menu/clockline.h"
#include "menu/infoscreens.h"
#include "menu/launcher.h"
#include "menu/menufiles.h"
#include "menu/paint.h"
#include "menu/statusboard.h"

namespace box {

namespace {

constexpr std::int64_t kRefreshMs = 2000;
// A probe failing with an unexpected error is tried again this soon; the keys stay usable.
constexpr std::int64_t kProbeRetryMs = 250;
// How long a "cannot start" message waits for a key before the menu comes back by itself.
constexpr std::int64_t kMessageMs = 10000;

class MenuRun {
 public:
  explicit MenuRun(MenuEnv& env) : env_(env), con_(env.console), s_(env.console.screen()) {}

  MenuEnd run(bool systemLog) {
    if (systemLog) showSystemLog(con_, env_.launcher);
    drawScreen();
    config_ = readMenuConfig();
    if (refresh(true) == Tick::Blank) return runBlanker();
    nextRefreshMs_ = con_.clock().monotonicMs() + kRefreshMs;
    paint(s_, 4, 30, kYellow, kBlue, "VARNOQUIL LITE VERSION");
    paint(s_, 6, 36, kBrightWhite, kBlue, "MAIN MENU");
    if (!siteHasFeatures()) drawFirstSteps();
    tellFileFault(kOptionsFile, clearMenuShownRecord());
    highlighted_ = firstHighlight(readLastChoice());
    drawMenu();
    return loop();
  }

 private:
  enum class Tick { Done, Blank };

  // Start-up steps 3 to 5: the blue screen, the memory line and the status board frame.
  void drawScreen() {
    s_.viewPrint();
    s_.color(kLightGrey, kBlue);
    s_.cls();
    s_.viewPrint(1, 24);
    s_.showCursor(false);
    freeAtStart_ = static_cast<float>(env_.freeMemory ? env_.freeMemory() : 0);

    paint(s_, 25, 1, kBrightWhite, kBrown, std::string(80, ' '));
    // The thousands end at column 71, where "k Free" begins.
    paint(s_, 25, 66, kBrightWhite, kBrown,
          thousandsField(static_cast<std::int64_t>(freeAtStart_), 6));
    paint(s_, 25, 72, kBrightWhite, kBrown, "k Free");
    paint(s_, 25, 1, kBrightWhite, kBrown, "   Version 1.02 ");

    for (int row : {20, 22, 23, 24}) paint(s_, row, 1, kBrightWhite, kBlue, std::string(80, ' '));
    paint(s_, 18, 5, kYellow, kBlue, std::string(70, ' '));
    drawStatusFrame(s_);
    refreshBoard();
  }

  void drawClockLine() {
    const DateTime now = con_.clock().now();
    paint(s_, 1, 1, kBrightWhite, kBrown, "   ");
    paint(s_, 1, 22, kBrightWhite, kBrown, "       Quorvane Cinema Software   ");
    paint(s_, 1, 4, kBrightWhite, kBrown, clockDateText(now.year, now.month, now.day));
    paint(s_, 1, 70, kBrightWhite, kBrown, clockTimeText(now.hour, now.minute));
    if (const auto w = weekdayNumber(now.year, now.month, now.day)) weekday_ = weekdayName(*w);
    paint(s_, 1, 55, kBrightWhite, kBrown, "     " + weekday_ + " ");
  }

  void refreshBoard() {
    const BoardReading reading = probeStatusBoard();
    if (reading.probeFailed) {
      retryAtMs_ = con_.clock().monotonicMs() + kProbeRetryMs;
      return;
    }
    retryAtMs_ = -1;
    drawStatusBoard(s_, reading);
    f1Enabled_ = f1Enabled(reading);
    f5Enabled_ = f5Enabled(reading);
  }

  // The blanker count (on the two-second ticks only), the clock line and the status board.
  Tick refresh(bool countBlanker) {
    if (countBlanker && countBlankerRefresh(refreshCount_, config_.blankerMinutes)) {
      return Tick::Blank;
    }
    drawClockLine();
    refreshBoard();
    return Tick::Done;
  }

  // A new site has no feature yet: what the owner does first, between the menu and the board.
  void drawFirstSteps() {
    paint(s_, 16, 1, kYellow, kBlue,
          centred("No feature is on sale yet: 4 sets the theatre, prices and printer,"));
    paint(s_, 17, 1, kYellow, kBlue,
          centred("1 the features and their showtimes; then F5 starts the day, F1 the terminal."));
  }

  static std::string centred(std::string_view text) {
    std::string row(80, ' ');
    row.replace((80 - text.size()) / 2, text.size(), text);
    return row;
  }

  void drawMenu() {
    for (int i = 1; i <= 7; ++i) {
      const bool lit = i == highlighted_;
      paint(s_, 7 + i, 30, lit ? kBlue : kLightGrey, lit ? kLightGrey : kBlue, kMenuItems[i - 1]);
    }
    s_.showCursor(false);
  }

  MenuEnd loop() {
    for (;;) {
      std::int64_t deadline = nextRefreshMs_;
      if (retryAtMs_ >= 0) deadline = std::min(deadline, retryAtMs_);
      const int key = con_.waitKey(deadline);
      if (key == kNoKey) {
        const std::int64_t now = con_.clock().monotonicMs();
        if (now >= nextRefreshMs_) {
          // Ticks missed while busy are lost; the next one stays on the two-second grid.
          while (nextRefreshMs_ <= now) nextRefreshMs_ += kRefreshMs;
          if (refresh(true) == Tick::Blank) return runBlanker();
        } else if (retryAtMs_ >= 0 && now >= retryAtMs_) {
          refresh(false);
        }
        continue;
      }
      if (auto end = onKey(key)) return *end;
    }
  }

  std::optional<MenuEnd> onKey(int key) {
    switch (key) {
      case kKeyDown:
        highlighted_ = highlighted_ % 7 + 1;
        drawMenu();
        return std::nullopt;
      case kKeyUp:
        highlighted_ = highlighted_ == 1 ? 7 : highlighted_ - 1;
        drawMenu();
        return std::nullopt;
      case kKeyEnter: return carryOut(highlighted_);
      case kKeyF1:
        if (!f1Enabled_) return std::nullopt;
        if (freeAtStart_ < kTerminalMemoryBytes) {
          showMemoryMessage(con_);
          return MenuEnd::Restart;
        }
        return handOver("golive1");
      case kKeyF2: showFullEdition(con_); return MenuEnd::Restart;
      case kKeyF3: showAccessories(con_); return MenuEnd::Restart;
      case kKeyF5:
        if (!f5Enabled_) return std::nullopt;
        return runAsChild("prepnet");
      case kKeyF12: return endProgram();
      default: break;
    }
    if (key >= '1' && key <= '6') {
      highlighted_ = key - '0';
      drawMenu();
    } else if (key == 'X' || key == 'x') {
      highlighted_ = 7;
      drawMenu();
    }
    return std::nullopt;
  }

  MenuEnd carryOut(int item) {
    if (item == 7) return confirmExit();
    tellFileFault(kOptionsFile, writeLastChoice(storedChoice(item)));
    switch (item) {
      case 1: hideForNextProgram(); return handOver("filmcfg");
      case 2: hideForNextProgram(); return handOver("rptcfg");
      case 3: hideForNextProgram(); return handOver("utilcfg");
      case 4: hideForNextProgram(); return runAsChild("setpanel");
      case 5:
        s_.viewPrint();
        s_.color(kLightGrey, kBlue);
        s_.cls();
        return runAsChild("CLOKSET");
      default:
        showInformation(con_, {freeAtStart_, config_.theatreName,
                               env_.osVersion ? env_.osVersion() : std::string()});
        return MenuEnd::Restart;
    }
  }

  // Blue on blue, so nothing of the menu shows through while the next program loads.
  void hideForNextProgram() {
    s_.showCursor(false);
    s_.color(kBlue, kBlue);
  }

  MenuEnd handOver(std::string_view program) {
    const std::string path = env_.launcher.find(program);
    if (path.empty()) return cannotStart(program, "program not found");
    con_.refresh();
    con_.suspend();
    const Status st = env_.launcher.replace(path);
    if (st.isOk()) return MenuEnd::Replaced;
    con_.resume();
    return cannotStart(program, describe(st.code()));
  }

  MenuEnd runAsChild(std::string_view program) {
    const std::string path = env_.launcher.find(program);
    if (path.empty()) return cannotStart(program, "program not found");
    con_.refresh();
    con_.suspend();
    (void)env_.launcher.run(path);
    con_.resume();
    return MenuEnd::Restart;
  }

  MenuEnd runBlanker() {
    refreshCount_ = 0;
    return runAsChild("scrnoff");
  }

  // A program that cannot be started is named on the bottom working row; the menu then comes
  // back on a key, or by itself after a while.
  MenuEnd cannotStart(std::string_view program, const std::string& why) {
    showBottomMessage(" Cannot start " + std::string(program) + ": " + why + " - Press any key ");
    return MenuEnd::Restart;
  }

  // A file the menu may not write, or a full disk, is named on the bottom working row, as a
  // program that cannot start is; the menu goes on after a key or a while. A data directory
  // out of reach shows on the status board instead.
  void tellFileFault(std::string_view file, Status st) {
    if (!st.is(ErrorCode::AccessDenied) && !st.is(ErrorCode::DiskFull)) return;
    showBottomMessage(" " + fileFault(file, st.code()) + " - Press any key ");
  }

  // A message centred on the bottom working row, white on red, with a beep; it stays until a
  // key or a while has passed.
  void showBottomMessage(std::string text) {
    if (text.size() > 80) text.resize(80);
    s_.viewPrint();
    paint(s_, 24, 1, kBrightWhite, kBlue, std::string(80, ' '));
    paint(s_, 24, 1 + (80 - static_cast<int>(text.size())) / 2, kBrightWhite, kRed, text);
    s_.showCursor(false);
    con_.beep();
    (void)con_.waitKey(con_.clock().monotonicMs() + kMessageMs);
  }

  MenuEnd confirmExit() {
    // Below the box: nothing refreshes and F1 to F10 do nothing while it waits.
    paint(s_, 18, 26, kBrightWhite, kBlue, std::string(27, ' '));
    paint(s_, 23, 26, kBrightWhite, kBlue, std::string(27, ' '));
    s_.color(kBrightWhite, kBrown);
    drawFrame(s_, 19, 21, 26, 52, kSingleFrame, false);
    paint(s_, 20, 27, kYellow, kBrown, " Exit                    ");
    paint(s_, 20, 33, kYellow, kBrown, "Varnoquil Lite");
    paint(s_, 20, 48, kBrightWhite + kBlink, kBrown, "Y/N");
    s_.color(kBlack, kBlue);
    s_.locate(22, 28);
    s_.print(0xDF, 26);
    paint(s_, 20, 53, kDarkGrey, kBlack, " ");
    paint(s_, 21, 53, kDarkGrey, kBlack, " ");
    for (;;) {
      con_.tone(300, 2);
      con_.tone(400, 2);
      const int key = con_.readKey();
      if (key == 'Y' || key == 'y' || key == kKeyF12) return endProgram();
      if (key == 'N' || key == 'n') return MenuEnd::Restart;
    }
  }

  MenuEnd endProgram() {
    tellFileFault("data\\&", removeExitMarker());
    s_.viewPrint();
    s_.color(kLightGrey, kBlack);
    s_.cls();
    s_.showCursor(true);
    con_.refresh();
    return MenuEnd::Exit;
  }

  MenuEnv& env_;
  Console& con_;
  Screen& s_;
  MenuConfig config_;
  int highlighted_ = 1;
  int refreshCount_ = 0;
  float freeAtStart_ = 0;
  bool f1Enabled_ = false;
  bool f5Enabled_ = false;
  std::string weekday_ = std::string(9, ' ');
  std::int64_t nextRefreshMs_ = 0;
  std::int64_t retryAtMs_ = -1;
};

}  // namespace

MenuTail parseMenuTail(std::string_view tail) {
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
  std::string upper(tail);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "/?") return MenuTail::ProductText;
  if (upper == "AUDIT") return MenuTail::SystemLog;
  return MenuTail::None;
}

int firstHighlight(int lastChoice) { return lastChoice >= 1 && lastChoice <= 6 ? lastChoice : 1; }

int storedChoice(int choice) {
  if (choice == 5) return 6;
  if (choice == 6) return 7;
  return choice;
}

MenuEnd runMenu(MenuEnv& env, bool systemLog) { return MenuRun(env).run(systemLog); }

}  // namespace box
