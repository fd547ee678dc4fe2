// The configuration program's writers: only the edited lines change, every other byte stays,
// and the terminal's own readers take the new values back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/config.h"
#include "datafiles/data_dir.h"
#include "datafiles/textlines.h"

namespace box {
namespace {

TEST(TextLines, GiveBackEveryByteAndKeepTheLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    int count;
  };
  // A CR alone ends a line just as CR LF and LF do. Ctrl-Z ends the counted lines, yet it and the
  // bytes behind it must survive the round trip.
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", 2},
      {"LF only", "a\nb\n", 2},
      {"a lone CR", "a\rb\r\n", 2},
      {"no line end at the end", "a\r\nb", 2},
      {"blank lines", "\r\n\r\n", 2},
      {"Ctrl-Z and what follows it", "a\r\n\x1A junk", 1},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    const TextLines t = TextLines::fromBytes(c.bytes);
    EXPECT_EQ(t.bytes(), c.bytes) << c.what;
    EXPECT_EQ(t.count(), c.count) << c.what;
  }
}

TEST(TextLines, SetPastTheEndTakesTheFilesLineEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string after;
  };
  const Case cases[] = {
      {"LF file", "a\nb\n", "a\nb\n\nX\n"},
      {"last line without its end", "a\r\nb", "a\r\nb\r\n\r\nX\r\n"},
      {"new file", "", "\r\n\r\n\r\nX\r\n"},
      {"before Ctrl-Z", "a\r\n\x1A", "a\r\n\r\n\r\nX\r\n\x1A"},
  };
  for (const Case& c : cases) {
    TextLines t = TextLines::fromBytes(c.bytes);
    t.set(4, "X");
    EXPECT_EQ(t.bytes(), c.after) << c.what;
  }
  TextLines t = TextLines::fromBytes("a\r\nb\nc");
  t.set(2, "B2");
  EXPECT_EQ(t.bytes(), "a\r\nB2\nc");

  // A lone CR, then a line emptied: its LF must not join the CR into one line end.
  TextLines cr = TextLines::fromBytes("a\rb\nc\n");
  cr.set(2, "");
  EXPECT_EQ(TextLines::fromBytes(cr.bytes()).count(), 3) << cr.bytes();
  EXPECT_EQ(TextLines::fromBytes(cr.bytes()).line(3), "c");
  TextLines grown = TextLines::fromBytes("a\nb\r");
  grown.set(4, "X");
  EXPECT_EQ(TextLines::fromBytes(grown.bytes()).count(), 4) << grown.bytes();
  EXPECT_EQ(TextLines::fromBytes(grown.bytes()).line(4), "X");
}

TEST(TextLines, ItemLinesReadBackAsTheItem) {
  struct Case {
    const char* value;
    const char* oldLine;
    const char* line;
  };
  // The old line decides the quoting where the value needs none. A comma or leading spaces force
  // quotes, because a bare item would be split at the comma or lose its spaces when read. An empty
  // value gives an empty line.
  const Case cases[] = {
      {"EPSON TM-T85", "CITIZEN IDP3541", "EPSON TM-T85"},
      {"EPSON TM-T85", "\"CITIZEN IDP3541\"", "\"EPSON TM-T85\""},
      {"Thanks, come again", "", "\"Thanks, come again\""},
      {"  centred", "", "\"  centred\""},
      {"", "old", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itemLine(c.value, c.oldLine), c.line) << c.value;
  // Bytes above 127 and apostrophes can be stored. A double quote cannot, as it would end a quoted
  // item early, and a tab is refused too.
  EXPECT_TRUE(storableItem("It's a \xB3 box"));
  EXPECT_FALSE(storableItem("say \"hi\""));
  EXPECT_FALSE(storableItem("tab\there"));
}

// A theatre file with odd spellings the writer must not touch: a price with trailing zeros,
// lines the terminal does not interpret, LF line ends on two lines.
std::string theatreFile() {
  std::vector<std::string> l(50);
  l[1] = "QVS site 0042, keep me";
  l[2] = "Bijou Twin";
  l[3] = "Pat Manager";
  l[4] = "12 Main St";
  l[5] = "Springfield";
  l[6] = "IL";
  l[7] = "62701";
  l[8] = "555-0100";
  l[9] = "555-0101";
  l[10] = "  17.500";
  l[11] = "6.250";
  l[12] = ".25";
  l[13] = "4.00";
  l[14] = "0";
  l[15] = "5";
  l[16] = "0";
  l[17] = "3";
  l[18] = "0";
  l[19] = "** WELCOME **";
  l[20] = "ADULT";
  l[21] = "CHILD";
  l[22] = "SENIOR";
  l[23] = "MATINEE";
  l[24] = "5";
  for (int i = 25; i <= 36; ++i) l[static_cast<std::size_t>(i)] = std::to_string(i * 3);
  l[37] = "y";
  l[38] = "N";
  l[39] = "Y";
  l[40] = "N";
  l[41] = "Y";
  l[42] = "n";
  l[43] = "owned by the report program";
  l[44] = "2";
  l[45] = "0";
  l[46] = "1.5";
  l[47] = "0";
  l[48] = "STUDENT";
  l[49] = "PASS";
  std::string out;
  for (int i = 1; i <= 49; ++i)
    out += l[static_cast<std::size_t>(i)] + (i == 30 || i == 31 ? "\n" : "\r\n");
  return out;
}

// The result carries no line ends, so comparing two of these lists says nothing about them. Tests
// that care compare the raw bytes as well.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> out;
  const TextLines t = TextLines::fromBytes(bytes);
  for (int i = 1; i <= t.count(); ++i) out.emplace_back(t.line(i));
  return out;
}

using ConfigWrite = test::DataDir;

TEST_F(ConfigWrite, APriceAndANameChangeOnlyTheirLines) {
  const std::string before = theatreFile();
  put("data/QVS.CFG", before);
  // The writer gets this copy next to the edited one and rewrites only the lines whose values
  // differ between the two.
  TheatreConfig asRead;
  ASSERT_TRUE(readTheatreConfig(asRead).isOk());
  TheatreConfig edited = asRead;
  edited.basePrice[0] = 7.25f;
  edited.categoryTax[5] = 0.5f;
  edited.categoryName[4] = "COLLEGE";
  ASSERT_TRUE(writeTheatreConfig(edited, asRead).isOk());

  TheatreConfig back;
  ASSERT_TRUE(readTheatreConfig(back).isOk());
  // The reader adds each category's tax to its base price, so changing one of the two file lines
  // changes the sum.
  EXPECT_EQ(back.categoryPrice[0], 7.5f) << "7.25 + .25";
  EXPECT_EQ(back.categoryPrice[5], 2.0f) << "1.5 + 0.5";
  EXPECT_EQ(back.categoryName[4], "COLLEGE");
  EXPECT_EQ(back.categoryPrice[1], 4.0f);

  const std::vector<std::string> was = splitLines(before);
  const std::vector<std::string> now = splitLines(get("data/QVS.CFG"));
  ASSERT_EQ(now.size(), 49u);
  for (std::size_t i = 0; i < 49; ++i) {
    const int line = static_cast<int>(i) + 1;
    if (line == 11 || line == 47 || line == 48) continue;
    EXPECT_EQ(now[i], was[i]) << "line " << line;
  }
  EXPECT_EQ(now[10], "7.25");
  // Numbers are written without a zero before the point, so 0.5 becomes ".5".
  EXPECT_EQ(now[46], ".5");
  std::string expected = before;
  expected.replace(expected.find("6.250\r\n"), 5, "7.25");
  expected.replace(expected.find("\r\n0\r\nSTUDENT"), 5, "\r\n.5\r\n");
  expected.replace(expected.find("STUDENT"), 7, "COLLEGE");
  EXPECT_EQ(get("data/QVS.CFG"), expected) << "the LF line ends of lines 30 and 31 stay";
}

TEST_F(ConfigWrite, NothingChangedWritesNothing) {
  put("data/QVS.CFG", theatreFile());
  TheatreConfig c;
  ASSERT_TRUE(readTheatreConfig(c).isOk());
  // Passing the same values twice means no line differs, so spellings such as "17.500" must not be
  // reformatted to "17.5".
  ASSERT_TRUE(writeTheatreConfig(c, c).isOk());
  EXPECT_EQ(get("data/QVS.CFG"), theatreFile());
}

TEST_F(ConfigWrite, AShortOrMissingFileGrowsToTheLineWritten) {
  TheatreConfig asRead;
  (void)readTheatreConfig(asRead);
  TheatreConfig edited = asRead;
  edited.categoryName[5] = "VIP";
  ASSERT_TRUE(writeTheatreConfig(edited, asRead).isOk());
  const std::vector<std::string> now = splitLines(get("data/QVS.CFG"));
  ASSERT_EQ(now.size(), 49u);
  EXPECT_EQ(now[48], "VIP");
  TheatreConfig back;
  ASSERT_TRUE(readTheatreConfig(back).isOk());
  EXPECT_EQ(back.categoryName[5], "VIP");
}

TEST_F(ConfigWrite, PrinterKeepsItsQuotingAndReadsBack) {
  put("data/PRINTER1.DAT", "\"CITIZEN IDP3541\"\r\n3\r\nN\r\n");
  PrinterSettings asRead;
  ASSERT_TRUE(readPrinterSettings(asRead).isOk());
  PrinterSettings edited = asRead;
  edited.name = "EPSON TM-T85";
  edited.drawerPulse = "S";
  ASSERT_TRUE(writePrinterSettings(edited, asRead).isOk());
  // The new name needs no quotes of its own; it has them because the old line did. The line feed
  // count was not edited and keeps its line.
  EXPECT_EQ(get("data/PRINTER1.DAT"), "\"EPSON TM-T85\"\r\n3\r\nS\r\n");
  PrinterSettings back;
  ASSERT_TRUE(readPrinterSettings(back).isOk());
  EXPECT_EQ(back.name, "EPSON TM-T85");
  EXPECT_EQ(back.lineFeeds, 3);
  EXPECT_EQ(back.drawerPulse, "S");
}

TEST_F(ConfigWrite, PoleItemsAreReadAlsoWhenTheDisplayIsOff) {
  put("data/POLE1.DAT", "N\r\n2\r\n\"Thank you, enjoy\"\r\nN\r\nNOW SHOWING\r\nY\r\nY\r\n");
  PoleSettings asRead;
  // The first item is N, meaning no display is fitted, yet the remaining items must be filled in
  // so that they can be edited and kept.
  ASSERT_TRUE(readPoleItems(asRead).isOk());
  EXPECT_EQ(asRead.port, 2);
  EXPECT_EQ(asRead.firstLine, "Thank you, enjoy");
  EXPECT_EQ(asRead.idleMessage, "NOW SHOWING");
  PoleSettings edited = asRead;
  edited.fitted = "Y";
  edited.greeting = "N";
  ASSERT_TRUE(writePoleSettings(edited, asRead).isOk());
  EXPECT_EQ(get("data/POLE1.DAT"),
            "Y\r\n2\r\n\"Thank you, enjoy\"\r\nN\r\nNOW SHOWING\r\nY\r\nN\r\n");
  PoleSettings back;
  // readPoleSettings is used only now that the first item is Y.
  ASSERT_TRUE(readPoleSettings(back).isOk());
  EXPECT_EQ(back.greeting, "N");
  EXPECT_EQ(back.firstLine, "Thank you, enjoy");
}

TEST_F(ConfigWrite, SecondLineIsComparedAsThe45Characters) {
  put("data/PSEC1.DAT", "\"OPEN DAILY   \"\r\n");
  // The arguments are the new text and the text as read. Both pad to the same 45 characters, so no
  // write takes place and the file keeps its shorter quoted form.
  ASSERT_TRUE(writePoleSecondLine("OPEN DAILY", "OPEN DAILY   ").isOk());
  EXPECT_EQ(get("data/PSEC1.DAT"), "\"OPEN DAILY   \"\r\n") << "the same 45 characters";
  ASSERT_TRUE(writePoleSecondLine("MATINEES, SAT AND SUN", "OPEN DAILY").isOk());
  std::string back = poleSecondLineBlank();
  ASSERT_TRUE(readPoleSecondLine(back).isOk());
  // The text has 21 characters, so 24 spaces follow. Its comma also shows that the item was stored
  // in a form that reads back whole.
  EXPECT_EQ(back, "MATINEES, SAT AND SUN" + std::string(45 - 21, ' '));
}

TEST_F(ConfigWrite, OtherTerminalsHaveTheirOwnFiles) {
  const TerminalSettingsFiles one = terminalSettingsFiles(1);
  EXPECT_EQ(one.printer, "data\\PRINTER1.DAT");
  EXPECT_EQ(one.pole, "data\\POLE1.DAT");
  EXPECT_EQ(one.poleSecondLine, "data\\PSEC1.DAT");
  const TerminalSettingsFiles three = terminalSettingsFiles(3);
  // The untouched settings act as the values read before, so the name alone counts as changed.
  PrinterSettings none, edited;
  edited.name = "CITIZEN 231 THERMAL";
  ASSERT_TRUE(writePrinterSettings(edited, none, three.printer).isOk());
  PrinterSettings back;
  (void)readPrinterSettings(back, three.printer);  // items 2 and 3 are not there
  EXPECT_EQ(back.name, "CITIZEN 231 THERMAL");
  // The path argument must decide which file is written; falling back to terminal 1 would create
  // this one.
  EXPECT_FALSE(std::filesystem::exists("data/PRINTER1.DAT"));
}

TEST_F(ConfigWrite, PasswordIsStoredPaddedTo8) {
  ASSERT_TRUE(writeStoredPassword("usher").isOk());
  ASSERT_TRUE(writeRefundPasswordOption("Y").isOk());
  ASSERT_TRUE(writeExitPasswordOption("Y").isOk());
  std::string stored, refunds, exitOption;
  ASSERT_TRUE(readStoredPassword(stored).isOk());
  ASSERT_TRUE(readRefundPasswordOption(refunds).isOk());
  ASSERT_TRUE(readExitPasswordOption(exitOption).isOk());
  // Five letters and three spaces make up the stored length of 8.
  EXPECT_EQ(stored, "usher   ");
  EXPECT_EQ(refunds, "Y");
  EXPECT_EQ(exitOption, "Y");
  EXPECT_TRUE(passwordMatches("usher", stored));
  EXPECT_TRUE(passwordMatches("USHER", stored)) << "letter case does not count";
  EXPECT_FALSE(passwordMatches("ushe", stored));
  // Only trailing spaces are ignored. A leading space belongs to the password, and a shortened one
  // does not match either.
  EXPECT_FALSE(passwordMatches(" usher", stored));
  EXPECT_TRUE(passwordMatches("usher", "usher")) << "the text is known, padded or not";
}

}  // namespace
}  // namespace box
