// The tables that the fast paths make from the junction, walked at run time
// against the junction's functions, and the walks shown to find an entry
// that differs.
#include "minifier/junction_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint8_t kAsk = 0xFF;

TEST(JunctionTables, WindowDecisionsGiveTheJunctionsAnswers) {
  const TableDifference d = FirstWindowDecisionDifference(WindowDecisionTable());
  EXPECT_FALSE(d.found) << "entry " << d.index << ": " << d.what;
}

TEST(JunctionTables, PlainInertTailsFuseWithNothing) {
  const TableDifference d = FirstInertTailDifference(PlainInertTails());
  EXPECT_FALSE(d.found) << "byte " << d.index << ": " << d.what;
}

TEST(JunctionTables, WindowRegexAfterFollowsTheJunction) {
  const TableDifference d = FirstRegexAfterDifference(WindowRegexAfterTable());
  EXPECT_FALSE(d.found) << "byte " << d.index << ": " << d.what;
}

// Gaps that the windows take themselves, each with another separator than
// the one they write: the walk must report that very entry.
struct WindowRow {
  unsigned char tail, c0, c1;
  bool lineBreak;
  std::uint8_t wrong;
};

const WindowRow kWindowRows[] = {
    {'a', 'b', 'c', false, 0},      // «a b»
    {'a', '(', 'b', false, ' '},    // «a(b»
    {')', '{', '}', true, 0},       // «)\n{»
    {'=', 'b', 'c', false, ' '},    // «= b»
    {'+', '+', '+', false, 0},      // «a+ ++b»
    {'<', '!', '-', false, 0},      // «a< !--b»
    {'"', 'x', 'y', true, ' '},     // «"s"\nx»
    {']', '.', 'x', false, '\n'},   // «].x»
    {'1', 'a', 'b', false, 0},      // «1 a»
};

TEST(JunctionTables, AWindowEntryThatDiffersIsReported) {
  const std::vector<std::uint8_t> table = WindowDecisionTable();
  for (const WindowRow& row : kWindowRows) {
    const std::size_t index = WindowDecisionIndex(row.tail, row.c0, row.c1, row.lineBreak);
    ASSERT_LT(index, table.size());
    ASSERT_NE(table[index], kAsk) << row.tail << row.c0;
    ASSERT_NE(table[index], row.wrong) << row.tail << row.c0;
    std::vector<std::uint8_t> corrupted = table;
    corrupted[index] = row.wrong;
    const TableDifference d = FirstWindowDecisionDifference(corrupted);
    EXPECT_TRUE(d.found) << row.tail << row.c0;
    EXPECT_EQ(d.index, index) << row.tail << row.c0 << ": " << d.what;
  }
}

// Bytes after which some token needs a space (or a name byte, no delimiter
// at all), marked inert: the walk must report that byte.
TEST(JunctionTables, AnInertTailThatFusesIsReported) {
  const std::vector<std::uint8_t> inert = PlainInertTails();
  for (unsigned char tail : {'+', '-', '.', '/', '<', '!', 'a', '0', ' '}) {
    ASSERT_EQ(inert[tail], 0) << tail;
    std::vector<std::uint8_t> corrupted = inert;
    corrupted[tail] = 1;
    const TableDifference d = FirstInertTailDifference(corrupted);
    EXPECT_TRUE(d.found) << tail;
    EXPECT_EQ(d.index, tail) << tail << ": " << d.what;
  }
}

// Bytes after which a "/" may divide, or that no token ends with, marked
// as opening a regular expression: the walk must report that byte.
TEST(JunctionTables, ARegexAfterEntryThatDiffersIsReported) {
  const std::vector<std::uint8_t> table = WindowRegexAfterTable();
  for (unsigned char c : {')', ']', '}', '.', '+', '-', '"', '/', 'a', '0', ' '}) {
    ASSERT_EQ(table[c], 0) << c;
    std::vector<std::uint8_t> corrupted = table;
    corrupted[c] = 1;
    const TableDifference d = FirstRegexAfterDifference(corrupted);
    EXPECT_TRUE(d.found) << c;
    EXPECT_EQ(d.index, c) << c << ": " << d.what;
  }
}

}  // namespace
