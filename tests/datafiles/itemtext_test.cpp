/*
 * Checks the text format of comma-separated items in which the site's files are kept, first on
 * bytes in memory, then on real files. An ItemReader has one position that readField, readNumber,
 * readInt16 and readLine all move, so calls can be mixed and each continues where the last one
 * stopped. Reading past the end returns ReadPastEnd and leaves the output variable alone.
 * ItemWriter produces the same format, and its output is read back as proof.
 */
#include "datafiles/itemtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_dir.h"

namespace box {
namespace {

// Collects items until the first result that is not OK. The reason is not kept, so an unexpected
// error would appear as a list that is too short.
std::vector<std::string> fields(const std::string& bytes) {
  ItemReader r = ItemReader::fromBytes(bytes);
  std::vector<std::string> out;
  std::string f;
  while (r.readField(f).isOk()) out.push_back(f);
  return out;
}

using Fields = std::vector<std::string>;

// The line end after the last item adds no empty item: "a", an empty line and "b" give three
// items, not four. In the Ctrl-Z row the comma also ends the hex escape; a hex digit there would
// be taken into it.
TEST(ItemText, FieldsOfTable) {
  const struct {
    const char* bytes;
    Fields expected;
  } cases[] = {
      // A title holding a comma must be quoted; unquoted, its tail becomes the next item.
      {"\"DUST, DAWN\",x,\"PG\"\r\n", {"DUST, DAWN", "x", "PG"}},
      {"DUST, DAWN,x,PG\r\n", {"DUST", "DAWN", "x", "PG"}},
      // Leading blanks go; trailing blanks go only outside quotes.
      {"   abc   ,\"  d  \"\r\n", {"abc", "  d  "}},
      // CR LF and a lone LF both end a line.
      {"a\r\nb\nc", {"a", "b", "c"}},
      // Ctrl-Z ends the file wherever it stands.
      {"a\r\nb\x1a,c\r\n", {"a", "b"}},
      // What stands between the closing quote and the comma is dropped.
      {"\"ab\"cd,ef\r\n", {"ab", "ef"}},
      // An empty line is one empty item; an empty file holds none.
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fields(c.bytes), c.expected) << c.bytes;
}

// Parsing stops at the first character that cannot continue the number, so 12abc gives 12, and an
// item without digits gives 0. Quotes are taken off first. Too large a value becomes the largest
// float and still counts as OK, unlike in readInt16.
TEST(ItemText, NumbersAreTheirLeadingNumericPart) {
  const struct {
    const char* item;
    float expected;
  } cases[] = {
      {"6.25", 6.25f},
      {"  -3.5E1 ", -35.0f},
      {".5", 0.5f},
      {"12abc", 12.0f},
      {"abc", 0.0f},
      {"", 0.0f},
      {"+7", 7.0f},
      {"1E+07", 1e7f},
      {"\"42\"", 42.0f},
      {"-", 0.0f},
      {"1e999", 3.4028235e38f},
  };
  for (const auto& c : cases) {
    ItemReader r = ItemReader::fromBytes(std::string(c.item) + "\r\n");
    // No row expects -1, so the rows expecting 0 prove that zero was really stored.
    float v = -1.0f;
    ASSERT_TRUE(r.readNumber(v).isOk()) << c.item;
    EXPECT_EQ(v, c.expected) << c.item;
  }
}

// Halves go to the even neighbour: 2.5 becomes 2, and 3.5 becomes 4. The range is -32768 to 32767,
// so 40000 overflows.
TEST(ItemText, SixteenBitNumbersRoundAndRefuseOverflow) {
  ItemReader r = ItemReader::fromBytes("2.5,3.5,-32768,40000,7\r\n");
  std::int16_t v = 0;
  ASSERT_TRUE(r.readInt16(v).isOk());
  EXPECT_EQ(v, 2);
  ASSERT_TRUE(r.readInt16(v).isOk());
  EXPECT_EQ(v, 4);
  ASSERT_TRUE(r.readInt16(v).isOk());
  EXPECT_EQ(v, -32768);
  EXPECT_EQ(r.readInt16(v).code(), ErrorCode::Overflow);
  EXPECT_EQ(v, -32768);  // unchanged, and the item is passed over
  ASSERT_TRUE(r.readInt16(v).isOk());
  EXPECT_EQ(v, 7);
}

TEST(ItemText, ReadingPastTheEndLeavesTheValue) {
  ItemReader r = ItemReader::fromBytes("only\r\n");
  std::string s = "kept";
  float n = 9.0f;
  std::int16_t i = 3;
  ASSERT_TRUE(r.readField(s).isOk());
  EXPECT_EQ(s, "only");
  // The successful read replaced the preset, so it is set again before the failing calls.
  s = "kept";
  EXPECT_EQ(r.readField(s).code(), ErrorCode::ReadPastEnd);
  EXPECT_EQ(r.readNumber(n).code(), ErrorCode::ReadPastEnd);
  EXPECT_EQ(r.readInt16(i).code(), ErrorCode::ReadPastEnd);
  EXPECT_EQ(r.readLine(s).code(), ErrorCode::ReadPastEnd);
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(n, 9.0f);
  EXPECT_EQ(i, 3);
}

// readLine removes the line end and nothing else. The three lines end in CR LF, a lone LF and the
// end of the data.
TEST(ItemText, LinesKeepCommasAndBlanks) {
  ItemReader r = ItemReader::fromBytes("12 CANAL ST, SUITE 4  \r\nY\nlast");
  std::string s;
  ASSERT_TRUE(r.readLine(s).isOk());
  EXPECT_EQ(s, "12 CANAL ST, SUITE 4  ");
  ASSERT_TRUE(r.readLine(s).isOk());
  EXPECT_EQ(s, "Y");
  ASSERT_TRUE(r.readLine(s).isOk());
  EXPECT_EQ(s, "last");
  EXPECT_TRUE(r.atEnd());
}

using ItemFile = test::DataDir;

TEST_F(ItemFile, OversizedLineAndItemAreCut) {
  // 40960 characters, more than kMaxItemBytes.
  const std::string huge(40 * 1024, 'x');
  put("data/BIG.TXT", huge + "\r\n\"" + huge + "\",after\r\nnext\r\n");
  // The file was stored as BIG.TXT under a forward slash, so opening has to translate the
  // backslash and ignore case.
  Result<ItemReader> r = ItemReader::open("data\\big.txt");
  ASSERT_TRUE(r.isOk());
  std::string s;
  ASSERT_TRUE(r->readLine(s).isOk());
  EXPECT_EQ(s, std::string(kMaxItemBytes, 'x'));
  ASSERT_TRUE(r->readField(s).isOk());
  EXPECT_EQ(s.size(), kMaxItemBytes);
  // The part beyond the limit is skipped, not handed out as another item, and the closing quote is
  // still found.
  ASSERT_TRUE(r->readField(s).isOk());
  EXPECT_EQ(s, "after");
  // Taking the last item of a line also uses up its line end; otherwise this would return an empty
  // line.
  ASSERT_TRUE(r->readLine(s).isOk());
  EXPECT_EQ(s, "next");
}

// Item files are not created on opening, in contrast to record files.
TEST_F(ItemFile, MissingFileIsNotFound) {
  EXPECT_EQ(ItemReader::open("data\\nothere.dat").code(), ErrorCode::FileNotFound);
}

TEST_F(ItemFile, WriterQuotesTextAndEndsLinesWithCrLf) {
  ItemWriter w;
  // Commas go between items, numbers carry no padding and no leading zero (0.5 becomes .5), and
  // line writes its text unquoted.
  w.text("DUST, DAWN").number(6.25f).number(-3).number(0.5f).endLine().line("HEADER, AS IS");
  EXPECT_EQ(w.bytes(), "\"DUST, DAWN\",6.25,-3,.5\r\nHEADER, AS IS\r\n");
  ASSERT_TRUE(w.save("data\\OUT.DAT").isOk());
  Result<ItemReader> r = ItemReader::open("data\\out.dat");
  ASSERT_TRUE(r.isOk());
  std::string s;
  float v = 0;
  ASSERT_TRUE(r->readField(s).isOk());
  EXPECT_EQ(s, "DUST, DAWN");
  ASSERT_TRUE(r->readNumber(v).isOk());
  EXPECT_EQ(v, 6.25f);
}

}  // namespace
}  // namespace box
