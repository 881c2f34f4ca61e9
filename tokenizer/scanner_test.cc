/*
 * Runs the scanner over a table of texts and compares the words and flags it cuts with those of
 * the row. RecordWord stores each word in the global recorder and answers with the closer the row
 * names for it, if any, which puts the next step into closer mode; RecordEnd keeps the run's count
 * of line ends. Two more tests cover a step past the end of the text and an indent too large for
 * its field.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/test_language.h"

namespace {

struct Word {
  std::string text;
  std::string flags;
};

struct ScanCase {
  std::string text;
  std::map<int, std::string> closers;  // 1-based word number -> closer returned with it
  std::vector<Word> words;
};

struct Recorder {
  const ScanCase* row = nullptr;
  std::vector<Word> got;
  int lineEnds = -1;
};
Recorder rec;

std::string_view RecordWord(std::string_view word, WordInfo info, CompileScriptData*) {
  rec.got.push_back({std::string(word), FlagsOf(info)});
  // The word is stored first, so the size is its own 1-based number.
  auto it = rec.row->closers.find(static_cast<int>(rec.got.size()));
  // The view points into the table's string, which outlives the run, so it is still valid when the
  // next step uses it.
  return it == rec.row->closers.end() ? std::string_view() : std::string_view(it->second);
}
void RecordEnd(CompileScriptData* run) { rec.lineEnds = run->LineEnds; }

std::string Show(const std::vector<Word>& words) {
  std::string s;
  for (const Word& w : words) s += "«" + Visible(w.text) + "» (" + w.flags + ")  ";
  return s;
}

using namespace std::string_literals;

// A sign belongs to a number only at offset 0 or right after the exponent letter, so «-5» at the
// start is one word and the later «-6» is two. In «5.;» the byte after the dot is no number byte
// and the dot is given back, while «5.» at the end of the text keeps it. In «3.14.15» the second
// dot ends the number and starts the next, «.15».
const ScanCase kCases[] = {
    {"a = 1.5e+3;\n  b", {}, {{"a", "LS"}, {"=", "SB DEL I1"}, {"1.5e+3", "SB NUM AD I1"},
                              {";", "LE DEL"}, {"b", "LS LE SB AD BB I2"}}},
    {"a = 1;\n  b", {}, {{"a", "LS"}, {"=", "SB DEL I1"}, {"1", "SB NUM AD I1"},
                         {";", "LE DEL"}, {"b", "LS LE SB AD BB I2"}}},
    {"x.y(1)", {}, {{"x", "LS"}, {".", "DEL"}, {"y", "AD"}, {"(", "DEL"}, {"1", "NUM AD"},
                    {")", "LE DEL"}}},
    {"-5 + -6", {}, {{"-5", "LS NUM"}, {"+", "SB DEL I1"}, {"-", "SB DEL AD I1"}, {"6", "LE NUM AD"}}},
    {"12abc 1e5x 0x1F 3.14.15", {}, {{"12", "LS NUM"}, {"abc", ""}, {"1e5", "SB NUM I1"}, {"x", ""},
                                     {"0", "SB NUM I1"}, {"x1F", ""}, {"3.14", "SB NUM I1"},
                                     {".15", "LE NUM"}}},
    {"1..toString()", {}, {{"1", "LS NUM"}, {".", "DEL"}, {".", "DEL AD"}, {"toString", "AD"},
                           {"(", "DEL"}, {")", "LE DEL AD"}}},
    {"2E-7 2e+ 2ex", {}, {{"2E-7", "LS NUM"}, {"2e+", "SB NUM I1"}, {"2e", "SB NUM I1"}, {"x", "LE"}}},
    {"a.E1", {}, {{"a", "LS"}, {".", "DEL"}, {"E1", "LE AD"}}},
    {"5.", {}, {{"5.", "LS LE NUM"}}},
    {"5.;", {}, {{"5", "LS NUM"}, {".", "DEL"}, {";", "LE DEL AD"}}},
    {"e5", {}, {{"e5", "LS LE"}}},
    {"a.\nb", {}, {{"a", "LS"}, {".", "LE DEL"}, {"b", "LS LE SB AD BB"}}},
    {"+x", {}, {{"+", "LS DEL"}, {"x", "LE AD"}}},
    {"-x", {}, {{"-", "LS DEL"}, {"x", "LE AD"}}},
    {"+ x", {}, {{"+", "LS"}, {"x", "LE SB I1"}}},
    {"++i", {}, {{"+", "LS"}, {"+", "DEL"}, {"i", "LE AD"}}},
    {"a \n", {}, {{"a", "LS LE"}, {"", "LS LE SB BB"}}},
    {"", {}, {{"", "LS LE"}}},
    {" \t\n ", {}, {{"", "LS LE SB BB I1"}}},
    {"a\n\t\tb  c", {}, {{"a", "LS LE"}, {"b", "LS SB BB I2"}, {"c", "LE SB I2"}}},
    {"a\r\n  b\r\n", {}, {{"a", "LS LE"}, {"b", "LS LE SB BB I2"}, {"", "LS LE SB BB"}}},
    {"a\rb", {}, {{"a", "LS LE"}, {"b", "LS LE SB BB"}}},
    {"a\0b"s, {}, {{"a", "LS"}, {"b", "LE SB I1"}}},
    {"'x y' z", {{1, "'"}}, {{"'", "LS DEL"}, {"x y", ""}, {"z", "LE SB AD I1"}}},
    {"' abc'x", {{1, "'"}}, {{"'", "LS DEL"}, {" abc", ""}, {"x", "LE SB AD"}}},
    {"''", {{1, "'"}}, {{"'", "LS DEL"}, {"", "LE"}}},
    {"a'bc", {{2, "'"}}, {{"a", "LS"}, {"'", "DEL"}, {"bc", "LE"}}},
    {"a/*c*/b", {{3, "*/"}}, {{"a", "LS"}, {"/", "DEL"}, {"*", "DEL AD"}, {"c*", ""}, {"b", "LE AD"}}},
    {"a // note\nb", {{3, "\n"}}, {{"a", "LS"}, {"/", "SB DEL I1"}, {"/", "DEL AD"}, {" note", "LE"},
                                   {"b", "LE SB AD"}}},
    {"/ c\r\nz", {{1, "\r\n"}}, {{"/", "LS DEL"}, {" c\r", "LE"}, {"z", "LE SB AD"}}},
    // Words travel with their length: the zero byte stays inside the literal.
    {"'a\0b' c"s, {{1, "'"}}, {{"'", "LS DEL"}, {"a\0b"s, ""}, {"c", "LE SB AD I1"}}},
    {"`a`", {{1, "`"}}, {{"`", "LS DEL"}, {"a", "LE"}}},
};

TEST(ScanNextWord, CutsWordsAndFlagsAsTabled) {
  ULSLanguage lang;
  InitLanguage(lang, kJsDelimiters);
  lang.NextWord = RecordWord;
  lang.OnEnd = RecordEnd;
  for (const ScanCase& row : kCases) {
    rec = Recorder{&row, {}, -1};
    RunLanguage(lang, row.text);
    int expectedLineEnds = 0;
    // A substring search is enough, as «DEL» holds no «LE». In the first row «;» and «b» have the
    // flag, which gives 2.
    for (const Word& w : row.words) expectedLineEnds += w.flags.find("LE") != std::string::npos;
    EXPECT_EQ(Show(rec.got), Show(row.words)) << "text «" << Visible(row.text) << "»";
    EXPECT_EQ(rec.lineEnds, expectedLineEnds) << "text «" << Visible(row.text) << "»";
  }
}

TEST(ScanNextWord, AfterTheEndGivesEmptyWordAndKeepsInfo) {
  ULSLanguage lang;
  InitLanguage(lang, "");
  CompileScriptData run;
  StartScan(run, lang, "abc");
  WordInfo info;
  EXPECT_EQ(ScanNextWord(run, "", info), "abc");
  EXPECT_TRUE(ScanDone(run));
  info.LineEnd = true;
  info.Indent = 7;
  // After «abc» the cursor is 4, past the length 3, so the scanner returns before it resets Info,
  // and the values set by hand remain.
  EXPECT_TRUE(ScanNextWord(run, "", info).empty());
  EXPECT_TRUE(info.LineEnd);
  EXPECT_EQ(info.Indent, 7);
}

TEST(ScanNextWord, IndentWrapsAt65536) {
  ULSLanguage lang;
  InitLanguage(lang, "");
  static int indent;
  lang.NextWord = [](std::string_view, WordInfo info, CompileScriptData*) {
    indent = info.Indent;
    return std::string_view();
  };
  // The scanner counts the indent in an unsigned and then cuts it to 16 bits: 65537 - 65536 = 1.
  RunLanguage(lang, std::string(65537, ' ') + "a");
  EXPECT_EQ(indent, 1);
}

}  // namespace
