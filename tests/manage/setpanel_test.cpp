// The configuration editor on the in-memory console: each screen writes what was changed,
// read back by the terminal's own readers, and nothing else.
#include "manage/setpanel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/memconsole.h"
#include "datafiles/config.h"
#include "datafiles/data_dir.h"
#include "manage/form.h"
#include "platform/syscalls.h"
#include "reason_text.h"

namespace box {
namespace {

// A theatre file whose lines the editor does not show hold odd spellings: a number with
// blanks and trailing zeros on line 10, text on line 43, LF line ends on lines 30 and 31.
std::string theatreFile() {
  std::vector<std::string> l(50);
  l[1] = "QVS 4.2 site 0042";
  l[2] = "Bijou Twin";
  l[10] = "  17.500";
  l[11] = "6.25";
  l[12] = "0.25";
  l[13] = "4";
  l[14] = "0";
  l[20] = "ADULT";
  l[21] = "CHILD";
  l[24] = "5";
  for (int i = 25; i <= 36; ++i) l[static_cast<std::size_t>(i)] = std::to_string(i);
  l[37] = "N";
  l[38] = "n";
  l[39] = "N";
  l[40] = "N";
  l[41] = "y";
  l[42] = "N";
  l[43] = "owned by the report program";
  std::string out;
  for (int i = 1; i <= 49; ++i)
    out += l[static_cast<std::size_t>(i)] + (i == 30 || i == 31 ? "\n" : "\r\n");
  return out;
}

// Joins the 25 rows with a newline after each, which keeps the end of one row from running into
// the start of the next in a search.
std::string screenText(const MemConsole& con) {
  std::string all;
  for (int r = 1; r <= 25; ++r) all += con.rowText(r) + "\n";
  return all;
}

// True when the text stands within a single row; a message that wraps over two rows is not found
// by its full wording.
bool shows(const MemConsole& con, std::string_view text) {
  return screenText(con).find(text) != std::string::npos;
}

// Each test starts from theatreFile() on disk. There are two ways to drive the editor: run() when
// the script leaves through the menu, or a script that stops on a screen, where the editor throws
// ScriptExhausted and the console still holds that screen for checking.
class SetPanel : public test::DataDir {
 protected:
  void SetUp() override {
    test::DataDir::SetUp();
    put("data/QVS.CFG", theatreFile());
  }
  // Runs the editor to its end; the script must leave it (Esc on its menu).
  void run(std::initializer_list<MemConsole::Step> keys) {
    // Both halves matter: too few keys end in ScriptExhausted, and keys left over mean that the
    // editor returned earlier than the script expected.
    con_.pushKeys(keys);
    runSetPanel(con_, setup_);
    EXPECT_EQ(con_.pendingSteps(), 0u);
  }
  // Shared by all run() calls of a test, so a test that needs an untouched screen or tone list
  // makes a MemConsole of its own.
  MemConsole con_;
  SetPanelSetup setup_;
};

TEST_F(SetPanel, ACategoryPriceIsReadBackByTheTerminalAsBasePlusTax) {
  // Category 1: past the name to the base price, cleared and typed anew, saved.
  con_.pushKeys({'2', kKeyEnter, kKeyCtrlY});
  con_.pushText("7.25");
  con_.pushKeys({kKeyEnter, kKeyF2});
  EXPECT_THROW(runSetPanel(con_, setup_), ScriptExhausted);
  EXPECT_TRUE(shows(con_, "Each terminal takes the change at its next restart."));
  EXPECT_TRUE(shows(con_, "$ 7.50")) << screenText(con_);

  TheatreConfig c;
  ASSERT_TRUE(readTheatreConfig(c).isOk());
  // Exact comparison works here because 7.25, 0.25 and 7.5 all have an exact binary form; an
  // amount such as 7.10 would not.
  EXPECT_EQ(c.basePrice[0], 7.25f);
  EXPECT_EQ(c.categoryTax[0], 0.25f);
  EXPECT_EQ(c.categoryPrice[0], 7.5f);
  EXPECT_EQ(c.categoryPrice[1], 4.0f);

  // Only line 11 changed; line 10's "  17.500", line 43 and the LF ends stay as they were.
  std::string expected = theatreFile();
  // The line ends in the search text make it match a whole line; + 2 steps over the leading CR LF,
  // and 4 is the length of "6.25".
  expected.replace(expected.find("\r\n6.25\r\n") + 2, 4, "7.25");
  EXPECT_EQ(get("data/QVS.CFG"), expected);
}

TEST_F(SetPanel, ARenamedCategoryAndTheStubAreSavedWithoutTouchingTheRest) {
  // The blank after each F2 puts away the saved message and brings back the menu, so '3' opens the
  // next screen. There the blank before F2 turns the stub option from N to Y.
  run({'2', kKeyCtrlY, 'M', 'A', 'T', 'I', 'N', 'E', 'E', kKeyEnter, kKeyF2, ' ', '3', ' ', kKeyF2,
       ' ', kKeyEsc});
  TheatreConfig c;
  ASSERT_TRUE(readTheatreConfig(c).isOk());
  EXPECT_EQ(c.categoryName[0], "MATINEE");
  EXPECT_TRUE(isYesAnyCase(c.stubOption));
  std::string expected = theatreFile();
  expected.replace(expected.find("ADULT"), 5, "MATINEE");
  // Line 37 from "N" to "Y"; line 41 "y" keeps its spelling, line 38 "n" too.
  expected.replace(expected.find("\r\nN\r\nn\r\n"), 5, "\r\nY\r\n");
  EXPECT_EQ(get("data/QVS.CFG"), expected);
}

// A save that fails must leave the old file whole and the typed price on the screen. The first
// half stops at the error message; the second goes on from it and saves.
TEST_F(SetPanel, AFullDiskKeepsTheOldFileAndTheChangesOnTheScreen) {
  const auto typePrice = [](MemConsole& con) {
    con.pushKeys({'2', kKeyEnter, kKeyCtrlY});
    con.pushText("7.25");
    con.pushKeys({kKeyEnter, kKeyF2});
  };
  {
    MemConsole con;
    typePrice(con);
    FaultInjector faults;
    // Fails the writes from the first one on, so no part of the new text can get to the disk.
    faults.failFrom(Sys::Pwrite, 1, ENOSPC);
    EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted);
    EXPECT_TRUE(shows(con, "Not saved")) << screenText(con);
    EXPECT_TRUE(shows(con, "61 disk full")) << screenText(con);
  }
  EXPECT_EQ(get("data/QVS.CFG"), theatreFile());

  // Once there is room again, F2 saves the price still on the screen.
  MemConsole con;
  typePrice(con);
  // The script goes on after the F2 that fails: a blank puts the error away, the next F2 saves
  // without the price being typed again, and the last two keys return to the menu and leave.
  con.pushKeys({' ', kKeyF2, ' ', kKeyEsc});
  {
    FaultInjector faults;
    // Only the first write fails, so the second F2 finds room.
    faults.failOnce(Sys::Pwrite, 1, ENOSPC);
    runSetPanel(con, setup_);
  }
  EXPECT_EQ(con.pendingSteps(), 0u);
  TheatreConfig c;
  ASSERT_TRUE(readTheatreConfig(c).isOk());
  EXPECT_EQ(c.categoryPrice[0], 7.5f);
}

// Every refusal has to show its reason, keep the cursor in the field and leave the file alone,
// whether the field is left with Enter or the screen is saved with F2.
TEST_F(SetPanel, ABadPriceIsRefusedWithItsReasonAndNothingIsWritten) {
  struct Case {
    const char* typed;
    std::vector<int> then;  // the key that leaves the field, or F2
    const char* reason;
  };
  // The amount is checked by itself first and then with the tax. 100 is already over 99.99, while
  // 99.90 passes alone and fails only as 99.90 + 0.25 = 100.15.
  const Case cases[] = {
      {"abc", {kKeyEnter}, "\"abc\" is not an amount"},
      {"6.255", {kKeyEnter}, "\"6.255\" is not an amount"},
      {"100", {kKeyEnter}, "At most 99.99"},
      {"-1", {kKeyEnter}, "\"-1\" is not an amount"},
      {"99.90", {kKeyEnter}, "99.90 + 0.25 = 100.15"},
      {"99.90", {kKeyF2}, "99.90 + 0.25 = 100.15"},
      {"", {kKeyF2}, "\"\" is not an amount"},
  };
  for (const Case& c : cases) {
    MemConsole con;
    con.pushKeys({'2', kKeyEnter, kKeyCtrlY});
    con.pushText(c.typed);
    for (int k : c.then) con.pushKey(k);
    EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted);
    // reasonText joins the two rows that a long reason can take, so the search does not depend on
    // where it wraps.
    EXPECT_NE(test::reasonText(con).find(c.reason), std::string::npos)
        << c.typed << ": " << test::reasonText(con);
    EXPECT_EQ(con.cursorRow(), 5) << c.typed << ": the cursor stays in category 1's price";
    EXPECT_EQ(get("data/QVS.CFG"), theatreFile()) << c.typed;
  }
}

// Limits apply to what is typed, not to what is already stored. Here the base price of 150 is over
// the limit and the category name is longer than usual, yet passing through them with Enter and
// saving category 2's price must leave both as they are.
TEST_F(SetPanel, ValuesAlreadyOutsideTheLimitsStayUntilTheirFieldIsEdited) {
  std::string file = theatreFile();
  file.replace(file.find("\r\n6.25\r\n") + 2, 4, "150");
  file.replace(file.find("ADULT"), 5, "GENERAL ADMISSION");
  put("data/QVS.CFG", file);
  // Through category 1's name, price and tax unchanged, to category 2's price.
  run({'2', kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyCtrlY, '5', kKeyEnter, kKeyF2, ' ',
       kKeyEsc});
  std::string expected = file;
  expected.replace(expected.find("\r\n4\r\n"), 5, "\r\n5\r\n");
  EXPECT_EQ(get("data/QVS.CFG"), expected);
}

TEST_F(SetPanel, LeavingWithUnsavedChangesAsksFirst) {
  // N at the question leaves without writing; Esc stays, and F2 then saves.
  run({'1', kKeyCtrlY, 'X', kKeyF10, 'n', kKeyEsc});
  EXPECT_EQ(get("data/QVS.CFG"), theatreFile());
  // The first run dropped its change, so the X is typed again. This time Esc at the question goes
  // back to the screen with the X still there for F2 to save.
  run({'1', kKeyCtrlY, 'X', kKeyF10, kKeyEsc, kKeyF2, ' ', kKeyEsc});
  TheatreConfig c;
  ASSERT_TRUE(readTheatreConfig(c).isOk());
  EXPECT_EQ(c.theatreName, "X");
}

TEST_F(SetPanel, TicketOptionsSayWhatTheyDoAndTheBlankerKeepsToWhatTheTerminalCanCount) {
  con_.pushKey('3');
  EXPECT_THROW(runSetPanel(con_, setup_), ScriptExhausted);
  for (const char* does :
       {"a stub is printed with each ticket", "the screen number is printed on tickets",
        "the feature's message is printed on tickets", "the time of sale is printed on tickets",
        "tickets show the tax in the price", "vendrp1 shows the change for each note",
        "idle minutes before the screen blanks"})
    EXPECT_TRUE(shows(con_, does)) << does;

  MemConsole con;
  // Down past the six options to the blanker minutes.
  con.pushKeys({'3', kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyCtrlY});
  // 547 is a valid whole number but more minutes than the terminal's count can reach, so it is
  // refused instead of being saved as a blanker that would not start.
  con.pushText("547");
  con.pushKey(kKeyF2);
  EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted);
  EXPECT_NE(con.rowText(kEditorReasonRow).find("never blanks"), std::string::npos)
      << con.rowText(kEditorReasonRow);
  EXPECT_EQ(get("data/QVS.CFG"), theatreFile());
}

// The warning compares the stored printer with the program named in setup_.build. It appears as
// soon as the screen opens, before a key is pressed.
TEST_F(SetPanel, PrinterAndBuildMismatchIsWarned) {
  put("data/PRINTER1.DAT", "EPSON TM-T85\r\n5\r\nY\r\n");
  setup_.build = "vendrb1";
  con_.pushKey('4');
  EXPECT_THROW(runSetPanel(con_, setup_), ScriptExhausted);
  EXPECT_TRUE(shows(con_, "Warning: vendrb1 prints on a Boca FGL ticket printer"))
      << screenText(con_);

  // Choosing the ticket printer clears the warning; it is saved as the refunds read it.
  run({'4', 'B', kKeyF2, ' ', kKeyEsc});
  PrinterSettings p;
  ASSERT_TRUE(readPrinterSettings(p).isOk());
  EXPECT_EQ(p.name, "BOCA/FGL");
  EXPECT_EQ(get("data/PRINTER1.DAT"), "BOCA/FGL\r\n5\r\nY\r\n");
}

// The printer picked with P does not suit vendr1, so F2 asks before it writes. The first script
// stops at that question to read it.
TEST_F(SetPanel, AMismatchedPrinterIsSavedOnlyWhenConfirmed) {
  put("data/PRINTER1.DAT", "EPSON TM-T85\r\n5\r\nY\r\n");
  setup_.build = "vendr1";
  MemConsole con;
  con.pushKeys({'4', 'P', kKeyF2});
  EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted);
  EXPECT_TRUE(shows(con, "Save this printer anyway?"));
  EXPECT_TRUE(shows(con, "vendr1 prints on a receipt printer"));
  // No at the question: back to the screen, nothing written; leaving discards.
  run({'4', 'P', kKeyF2, 'n', kKeyF10, 'n', kKeyEsc});
  EXPECT_EQ(get("data/PRINTER1.DAT"), "EPSON TM-T85\r\n5\r\nY\r\n");
}

TEST_F(SetPanel, PrinterLineFeedsAndDrawer) {
  put("data/PRINTER1.DAT", "\"CITIZEN IDP3541\"\r\n5\r\n\r\n");
  // Line feeds 9, drawer to serial (two steps from none).
  run({'4', kKeyTab, kKeyTab, kKeyCtrlY, '9', kKeyTab, ' ', ' ', kKeyF2, ' ', kKeyEsc});
  PrinterSettings p;
  ASSERT_TRUE(readPrinterSettings(p).isOk());
  EXPECT_EQ(p.lineFeeds, 9);
  EXPECT_EQ(p.drawerPulse, "S");
  EXPECT_EQ(get("data/PRINTER1.DAT"), "\"CITIZEN IDP3541\"\r\n9\r\nS\r\n");

  MemConsole con;
  // 0 is just below the range of 1 to 9, so Enter is refused with the reason.
  con.pushKeys({'4', kKeyTab, kKeyTab, kKeyCtrlY, '0', kKeyEnter});
  EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted);
  EXPECT_NE(con.rowText(kEditorReasonRow).find("\"0\" is not a whole number from 1 to 9"),
            std::string::npos);
}

TEST_F(SetPanel, PoleGreetingAndSecondLine) {
  put("data/POLE1.DAT", "Y\r\n1\r\nTHANK YOU\r\nN\r\nNOW SHOWING\r\nY\r\nN\r\n");
  put("data/PSEC1.DAT", "OPEN DAILY\r\n");
  // To the second-line text (field 7), a new text; then the greeting on.
  run({'5', kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyCtrlY,
       'L', 'A',     'T',     'E',     ',',     ' ',     'S',     'H',
       'O', 'W',     'S',     kKeyTab, 'y',     kKeyF2,  ' ',     kKeyEsc});
  PoleSettings p;
  ASSERT_TRUE(readPoleSettings(p).isOk());
  EXPECT_EQ(p.greeting, "Y");
  EXPECT_EQ(p.idleMessage, "NOW SHOWING");
  std::string second = poleSecondLineBlank();
  ASSERT_TRUE(readPoleSecondLine(second).isOk());
  // The reader gives the text at the full width of 45: the 11 characters typed and 34 blanks.
  EXPECT_EQ(second, "LATE, SHOWS" + std::string(45 - 11, ' '));
  EXPECT_EQ(get("data/POLE1.DAT"), "Y\r\n1\r\nTHANK YOU\r\nN\r\nNOW SHOWING\r\nY\r\nY\r\n");
}

TEST_F(SetPanel, PoleTextsAreWhatThePoleShows) {
  // The idle message of another program is 26 characters long: it stays while not edited.
  const std::string pole = "Y\r\n1\r\nTHANK YOU\r\nN\r\nNOW SHOWING IN SCREEN ONE\r\nN\r\nN\r\n";
  put("data/POLE1.DAT", pole);
  // The after-sale text's field holds the pole's 20 characters: a 21st is refused with the
  // tone; the long idle message is kept as it is.
  run({'5', kKeyTab, kKeyTab, kKeyTab, kKeyCtrlY, 'T',       'H',    'A', 'N',    'K', 'S',
       ' ', 'A',     'N',     'D',     ' ',       'C',       'O',    'M', 'E',    ' ', 'A',
       'G', 'A',     'I',     'N',     kKeyEnter, kKeyEnter, kKeyF2, ' ', kKeyEsc});
  // "THANKS AND COME AGAIN" has 21 characters, so only its last N is refused, and one tone sounds.
  EXPECT_EQ(con_.tones().size(), 1u);
  EXPECT_EQ(get("data/POLE1.DAT"),
            "Y\r\n1\r\nTHANKS AND COME AGAI\r\nN\r\nNOW SHOWING IN SCREEN ONE\r\nN\r\nN\r\n");
}

// The price column has to be cleared to its full width when a shorter price replaces a longer one.
// The sum goes from 150.25 to 3.00, and reading 16 cells would show a digit left behind.
TEST_F(SetPanel, TheSellingPriceColumnKeepsNoOldDigits) {
  std::string file = theatreFile();
  file.replace(file.find("\r\n6.25\r\n") + 2, 4, "150");  // sells at 150.25, wider than $##.##
  put("data/QVS.CFG", file);
  MemConsole con;
  con.pushKeys({'2', kKeyEnter, kKeyCtrlY, '3', kKeyEnter, kKeyCtrlY, '0', kKeyEnter});
  EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted);
  EXPECT_EQ(con.text(5, 58, 16), "$ 3.00          ") << screenText(con);
}

// File names belong in the detail row alone, so rows 2 to 21 of all six screens are searched for a
// data path.
TEST_F(SetPanel, ScreensSpeakOfSettingsAndNameTheirFilesInADetailLine) {
  for (char screen : {'1', '2', '3', '4', '5', '6'}) {
    MemConsole con;
    con.pushKey(screen);
    EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted);
    for (int row = 2; row <= 21; ++row)
      EXPECT_EQ(con.rowText(row).find("data\\"), std::string::npos)
          << "screen " << screen << " row " << row << ": " << con.rowText(row);
    EXPECT_NE(con.rowText(kEditorDetailRow).find("Stored in "), std::string::npos)
        << "screen " << screen << "\n"
        << screenText(con);
  }
}

// The password is stored padded with blanks to 8 characters, so "usher" reads back as "usher   ".
// A refused change must leave exactly that.
TEST_F(SetPanel, PasswordChangesOnlyAfterTheCurrentOneIsTyped) {
  struct Case {
    const char* what;
    const char* current;
    const char* next;
    const char* again;
    const char* stored;  // afterwards
    const char* says;
  };
  const Case cases[] = {
      {"wrong current password", "usher2", "s3cret", "s3cret", "usher   ",
       "That is not the current password."},
      {"right current, new typed twice", "usher", "s3cret", "s3cret", "s3cret  ",
       "Each terminal takes the change at its next restart."},
      {"current typed in capitals, as the terminal takes it", "USHER", "n3w", "n3w", "n3w     ",
       "Each terminal takes the change at its next restart."},
      {"the two new ones differ", "usher", "s3cret", "secret", "usher   ",
       "The two new passwords were not the same."},
      {"an empty new one", "usher", "", "", "usher   ", "A password needs at least one"},
  };
  for (const Case& c : cases) {
    // A new site for each case, so that a password changed by one case is not the current one of
    // the next.
    test::TempSite site{"box-setpanel-password"};
    ASSERT_TRUE(site.made());
    std::filesystem::create_directory("data");
    ASSERT_TRUE(writeStoredPassword("usher").isOk());
    MemConsole con;
    con.pushKeys({'6', kKeyF5});
    con.pushText(c.current);
    con.pushKey(kKeyEnter);
    // After a wrong current password the editor does not go on to ask for a new one, so the script
    // ends there.
    if (std::string_view(c.what) != "wrong current password") {
      con.pushText(c.next);
      con.pushKey(kKeyEnter);
      // An empty new password is refused at once, before it is asked for again.
      if (*c.next) {
        con.pushText(c.again);
        con.pushKey(kKeyEnter);
      }
    }
    EXPECT_THROW(runSetPanel(con, setup_), ScriptExhausted) << c.what;
    EXPECT_TRUE(shows(con, c.says)) << c.what << "\n" << screenText(con);
    // None of the typed passwords may be readable on the screen. Empty ones are skipped, since an
    // empty text is found in any string and the check would fail.
    for (const char* typed : {c.current, c.next, c.again})
      if (*typed) {
        EXPECT_FALSE(shows(con, typed)) << c.what << ": " << typed << " shown";
      }
    std::string stored;
    ASSERT_TRUE(readStoredPassword(stored).isOk());
    EXPECT_EQ(stored, c.stored) << c.what;
  }
}

// Both answers are read back through the readers for the exit and the refund option, which shows
// that each went to its own place.
TEST_F(SetPanel, PasswordOptionsAreSavedAsTheTerminalReadsThem) {
  run({'6', 'y', kKeyEnter, 'y', kKeyF2, ' ', kKeyEsc});
  std::string atExit, atRefund;
  ASSERT_TRUE(readExitPasswordOption(atExit).isOk());
  ASSERT_TRUE(readRefundPasswordOption(atRefund).isOk());
  EXPECT_EQ(atExit, "Y");
  EXPECT_EQ(atRefund, "Y");
}

TEST_F(SetPanel, EveryScreenOpensOnDamagedFilesAndLeavesThemAsTheyWere) {
  // A fixed seed gives the same damaged files on every run, so a failure can be repeated.
  std::mt19937 rng(16);
  const auto noise = [&rng](std::size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
  };
  const char* files[] = {"data/QVS.CFG",   "data/PRINTER1.DAT", "data/POLE1.DAT",
                         "data/PSEC1.DAT", "data/OPTIONS.DAT",  "data/ZLTPASS.DAT"};
  // From a file too short for its lines up to one of 1 MiB (1 << 20 bytes).
  for (std::size_t size : {std::size_t{7}, std::size_t{3000}, std::size_t{1} << 20}) {
    std::vector<std::string> before;
    for (const char* f : files) {
      put(f, noise(size));
      before.push_back(get(f));
    }
    for (int screen : {'1', '2', '3', '4', '5', '6'}) {
      MemConsole con;
      // F10 must leave without a question, as nothing was edited. If damaged values counted as
      // changes, Esc would answer the question and the script would run out.
      con.pushKeys({screen, kKeyF10, kKeyEsc});
      runSetPanel(con, setup_);
      EXPECT_EQ(con.pendingSteps(), 0u) << size << " bytes, screen " << char(screen);
    }
    for (std::size_t i = 0; i < std::size(files); ++i)
      EXPECT_EQ(get(files[i]), before[i]) << files[i] << ", " << size << " bytes";
  }
}

// Amounts are held as whole cents: ".5" is 50 and "$4.00" is 400. A third decimal is refused, not
// rounded.
TEST(SetPanelChecks, Amounts) {
  struct Case {
    const char* typed;
    long cents;  // -1: refused
  };
  const Case cases[] = {{"6.25", 625},  {"7", 700},      {".5", 50},    {"$4.00", 400},
                        {" 0.25 ", 25}, {"99.99", 9999}, {"6.255", -1}, {"1.2.3", -1},
                        {"", -1},       {".", -1},       {"-1", -1},    {"1e2", -1}};
  for (const Case& c : cases) {
    // A refused amount has no value, so -1 can stand for it in the table; no accepted amount there
    // is negative.
    const std::optional<long> got = parseCents(c.typed);
    EXPECT_EQ(got.value_or(-1), c.cents) << c.typed;
  }
  EXPECT_EQ(checkAmount("99.99"), "");
  EXPECT_NE(checkAmount("100.00"), "");
  // The limit applies to base plus tax: 9974 + 25 = 9999 cents still passes, 9975 + 25 = 10000
  // does not. An empty text means no objection.
  EXPECT_EQ(checkSellingPrice(6250 / 10, 25), "");
  EXPECT_EQ(checkSellingPrice(9974, 25), "");
  EXPECT_NE(checkSellingPrice(9975, 25), "");
}

// Blanks after the name do not count, a printer the check does not know ("my printer") passes for
// vendr1, and without a build name there is nothing to warn about.
TEST(SetPanelChecks, PrinterAgainstTheBuild) {
  struct Case {
    const char* name;
    const char* build;
    bool warned;
  };
  const Case cases[] = {
      {"BOCA/FGL", "vendrb1", false},   {"EPSON TM-T85", "vendrb1", true},
      {"PA 2002", "vendrb1", true},     {"PA 2002", "vendrp1", false},
      {"BOCA/FGL", "vendrp1", true},    {"CITIZEN 231 THERMAL", "vendr1", false},
      {"my printer", "vendr1", false},  {"BOCA/FGL", "vendr1", true},
      {"BOCA/FGL  ", "vendrb1", false}, {"EPSON TM-T85", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printerBuildWarning(c.name, c.build).empty(), !c.warned)
        << c.name << " / " << c.build;
}

}  // namespace
}  // namespace box
