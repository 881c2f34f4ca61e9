/*
 * Checks the byte classes over all 256 values. The first test compares each listed predicate with
 * a lambda that spells out the expected bytes by itself, without the header's table. The second
 * has StartScan build the scanner's table for the four settings of strict and Unicode white space
 * and compares its bits with the header's predicates.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tokenizer/language.h"
#include "tokenizer/lexical.h"
#include "tests/test_language.h"

namespace {

// Each class holds exactly the bytes of its row.
struct ClassRow {
  const char* name;
  bool (*has)(unsigned char);
  bool (*expected)(int);
};

const ClassRow kClassRows[] = {
    {"white", IsWhiteByte, [](int c) { return c <= 32; }},
    {"control", IsControlByte, [](int c) { return c < 32 && (c < 9 || c > 13); }},
    {"line break", IsLineBreakByte, [](int c) { return c == '\n' || c == '\r'; }},
    {"digit", IsDigitByte, [](int c) { return c >= '0' && c <= '9'; }},
    {"delimiter", IsDelimiter,
     [](int c) {
       // The bound keeps bytes from 128 up out of the cast to char, where they could turn
       // negative. The literal's closing zero is not part of the view, so byte 0 is no delimiter.
       return c < 128 && std::string_view("()-=+!~%^&*[]{}:;'\"\\|/?,.<>`").find(static_cast<char>(c)) != std::string_view::npos;
     }},
    {"name", IsNameByte,
     [](int c) { return c >= 127 || std::isalnum(c) || c == '$' || c == '_' || c == '#' || c == '@'; }},
    {"goes on a name", ContinuesName,
     [](int c) {
       const bool spaceLead = c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3 || c == 0xEF;
       // For the five lead bytes the first half is false and std::isalnum decides; in the "C"
       // locale, in which a program starts, it is false for them too.
       return (c >= 127 && !spaceLead) || std::isalnum(c) || c == '$' || c == '_' || c == '#' || c == '@';
     }},
    {"special", IsSpecialDelimiter, [](int c) { return c == '"' || c == '\'' || c == '`' || c == '/' || c == '\\'; }},
    {"ASCII name start", IsAsciiNameStart, [](int c) { return c < 128 && (std::isalpha(c) || c == '$' || c == '_'); }},
};

TEST(ByteClasses, EachClassHoldsItsBytes) {
  for (const ClassRow& row : kClassRows)
    for (int c = 0; c < 256; ++c)
      EXPECT_EQ(row.has(static_cast<unsigned char>(c)), row.expected(c)) << row.name << " at byte " << c;
}

// The scanner's table of a run, built from its language, follows the byte
// classes for JavaScript's delimiters, with and without the strict white
// space and the Unicode white space.
TEST(ByteClasses, ScannerTableFollowsThePredicates) {
  for (const bool strict : {false, true}) {
    for (const bool unicode : {false, true}) {
      ULSLanguage language;
      InitLanguage(language, kJsDelimiters);
      // Set after InitLanguage, which clears StrictSpace, and before StartScan, which fills the
      // table from the language.
      language.StrictSpace = strict;
      language.UnicodeSpace = unicode;
      CompileScriptData run;
      StartScan(run, language, "");
      for (int i = 0; i < 256; ++i) {
        const auto c = static_cast<unsigned char>(i);
        const std::uint8_t k = run.ByteClass[c];
        // In strict mode a NUL, say, moves from white space to the delimiters and so becomes a
        // word of its own; a tab stays white space.
        const bool control = strict && IsControlByte(c);
        EXPECT_EQ((k & kByteSpace) != 0, IsWhiteByte(c) && !control) << i;
        EXPECT_EQ((k & kByteBreak) != 0, IsLineBreakByte(c)) << i;
        EXPECT_EQ((k & kByteDelimiter) != 0, IsDelimiter(c) || control) << i;
        EXPECT_EQ((k & kByteNumber) != 0, IsNumberByte(c)) << i;
        EXPECT_EQ((k & kByteUnicode) != 0, unicode && IsUnicodeSpaceLead(c)) << i;
      }
    }
  }
}

}  // namespace
