#include "minifier/keywords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Keywords, EachWordFindsItsOwnEntry) {
  for (const Keyword& k : kKeywords) {
    EXPECT_EQ(FindKeyword(k.word), &k) << k.word;
    // A word one byte longer or shorter, or with another last byte, is none.
    const std::string word(k.word);
    const std::string shorter = word.substr(0, word.size() - 1);
    for (const std::string& other : {word + "s", shorter, shorter + "_"})
      EXPECT_EQ(FindKeyword(other), nullptr) << other;
  }
}

// The flags of the words whose sets lie close: those that keep the line
// break after them and those after which a line break ends the statement
// (debugger is one of the second, yield only as the context makes it one),
// and the words before a «(» whose «)» may close more than a call's or a
// group's head (get and set too, try and from not).
struct FlagRow {
  std::string_view word;
  bool regexAfter, keepsLineBreak, contextual, statementHead, infix, opensMoreThanACall;
  WordRole role;
};

const FlagRow kFlagRows[] = {
    {"return", true, true, false, false, false, true, WordRole::EndsAtBreak},
    {"continue", true, true, false, false, false, true, WordRole::EndsAtBreak},
    {"debugger", true, false, false, false, false, true, WordRole::EndsAtBreak},
    {"yield", true, true, true, false, false, true, WordRole::Yield},
    {"await", true, false, true, false, false, true, WordRole::Await},
    {"of", true, false, true, false, false, true, WordRole::Of},
    {"for", false, false, false, true, false, true, WordRole::For},
    {"while", false, false, false, true, false, true, WordRole::Head},
    {"catch", false, false, false, false, false, true, WordRole::Control},
    {"this", false, false, false, false, false, false, WordRole::Operand},
    {"in", true, false, false, false, true, true, WordRole::Keyword},
    {"instanceof", true, false, false, false, true, true, WordRole::Keyword},
    {"let", false, false, false, false, false, true, WordRole::Name},
    {"get", false, false, false, false, false, true, WordRole::Name},
    {"set", false, false, false, false, false, true, WordRole::Name},
    {"try", false, false, false, false, false, false, WordRole::BlockNext},
    {"from", false, false, false, false, false, false, WordRole::From},
    {"Return", false, false, false, false, false, false, WordRole::Name},
    {"", false, false, false, false, false, false, WordRole::Name},
};

TEST(Keywords, FlagsAndRoles) {
  for (const FlagRow& row : kFlagRows) {
    EXPECT_EQ(IsRegexKeyword(row.word), row.regexAfter) << row.word;
    EXPECT_EQ(KeepsLineBreakAfter(row.word), row.keepsLineBreak) << row.word;
    EXPECT_EQ(IsContextualKeyword(row.word), row.contextual) << row.word;
    EXPECT_EQ(IsStatementHead(row.word), row.statementHead) << row.word;
    EXPECT_EQ(IsInfixKeyword(row.word), row.infix) << row.word;
    EXPECT_EQ(OpensMoreThanACall(row.word), row.opensMoreThanACall) << row.word;
    EXPECT_EQ(RoleOf(row.word), row.role) << row.word;
  }
}

}  // namespace
