// Feature selection: the twelve slots with their keys; a choice is stored and the terminal
// restarts on it. In vendrp1 the bottom row also shows the change due for the usual notes.
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/mask.h"
#include "platform/dosname.h"
#include "platform/text.h"
#include "terminal/termdata.h"
#include "terminal/terminal.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

namespace {

// Runs the feature screen from drawing to choice. openFeatureSelection reads the titles, has
// drawFrame paint the background and the last sale, then switches on the key of each slot that has
// a title and is not locked out. Slots 1 to 6 stand in the left column and 7 to 12 in the right,
// on rows 8 to 18. A choice goes through the run state into the stored last feature, and the
// restarted run reads it back from there.
int slotRow(int k) { return 8 + 2 * ((k - 1) % 6); }

void drawTenderPanel(TerminalContext& ctx, float amount) {
  struct Note {
    float note;
    int col;
  };
  struct Variant {
    std::string_view label;
    int labelCol;
    std::vector<Note> notes;
  };
  static const Variant kSmall{
      "AMT TEND/CHANGE: $10=        $15=        $20=        $50=       $100=",
      3,
      {{10, 24}, {15, 36}, {20, 48}, {50, 60}, {100, 72}}};
  static const Variant kMiddle{
      "AMT TEND/CHANGE:  $20=        $25=         $40=        $50=       $100=",
      3,
      {{20, 25}, {25, 37}, {40, 50}, {50, 62}, {100, 74}}};
  static const Variant kLarge{"AMT TEND/CHANGE:  $50=        $60=        $80=        $100=",
                              8,
                              {{50, 30}, {60, 42}, {80, 54}, {100, 67}}};
  // The upper two sets begin with a note just above their bound: 19.00 still uses the $10 set,
  // 19.50 moves to the one starting at $20, and 49.50 to the one starting at $50.
  const Variant& v = amount <= 19.0f ? kSmall : amount <= 49.0f ? kMiddle : kLarge;

  Screen& s = ctx.screen();
  put(s, 23, v.labelCol, kBrightWhite, kBlue, v.label);
  for (const Note& n : v.notes) {
    float change = n.note - amount;
    // A note that does not cover the amount shows zero, not a negative figure: for 12.50 the $10
    // field gets 0.00, the $15 field 2.50 and the $20 field 7.50.
    if (change < 0.0f) change = 0.0f;
    put(s, 23, n.col, kBlack, kLightGrey, formatMask("$##.##", change));
  }
  s.color(kBrightWhite, kBlue);
}

void drawFrame(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  constexpr int G = kLightGrey, B = kBlue;
  for (int r = 3; r <= 19; ++r) putChars(s, r, 1, G, B, ' ', 80);
  for (int r : {21, 22, 23}) putChars(s, r, 1, G, B, ' ', 80);
  put(s, 5, 34, G, B, "SELECT FEATURE");
  putChars(s, 6, 1, G, B, kDoubleHLine, 80);
  putChars(s, 20, 1, G, B, kDoubleHLine, 80);
  if (st.currentFeature != 0) {
    put(s, 5, 20, G, B, "SELECT FEATURE  -  [ESC] = PREVIOUS SCREEN                 ");
    put(s, 5, 40, kBrightWhite, B, "ESC");
  }

  TerminalTotals totals;
  if (!checkLibrary(ctx, readTerminalTotals(totals))) return;
  if (totals.lastSale == 0.0f) return;
  float amount = totals.lastSale;
  put(s, 21, 31, kBrightWhite, B, "LAST SALE: ");
  // The longer label starts five columns further left and covers LAST SALE; both end at column 41,
  // before the amount at 42. The change panel then works from the subtotal.
  if (totals.multiOpen == 1) {
    put(s, 21, 26, kYellow + kBlink, B, "MULTI SUBTOTAL: ");
    amount = totals.multiSubtotal;
  }
  put(s, 21, 42, kBlack, kLightGrey, formatMask("$####.##", amount));
  s.color(kBrightWhite, B);
  if (ctx.traits.tenderPanel && upperAscii(st.theatre.tenderPanelSwitch) != "N")
    drawTenderPanel(ctx, amount);
}

}  // namespace

Continuation openFeatureSelection(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;

  allKeysOff(ctx);
  s.showCursor(false);
  st.featureScreenOpen = true;

  std::array<std::string, kFeatures> titles;
  (void)checkLibrary(ctx, readFeatureTitles(titles));
  auto hasTitle = [&](int k) {
    return !trimBlanksRight(titles[static_cast<std::size_t>(k - 1)]).empty();
  };

  drawFrame(ctx);
  for (int k = 1; k <= kFeatures; ++k) {
    if (!hasTitle(k)) continue;
    std::string label = k < 10 ? "  F" + std::to_string(k) + " " : " F" + std::to_string(k) + " ";
    put(s, slotRow(k), k <= 6 ? 12 : 42, kBlack, kLightGrey, label);
  }

  allKeysOff(ctx);
  s.showCursor(false);
  std::array<bool, kFeatures> lockedOut{};
  (void)checkLibrary(ctx, readLockouts(lockedOut));

  int selectable = 0;
  for (int k = 1; k <= kFeatures; ++k) {
    // A locked slot keeps its key off but is still listed, in dark grey.
    bool on = hasTitle(k) && !lockedOut[static_cast<std::size_t>(k - 1)];
    setKey(ctx, static_cast<KeySlot>(k), on);
    if (on) ++selectable;
  }
  if (ctx.ending) return *ctx.ending;
  if (selectable == 0) {
    put(s, 21, 21, kYellow, kBrown, "  All Movies Locked Out! Press a Key. ");
    ctx.console.readKey();
    return Continuation::end();
  }

  // Column 47 is where PREVIOUS SCREEN begins in the heading drawFrame wrote, so the current title
  // replaces those words after the ESC hint.
  if (st.currentFeature >= 1 && st.currentFeature <= kFeatures)
    put(s, 5, 47, kLightGrey, kBlue, titles[static_cast<std::size_t>(st.currentFeature - 1)]);
  for (int k = 1; k <= kFeatures; ++k) {
    if (!hasTitle(k)) continue;
    bool locked = lockedOut[static_cast<std::size_t>(k - 1)];
    put(s, slotRow(k), k <= 6 ? 19 : 49, locked ? kDarkGrey : kBrightWhite, kBlue,
        titles[static_cast<std::size_t>(k - 1)]);
  }

  (void)checkLibrary(ctx, writeLastFeatureUnlocked(st.currentFeature));
  // FeatureLoad sets this flag when the stored feature is out of range or has no title;
  // loadFeatureInto below then starts from showing 1.
  if (st.openedForNoFeature) st.currentShowing = 1;
  if (ctx.ending) return *ctx.ending;

  // The clock and the blanker keep running while the cashier chooses.
  startTimer(ctx);
  for (;;) {
    Continuation stop;
    const int key = waitKeyOrTick(ctx, stop);
    if (key == kNoKey) return stop;
    if (key == kKeyEsc) return Continuation::restart();
    if (key == kKeyRight && keyOn(ctx, KeySlot::Right)) {
      toggleReturnToFeatures(ctx);
      continue;
    }
    int k = functionKeyNumber(key);
    if (k >= 1 && keyOn(ctx, static_cast<KeySlot>(k))) {
      // loadFeatureInto takes the feature number from the state, so it is set first; the save lets
      // the restarted run find the choice.
      st.currentFeature = static_cast<std::int16_t>(k);
      (void)checkLibrary(ctx, loadFeatureInto(ctx));
      (void)checkLibrary(ctx, saveLastFeature(st.currentFeature));
      allKeysOff(ctx);
      return ctx.proceed(Continuation::restart());
    }
  }
}

}  // namespace box
