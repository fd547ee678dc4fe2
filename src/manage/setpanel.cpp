#include "manage/setpanel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "console/keys.h"
#include "datafiles/config.h"
#include "datafiles/mask.h"
#include "datafiles/textlines.h"
#include "manage/form.h"

namespace box {

namespace {

constexpr std::string_view kSaveKeys = "F2 Save  F10 Leave  Enter/Tab next  Up/Down move";
constexpr std::string_view kRestartNote = "Each terminal takes the change at its next restart.";
constexpr int kLabelCol = 3;
constexpr long kMostCents = 9999;  // "$##.##"
constexpr int kNameWidth = 11;     // journal columns 58-68, the price at 69
constexpr int kMostBlankerMinutes = 546;

std::string trimmedRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

std::string amountText(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
  return buf;
}

std::string centsText(long cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld.%02ld", cents / 100, cents % 100);
  return buf;
}

void label(Screen& s, int row, std::string_view text, int col = kLabelCol) {
  putText(s, row, col, kLabelFg, kScreenBg, text);
}
void note(Screen& s, int row, std::string_view text, int col = kLabelCol) {
  putText(s, row, col, kLightCyan, kScreenBg, text.substr(0, 80 - col + 1));
}

// A text field as wide as its value needs, so that passing through it never cuts the value.
int fieldWidth(std::string_view value, int wanted, int col) {
  return std::min(std::max(wanted, static_cast<int>(value.size())), Screen::kCols - col + 1);
}

// The value as the operator left it; the original bytes when only its trailing blanks were
// out of sight.
std::string keptOr(const Form& form, int id, const std::string& original) {
  const std::string now = form.text(id);
  return now == trimmedRight(original) ? original : now;
}

// A yes/no setting: the stored spelling stays while its meaning does not change.
std::string keptYes(bool yes, const std::string& original, bool (*meansYes)(std::string_view)) {
  if (meansYes(original) == yes) return original;
  return yes ? "Y" : "N";
}
bool exactYes(std::string_view v) { return isYes(v); }
bool anyCaseYes(std::string_view v) { return isYesAnyCase(v); }
bool notN(std::string_view v) { return v != "N"; }
bool tenderOn(std::string_view v) { return !(v == "N" || v == "n"); }

FieldCheck checkLineText() {
  return [](std::string_view v) -> std::string {
    for (char c : v)
      if (static_cast<unsigned char>(c) < 0x20) return "A control character cannot be stored here";
    return {};
  };
}

// A text item of at most `most` characters; a stored longer value stays while unchanged.
FieldCheck checkItemText(std::size_t most, std::string stored = {}) {
  return [most, stored = trimmedRight(stored)](std::string_view v) -> std::string {
    if (!stored.empty() && v == stored) return {};
    if (!storableItem(v)) return "A double quote cannot be stored in this setting";
    if (v.size() > most) return "At most " + std::to_string(most) + " characters are shown";
    return {};
  };
}

// What a screen shows as its files hold it, by the names the screen gives them.
using ShownValues = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> changedValues(const ShownValues& before, const ShownValues& now) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < before.size() && i < now.size(); ++i)
    if (before[i].second != now[i].second) out.push_back(before[i].first);
  return out;
}

// The files of a screen: `what` in the owner's words ("the theatre settings"), `files` for the
// detail line.
struct ScreenFiles {
  std::string what;
  std::string files;
};

void showFiles(Screen& s, const ScreenFiles& f) { showDetail(s, "Stored in " + f.files + "."); }

// The outcome of a save, in a box; true when the files were written.
bool reportSave(Console& con, const ScreenFiles& f, Status st) {
  if (st) {
    messageBox(con, "Saved",
               {"Saved " + f.what + ".", std::string(kRestartNote), "File: " + f.files});
    return true;
  }
  messageBox(con, "Not saved",
             {"Could not save " + f.what + ": " + describe(st.code()) + ".",
              "The file is as it was; the changes are still on the screen.", "File: " + f.files});
  return false;
}

// Runs a form until it is left or saved; true when the owner chose to read the files again.
// Before `save` writes, the screen's values are read again (`readNow`): values another PC saved
// since `read` was taken are named, and the owner reloads, overwrites or goes back. `save` gets
// whether to overwrite: then what the screen shows goes over what the files hold now.
bool runScreen(Console& con, Form& form, const ShownValues& read,
               const std::function<ShownValues()>& readNow, const ScreenFiles& files,
               const std::function<bool(bool overwrite)>& save, std::span<const int> exitKeys = {},
               const std::function<void(int key)>& onKey = {}) {
  for (;;) {
    const FormResult r = form.run(exitKeys);
    if (r.end == FormEnd::Leave) return false;
    if (r.end == FormEnd::Key) {
      if (onKey) onKey(r.key);
      continue;
    }
    bool overwrite = false;
    if (const std::vector<std::string> changes = changedValues(read, readNow()); !changes.empty()) {
      const ChangedChoice c = askChangedMeanwhile(con, changes, "File: " + files.files);
      if (c == ChangedChoice::Reload) return true;
      if (c == ChangedChoice::Back) continue;
      overwrite = true;
    }
    if (save(overwrite)) {
      form.markSaved();
      return false;
    }
  }
}

}  // namespace

std::optional<long> parseCents(std::string_view typed) {
  std::string v = trimmedRight(typed);
  while (!v.empty() && v.front() == ' ') v.erase(0, 1);
  if (!v.empty() && v.front() == '$') v.erase(0, 1);
  if (v.empty()) return std::nullopt;
  long whole = 0, cents = 0;
  int intDigits = 0, decimals = 0;
  bool point = false;
  for (char c : v) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        if (++decimals > 2) return std::nullopt;
        cents = cents * 10 + (c - '0');
      } else {
        if (++intDigits > 6) return std::nullopt;
        whole = whole * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (intDigits == 0 && decimals == 0) return std::nullopt;
  if (decimals == 1) cents *= 10;
  return whole * 100 + cents;
}

std::string checkAmount(std::string_view typed) {
  const std::optional<long> c = parseCents(typed);
  if (!c)
    return "\"" + trimmedRight(typed) +
           "\" is not an amount: dollars and at most two decimals, such as 6.25";
  if (*c > kMostCents) return "At most 99.99: tickets and the journal print $##.##";
  return {};
}

std::string checkSellingPrice(long baseCents, long taxCents) {
  if (baseCents + taxCents <= kMostCents) return {};
  return centsText(baseCents) + " + " + centsText(taxCents) + " = " +
         centsText(baseCents + taxCents) +
         ": the selling price can be at most 99.99 ($##.## on tickets and the journal)";
}

std::string printerBuildWarning(std::string_view printerName, std::string_view build) {
  const std::string name = trimmedRight(printerName);
  const bool boca = name == "BOCA/FGL", pa = name == "PA 2002";
  if (build == "vendrb1" && !boca)
    return "vendrb1 prints on a Boca FGL ticket printer: its refund tickets need the name "
           "BOCA/FGL";
  if (build == "vendrp1" && !pa)
    return "vendrp1 prints on the PA 2002 ticket printer: its refund tickets need the name "
           "PA 2002";
  if (build == "vendr1" && (boca || pa))
    return "vendr1 prints on a receipt printer: with a ticket printer's name its refunds come "
           "out as FGL tickets";
  return {};
}

namespace {

// The lines of the theatre screen: label, hint and the value in the file's record.
struct TheatreLine {
  const char* label;
  const char* name;  // in the owner's words, for the question when it changed meanwhile
  std::string& (*value)(TheatreConfig&);
  const char* hint;
};
constexpr const char* kKept = "Kept for the site's records";
const TheatreLine kTheatreLines[] = {
    {"Theatre name", "the theatre name",
     [](TheatreConfig& c) -> std::string& { return c.theatreName; },
     "Printed on every ticket and stub; the pole display shows its first 20 characters"},
    {"Manager", "the manager", [](TheatreConfig& c) -> std::string& { return c.siteLines[0]; },
     kKept},
    {"Street address", "the street address",
     [](TheatreConfig& c) -> std::string& { return c.siteLines[1]; }, kKept},
    {"City", "the city", [](TheatreConfig& c) -> std::string& { return c.siteLines[2]; }, kKept},
    {"State", "the state", [](TheatreConfig& c) -> std::string& { return c.siteLines[3]; }, kKept},
    {"Postal code", "the postal code",
     [](TheatreConfig& c) -> std::string& { return c.siteLines[4]; }, kKept},
    {"Business telephone", "the business telephone",
     [](TheatreConfig& c) -> std::string& { return c.siteLines[5]; }, kKept},
    {"Showtimes telephone", "the showtimes telephone",
     [](TheatreConfig& c) -> std::string& { return c.siteLines[6]; }, kKept},
    {"Ticket header line", "the ticket header line",
     [](TheatreConfig& c) -> std::string& { return c.ticketHeader; },
     "Printed at the top of each ticket when not blank"},
};

ShownValues theatreValues(TheatreConfig c) {
  ShownValues v;
  for (const TheatreLine& l : kTheatreLines) v.emplace_back(l.name, l.value(c));
  return v;
}
// A screen's values as data\QVS.CFG holds them now.
template <class Values>
ShownValues theatreConfigNow(Values values) {
  TheatreConfig now;
  (void)readTheatreConfig(now);
  return values(now);
}

const ScreenFiles kTheatreFiles{"the theatre settings", "data\\QVS.CFG lines 2-9 and 19"};

bool theatreScreen(Console& con) {
  TheatreConfig asRead;
  (void)readTheatreConfig(asRead);
  Screen& s = con.screen();
  drawEditorScreen(s, "Theatre", kSaveKeys);
  Form form(con);
  constexpr int col = 24;
  std::vector<int> ids;
  int row = 3;
  for (const TheatreLine& l : kTheatreLines) {
    const std::string& value = l.value(asRead);
    if (&value == &asRead.ticketHeader) ++row;
    label(s, row, l.label);
    ids.push_back(
        form.add(textField(row, col, fieldWidth(value, 40, col), value, checkLineText(), l.hint)));
    row += &value == &asRead.theatreName ? 2 : 1;
  }
  const auto poleView = [&] {
    std::string pole = form.text(ids[0]).substr(0, 20);
    pole.resize(20, ' ');
    note(s, 4, "The pole display shows 20: \"" + pole + "\"", col);
  };
  poleView();
  form.field(ids[0]).check = [&, base = checkLineText()](std::string_view v) {
    poleView();
    return base(v);
  };
  note(s, 20, "Only the settings on this screen are saved; the others stay as they are.");
  showFiles(s, kTheatreFiles);
  return runScreen(
      con, form, theatreValues(asRead), [] { return theatreConfigNow(theatreValues); },
      kTheatreFiles,
      [&](bool overwrite) {
        TheatreConfig base = asRead;
        if (overwrite) (void)readTheatreConfig(base);
        TheatreConfig edited = base;
        for (std::size_t i = 0; i < ids.size(); ++i)
          kTheatreLines[i].value(edited) = keptOr(form, ids[i], kTheatreLines[i].value(asRead));
        return reportSave(con, kTheatreFiles, writeTheatreConfig(edited, base));
      });
}

}  // namespace

void editTheatre(Console& con) {
  while (theatreScreen(con)) {
  }
}

namespace {

ShownValues categoryValues(const TheatreConfig& c) {
  ShownValues v;
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    const std::string which = "category " + std::to_string(i + 1);
    v.emplace_back("the name of " + which, c.categoryName[i]);
    v.emplace_back("the base price of " + which, amountText(c.basePrice[i]));
    v.emplace_back("the amusement tax of " + which, amountText(c.categoryTax[i]));
  }
  return v;
}

const ScreenFiles kCategoryFiles{"the ticket categories and prices",
                                 "data\\QVS.CFG lines 11-18, 20-23 and 44-49"};

bool categoriesScreen(Console& con) {
  TheatreConfig asRead;
  (void)readTheatreConfig(asRead);
  Screen& s = con.screen();
  drawEditorScreen(s, "Ticket Categories and Prices", kSaveKeys);
  Form form(con);
  putText(s, 3, 3, kLightCyan, kScreenBg,
          "Category   Name         Base price   Amusement tax   Selling price");
  std::array<int, kCategoryCount> name{}, base{}, tax{};
  std::array<std::string, kCategoryCount> baseText, taxText;
  const auto sellingView = [&](std::size_t i) {
    const int row = 5 + static_cast<int>(i) * 2;
    const std::optional<long> b = parseCents(form.text(base[i]));
    const std::optional<long> t = parseCents(form.text(tax[i]));
    std::string shown;
    if (b && t) shown = formatMask("$##.##", static_cast<float>(*b + *t) / 100.0f);
    // A sum too wide for the mask prints longer ("%$150.24"): nothing of it may stay behind.
    shown.resize(16, ' ');
    putText(s, row, 58, kBrightWhite, kScreenBg, shown);
  };
  // A category whose two amounts are as they were read is left as it stands.
  const auto asItWas = [&](std::size_t i) {
    return form.text(base[i]) == baseText[i] && form.text(tax[i]) == taxText[i];
  };
  // A price field checks itself and then the sum with its partner.
  const auto priceCheck = [&](std::size_t i, bool isBase) {
    return [&, i, isBase](std::string_view v) -> std::string {
      if (asItWas(i)) {
        sellingView(i);
        return {};
      }
      const std::string own = checkAmount(v);
      sellingView(i);
      if (!own.empty()) return own;
      const std::optional<long> other = parseCents(form.text(isBase ? tax[i] : base[i]));
      if (!other) return {};
      const long mine = *parseCents(v);
      return isBase ? checkSellingPrice(mine, *other) : checkSellingPrice(*other, mine);
    };
  };
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    const int row = 5 + static_cast<int>(i) * 2;
    label(s, row, "   " + std::to_string(i + 1));
    name[i] = form.add(textField(
        row, 14, kNameWidth, asRead.categoryName[i],
        [was = trimmedRight(asRead.categoryName[i])](std::string_view v) -> std::string {
          if (v == was) return {};
          for (char c : v)
            if (static_cast<unsigned char>(c) < 0x20)
              return "A control character cannot be stored here";
          if (v.size() > static_cast<std::size_t>(kNameWidth))
            return "At most 11 characters: the journal keeps 11 "
                   "for a category name";
          return {};
        },
        "The name on the sale screen, the tickets and the journal"));
    baseText[i] = amountText(asRead.basePrice[i]);
    taxText[i] = amountText(asRead.categoryTax[i]);
    base[i] = form.add(textField(row, 29, 7, baseText[i], priceCheck(i, true),
                                 "Dollars and cents, 0.00 to 99.99"));
    tax[i] = form.add(textField(row, 44, 7, taxText[i], priceCheck(i, false),
                                "Included in the selling price; printed on the tax line"));
  }
  for (std::size_t i = 0; i < kCategoryCount; ++i) sellingView(i);
  note(s, 18, "The selling price is the base price plus the amusement tax, as the terminal");
  note(s, 19, "adds them; tickets and the journal print it with $##.##, so at most 99.99.");
  note(s, 20, "Only the names and prices on this screen are saved; other settings stay.");
  showFiles(s, kCategoryFiles);
  form.checkAll = [&](int& at) -> std::string {
    for (std::size_t i = 0; i < kCategoryCount; ++i) {
      if (asItWas(i)) continue;
      const std::string r =
          checkSellingPrice(*parseCents(form.text(base[i])), *parseCents(form.text(tax[i])));
      if (!r.empty()) {
        at = base[i];
        return r;
      }
    }
    return {};
  };
  return runScreen(
      con, form, categoryValues(asRead), [] { return theatreConfigNow(categoryValues); },
      kCategoryFiles,
      [&](bool overwrite) {
        TheatreConfig from = asRead;
        if (overwrite) (void)readTheatreConfig(from);
        TheatreConfig edited = from;
        for (std::size_t i = 0; i < kCategoryCount; ++i) {
          edited.categoryName[i] = keptOr(form, name[i], asRead.categoryName[i]);
          edited.basePrice[i] = form.text(base[i]) == baseText[i]
                                    ? asRead.basePrice[i]
                                    : static_cast<float>(*parseCents(form.text(base[i]))) / 100.0f;
          edited.categoryTax[i] = form.text(tax[i]) == taxText[i]
                                      ? asRead.categoryTax[i]
                                      : static_cast<float>(*parseCents(form.text(tax[i]))) / 100.0f;
        }
        return reportSave(con, kCategoryFiles, writeTheatreConfig(edited, from));
      });
}

}  // namespace

void editCategories(Console& con) {
  while (categoriesScreen(con)) {
  }
}

namespace {

struct TicketOption {
  const char* label;
  std::string TheatreConfig::*value;
  bool (*meansYes)(std::string_view);
  const char* does;
};
const TicketOption kTicketOptions[] = {
    {"Stub", &TheatreConfig::stubOption, anyCaseYes, "a stub is printed with each ticket"},
    {"Screen number", &TheatreConfig::screenNumberOption, exactYes,
     "the screen number is printed on tickets"},
    {"Advertising message", &TheatreConfig::adMessageOption, exactYes,
     "the feature's message is printed on tickets"},
    {"Time sold", &TheatreConfig::timeSoldOption, anyCaseYes,
     "the time of sale is printed on tickets"},
    {"Tax line", &TheatreConfig::taxOption, anyCaseYes, "tickets show the tax in the price"},
    {"Tender panel", &TheatreConfig::tenderPanelSwitch, tenderOn,
     "vendrp1 shows the change for each note"},
};

ShownValues optionValues(const TheatreConfig& c) {
  ShownValues v;
  for (const TicketOption& o : kTicketOptions)
    v.emplace_back(std::string("the ") + o.label + " option", o.meansYes(c.*o.value) ? "Y" : "N");
  v.emplace_back("the screen blanker minutes", std::to_string(c.blankerMinutes));
  return v;
}

const ScreenFiles kOptionFiles{"the ticket options", "data\\QVS.CFG lines 24 and 37-42"};

bool ticketOptionsScreen(Console& con) {
  TheatreConfig asRead;
  (void)readTheatreConfig(asRead);
  Screen& s = con.screen();
  drawEditorScreen(s, "Ticket Options", kSaveKeys);
  Form form(con);
  constexpr int col = 30;
  std::vector<int> ids;
  int row = 3;
  for (const TicketOption& o : kTicketOptions) {
    label(s, row, o.label);
    ids.push_back(
        form.add(yesNoField(row, col, o.meansYes(asRead.*o.value), std::string("Yes: ") + o.does)));
    note(s, row, o.does, col + 5);
    row += 2;
  }
  label(s, row, "Screen blanker minutes");
  const std::string blankerText = std::to_string(asRead.blankerMinutes);
  const int blanker = form.add(textField(
      row, col, 5, blankerText,
      [&blankerText](std::string_view v) -> std::string {
        if (v == blankerText) return {};
        std::string r = checkWholeNumber(0, kMostBlankerMinutes)(v);
        if (r.empty()) return {};
        return r + ": from 547 up it never blanks";
      },
      "Idle minutes before the terminal blanks its screen; 0 = never"));
  note(s, row, "idle minutes before the screen blanks", col + 7);
  note(s, 20, "Only the options on this screen are saved; other settings stay as they are.");
  showFiles(s, kOptionFiles);
  return runScreen(
      con, form, optionValues(asRead), [] { return theatreConfigNow(optionValues); }, kOptionFiles,
      [&](bool overwrite) {
        TheatreConfig from = asRead;
        if (overwrite) (void)readTheatreConfig(from);
        TheatreConfig edited = from;
        for (std::size_t i = 0; i < ids.size(); ++i) {
          const TicketOption& o = kTicketOptions[i];
          // The spelling read stays while the meaning is the screen's.
          edited.*o.value = keptYes(form.yes(ids[i]), asRead.*o.value, o.meansYes);
        }
        edited.blankerMinutes = form.text(blanker) == blankerText
                                    ? asRead.blankerMinutes
                                    : static_cast<std::int16_t>(std::stoi(form.text(blanker)));
        return reportSave(con, kOptionFiles, writeTheatreConfig(edited, from));
      });
}

}  // namespace

void editTicketOptions(Console& con) {
  while (ticketOptionsScreen(con)) {
  }
}

namespace {

ShownValues printerValues(const PrinterSettings& p) {
  return {{"the printer", p.name},
          {"the line feeds", std::to_string(p.lineFeeds)},
          {"the cash drawer", p.drawerPulse}};
}

bool printerScreen(Console& con, const SetPanelSetup& setup) {
  const TerminalSettingsFiles files = terminalSettingsFiles(setup.terminal);
  const ScreenFiles screenFiles{"this PC's printer and cash drawer settings", files.printer};
  PrinterSettings asRead;
  (void)readPrinterSettings(asRead, files.printer);
  Screen& s = con.screen();
  drawEditorScreen(s, "Printer and Cash Drawer", kSaveKeys);
  Form form(con);
  constexpr int col = 30;
  static const std::vector<std::string> kModels = {
      "CITIZEN 231 THERMAL",         "EPSON TM-T85", "CITIZEN IDP3541", "BOCA/FGL", "PA 2002",
      "other (no control sequences)"};
  const std::string name = trimmedRight(asRead.name);
  std::string model = kModels.back();
  for (const std::string& m : kModels)
    if (m == name) model = m;
  label(s, 3, "Printer");
  const int modelId = form.add(
      choiceField(3, col, kModels, model,
                  "Space or Left/Right chooses; receipt printers get control sequences by name"));
  label(s, 5, "Other printer's name");
  const std::string otherText = model == kModels.back() ? asRead.name : std::string();
  const int other = form.add(textField(5, col, fieldWidth(otherText, 30, col), otherText,
                                       checkItemText(80, otherText),
                                       "Used with \"other\": a printer without control sequences"));
  label(s, 7, "Line feeds after a ticket");
  const std::string feedsText = std::to_string(asRead.lineFeeds);
  const int feeds = form.add(textField(7, col, 2, feedsText, checkWholeNumber(1, 9),
                                       "Blank lines fed after each ticket and stub, 1-9"));
  static const std::vector<std::string> kDrawers = {"none", "printer-driven", "serial"};
  const std::string& pulse = asRead.drawerPulse;
  const int drawerAt = pulse.empty() || pulse == "N" ? 0 : (pulse == "S" || pulse == "s") ? 2 : 1;
  label(s, 9, "Cash drawer");
  const int drawer = form.add(choiceField(
      9, col, kDrawers, kDrawers[static_cast<std::size_t>(drawerAt)],
      "none, printer-driven (a pulse through the printer) or serial (the drawer program)"));
  const auto chosenName = [&] {
    return form.choice(modelId) == static_cast<int>(kModels.size()) - 1 ? form.text(other)
                                                                        : form.text(modelId);
  };
  const auto warningView = [&] {
    const std::string w = printerBuildWarning(chosenName(), setup.build);
    putText(s, 12, 3, kYellow, kScreenBg, std::string(78, ' '));
    putText(s, 13, 3, kYellow, kScreenBg, std::string(78, ' '));
    if (!w.empty()) {
      const std::vector<std::string> lines = wrapText("Warning: " + w, 78);
      for (std::size_t i = 0; i < lines.size() && i < 2; ++i)
        putText(s, 12 + static_cast<int>(i), 3, kYellow, kScreenBg, lines[i]);
    }
  };
  warningView();
  if (!setup.build.empty()) note(s, 15, "This PC's terminal build: " + setup.build);
  note(s, 20, "This PC's own printer; the other terminals keep theirs.");
  showFiles(s, screenFiles);
  form.field(other).check = [&, base = checkItemText(80, otherText)](std::string_view v) {
    warningView();
    return base(v);
  };
  return runScreen(
      con, form, printerValues(asRead),
      [&] {
        PrinterSettings now;
        (void)readPrinterSettings(now, files.printer);
        return printerValues(now);
      },
      screenFiles,
      [&](bool overwrite) {
        warningView();
        const std::string w = printerBuildWarning(chosenName(), setup.build);
        if (!w.empty() && !confirmBox(con, "Save this printer anyway?", {w})) return false;
        PrinterSettings from = asRead;
        if (overwrite) (void)readPrinterSettings(from, files.printer);
        PrinterSettings edited = from;
        const std::string chosen = chosenName();
        edited.name = chosen != name ? chosen : asRead.name;
        edited.lineFeeds =
            form.text(feeds) != feedsText ? std::stoi(form.text(feeds)) : asRead.lineFeeds;
        edited.drawerPulse = form.choice(drawer) == drawerAt ? asRead.drawerPulse
                             : form.choice(drawer) == 0      ? "N"
                             : form.choice(drawer) == 1      ? "Y"
                                                             : "S";
        return reportSave(con, screenFiles, writePrinterSettings(edited, from, files.printer));
      });
}

// The pole shows two lines of 20 characters.
constexpr std::size_t kPoleColumns = 20;

ShownValues poleValues(const PoleSettings& p, const std::string& second) {
  return {{"the pole fitted", isYes(p.fitted) ? "Y" : "N"},
          {"the serial port", std::to_string(p.port)},
          {"the first line after a sale", isYes(p.titleFirst) ? "title" : "text"},
          {"the after-sale text", p.firstLine},
          {"the idle message", p.idleMessage},
          {"the idle second line", isYes(p.secondLineFromFile) ? "text" : "theatre"},
          {"the greeting", notN(p.greeting) ? "Y" : "N"},
          {"the second line text", trimmedRight(second)}};
}

bool poleScreen(Console& con, const SetPanelSetup& setup) {
  const TerminalSettingsFiles files = terminalSettingsFiles(setup.terminal);
  const ScreenFiles screenFiles{"this PC's pole display settings",
                                files.pole + " and " + files.poleSecondLine};
  PoleSettings asRead;
  (void)readPoleItems(asRead, files.pole);
  std::string secondRead = poleSecondLineBlank();
  (void)readPoleSecondLine(secondRead, files.poleSecondLine);
  Screen& s = con.screen();
  drawEditorScreen(s, "Pole Display", kSaveKeys);
  Form form(con);
  constexpr int col = 30;
  label(s, 3, "Pole display fitted");
  const int fitted = form.add(
      yesNoField(3, col, isYes(asRead.fitted), "Yes: a customer pole display is on a serial port"));
  static const std::vector<std::string> kPorts = {"none", "COM1", "COM2"};
  const int portAt = asRead.port == 1 || asRead.port == 2 ? asRead.port : 0;
  label(s, 4, "Serial port");
  const int port =
      form.add(choiceField(4, col, kPorts, kPorts[static_cast<std::size_t>(portAt)],
                           "The port at 9600 baud, no parity, 8 data bits, 1 stop bit"));
  static const std::vector<std::string> kFirst = {"the text below", "the feature title"};
  label(s, 6, "After a sale, first line");
  const int titleFirst =
      form.add(choiceField(6, col, kFirst, kFirst[isYes(asRead.titleFirst) ? 1 : 0],
                           "The total follows on the second line"));
  label(s, 7, "After-sale text");
  const int firstLine = form.add(
      textField(7, col, fieldWidth(asRead.firstLine, static_cast<int>(kPoleColumns), col),
                asRead.firstLine, checkItemText(kPoleColumns, asRead.firstLine),
                "Shown after a sale unless the feature title is; the pole shows 20 characters"));
  label(s, 9, "Idle message");
  const int idle = form.add(
      textField(9, col, fieldWidth(asRead.idleMessage, static_cast<int>(kPoleColumns), col),
                asRead.idleMessage, checkItemText(kPoleColumns, asRead.idleMessage),
                "Shown while the terminal waits and at exit; the pole shows 20 characters"));
  static const std::vector<std::string> kSecond = {"the theatre name", "the text below"};
  label(s, 10, "Idle second line");
  const int fromFile =
      form.add(choiceField(10, col, kSecond, kSecond[isYes(asRead.secondLineFromFile) ? 1 : 0],
                           "The idle display's other line"));
  label(s, 11, "Second line text");
  const int second = form.add(textField(12, kLabelCol, 45, trimmedRight(secondRead),
                                        checkItemText(kPoleSecondLineWidth),
                                        "45 characters, sent after the idle message"));
  label(s, 14, "Greeting");
  const int greeting = form.add(yesNoField(
      14, col, notN(asRead.greeting), "Yes: \"Welcome to\" and the theatre name as a sale starts"));
  note(s, 16, "The pole shows 20 characters a line; the theatre name goes to it cut to 20.");
  note(s, 20, "This PC's own pole display; the other terminals keep theirs.");
  showFiles(s, screenFiles);
  return runScreen(
      con, form, poleValues(asRead, secondRead),
      [&] {
        PoleSettings now;
        (void)readPoleItems(now, files.pole);
        std::string secondNow = poleSecondLineBlank();
        (void)readPoleSecondLine(secondNow, files.poleSecondLine);
        return poleValues(now, secondNow);
      },
      screenFiles,
      [&](bool overwrite) {
        PoleSettings from = asRead;
        std::string secondFrom = secondRead;
        if (overwrite) {
          (void)readPoleItems(from, files.pole);
          (void)readPoleSecondLine(secondFrom, files.poleSecondLine);
        }
        PoleSettings edited = from;
        edited.fitted = keptYes(form.yes(fitted), asRead.fitted, exactYes);
        edited.port = form.choice(port) != portAt ? static_cast<std::int16_t>(form.choice(port))
                                                  : asRead.port;
        edited.titleFirst = keptYes(form.choice(titleFirst) == 1, asRead.titleFirst, exactYes);
        edited.firstLine = keptOr(form, firstLine, asRead.firstLine);
        edited.idleMessage = keptOr(form, idle, asRead.idleMessage);
        edited.secondLineFromFile =
            keptYes(form.choice(fromFile) == 1, asRead.secondLineFromFile, exactYes);
        edited.greeting = keptYes(form.yes(greeting), asRead.greeting, notN);
        Status st = writePoleSettings(edited, from, files.pole);
        if (st) st = writePoleSecondLine(form.text(second), secondFrom, files.poleSecondLine);
        return reportSave(con, screenFiles, st);
      });
}

ShownValues securityValues() {
  std::string exitNow, refundNow;
  (void)readExitPasswordOption(exitNow);
  (void)readRefundPasswordOption(refundNow);
  return {{"the password before exit", isYesAnyCase(exitNow) ? "Y" : "N"},
          {"the password before refunds", isYesAnyCase(refundNow) ? "Y" : "N"}};
}

bool securityScreen(Console& con, const SetPanelSetup& setup) {
  const ScreenFiles screenFiles{"the password settings",
                                "data\\options.dat record 9, DATA\\zltpass.dat records 1 and 3"};
  std::string exitRead, refundRead, stored;
  (void)readExitPasswordOption(exitRead);
  (void)readRefundPasswordOption(refundRead);
  (void)readStoredPassword(stored);
  const ShownValues read = securityValues();
  Screen& s = con.screen();
  drawEditorScreen(s, "Security", "F2 Save  F5 Change the password  F10 Leave");
  Form form(con);
  constexpr int col = 34;
  label(s, 3, "Password before exit (F8)");
  const int atExit = form.add(yesNoField(3, col, isYesAnyCase(exitRead),
                                         "Yes: the terminal asks for the password before it ends"));
  label(s, 5, "Password before refunds (F7)");
  const int atRefund = form.add(yesNoField(5, col, isYesAnyCase(refundRead),
                                           "Yes, with the exit password on: refunds need it too"));
  const auto passwordView = [&] {
    label(s, 7, "Password");
    putText(s, 7, col, kValueFg, kScreenBg,
            trimmedRight(stored).empty() ? "none set                " : "set (never shown here)  ");
  };
  passwordView();
  note(s, 9, "F5 changes the password after the current one is typed.");
  if (setup.build == "vendrb1" || setup.build == "vendrp1")
    note(s, 11, setup.build + " at this PC never asks for the password: exit and refunds go on.");
  showFiles(s, screenFiles);
  const auto changePassword = [&] {
    // The password as stored now: another PC may have changed it since the screen opened.
    (void)readStoredPassword(stored);
    passwordView();
    if (!trimmedRight(stored).empty()) {
      const std::optional<std::string> current = askHidden(con, "Current password:", 8);
      if (!current) return;
      if (!passwordMatches(*current, stored)) {
        messageBox(con, "Password not changed",
                   {"That is not the current password.", "Nothing was written."});
        return;
      }
    }
    const std::optional<std::string> next = askHidden(con, "New password:", 8);
    if (!next) return;
    if (next->empty()) {
      messageBox(con, "Password not changed",
                 {"A password needs at least one character.", "Nothing was written."});
      return;
    }
    const std::optional<std::string> again = askHidden(con, "The new password again:", 8);
    if (!again) return;
    if (*again != *next) {
      messageBox(con, "Password not changed",
                 {"The two new passwords were not the same.", "Nothing was written."});
      return;
    }
    if (reportSave(con, {"the password", "DATA\\zltpass.dat record 1"},
                   writeStoredPassword(*next))) {
      (void)readStoredPassword(stored);
      passwordView();
    }
  };
  const int keys[] = {kKeyF5};
  return runScreen(
      con, form, read, securityValues, screenFiles,
      [&](bool overwrite) {
        std::string exitFrom = exitRead, refundFrom = refundRead;
        if (overwrite) {
          (void)readExitPasswordOption(exitFrom);
          (void)readRefundPasswordOption(refundFrom);
        }
        Status st;
        const std::string exitNow = keptYes(form.yes(atExit), exitRead, anyCaseYes);
        if (exitNow != exitFrom) st = writeExitPasswordOption(exitNow);
        if (!st) return reportSave(con, screenFiles, st);
        const std::string refundNow = keptYes(form.yes(atRefund), refundRead, anyCaseYes);
        if (refundNow != refundFrom) st = writeRefundPasswordOption(refundNow);
        return reportSave(con, screenFiles, st);
      },
      keys, [&](int) { changePassword(); });
}

}  // namespace

void editPrinter(Console& con, const SetPanelSetup& setup) {
  while (printerScreen(con, setup)) {
  }
}

void editPoleDisplay(Console& con, const SetPanelSetup& setup) {
  while (poleScreen(con, setup)) {
  }
}

void editSecurity(Console& con, const SetPanelSetup& setup) {
  while (securityScreen(con, setup)) {
  }
}

void runSetPanel(Console& con, const SetPanelSetup& setup) {
  ListScreen menu;
  menu.title = "Configuration";
  menu.keys = "Enter or 1-6 chooses  Esc leaves";
  menu.rows = {"1. Theatre",        "2. Ticket Categories and Prices",
               "3. Ticket Options", "4. Printer and Cash Drawer",
               "5. Pole Display",   "6. Security"};
  menu.top = 5;
  menu.bottom = 10;
  menu.footer = {std::string(kRestartNote),
                 "This PC is terminal " + std::to_string(setup.terminal) +
                     ": the printer and pole display screens set its own.",
                 "",
                 "Its files: " + terminalSettingsFiles(setup.terminal).printer + ", " +
                     terminalSettingsFiles(setup.terminal).pole};
  const int digits[] = {'1', '2', '3', '4', '5', '6'};
  int lit = 0;
  for (;;) {
    const ListChoice c = runList(con, menu, lit, digits);
    if (c.key == kKeyEsc) return;
    lit = c.key == kKeyEnter ? c.index : c.key - '1';
    switch (lit) {
      case 0: editTheatre(con); break;
      case 1: editCategories(con); break;
      case 2: editTicketOptions(con); break;
      case 3: editPrinter(con, setup); break;
      case 4: editPoleDisplay(con, setup); break;
      default: editSecurity(con, setup); break;
    }
  }
}

}  // namespace box
