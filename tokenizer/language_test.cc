/*
 * Drives RunLanguage with small hooks and checks what they receive and in which order. The hooks
 * capture nothing, so they write to the file-level log or to static locals, which the test reads
 * once the run is over. Before each test the fixture empties the log and sets up the shared
 * descriptor afresh; the test then installs its hooks before it starts the run.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/test_language.h"

namespace {

std::vector<std::string> events;
ULSLanguage lang;

void Begin(CompileScriptData*) { events.push_back("begin"); }
void End(CompileScriptData*) { events.push_back("end"); }

// Logs each word; on «b» of the outer text it runs «p q» through the same
// descriptor.
std::string_view NestingWord(std::string_view word, WordInfo info, CompileScriptData*) {
  // Logged before the nested run, so «b» stands ahead of the inner «begin».
  events.push_back(std::string(word) + " " + FlagsOf(info));
  if (word == "b") RunLanguage(lang, "p q");
  return {};
}

class RunLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    // This also sets the hooks back to null, so none installed by one test is still there in the
    // next.
    InitLanguage(lang, kJsDelimiters);
  }
};

TEST_F(RunLanguageTest, InitLanguageCopiesTheDelimitersAndClearsHooks) {
  lang.OnBegin = Begin;
  lang.StrictSpace = true;
  InitLanguage(lang, "+-");
  EXPECT_EQ(lang.Delimiters, "+-");
  EXPECT_FALSE(lang.StrictSpace);
  EXPECT_EQ(lang.OnBegin, nullptr);
  EXPECT_EQ(lang.OnEnd, nullptr);
  EXPECT_EQ(lang.NextWord, nullptr);
}

TEST_F(RunLanguageTest, NestedRunKeepsOuterCursorAndOrder) {
  lang.OnBegin = Begin;
  lang.OnEnd = End;
  lang.NextWord = NestingWord;
  // After «b» the outer look-ahead has already taken the space at offset 3. The inner run must not
  // disturb that: «c» still gets SB and I1, while «p» opens its own text with LS.
  RunLanguage(lang, "a b c");
  const std::vector<std::string> expected = {
      "begin", "a LS", "b SB I1", "begin", "p LS", "q LE SB I1", "end", "c LE SB I1", "end"};
  EXPECT_EQ(events, expected);
}

TEST_F(RunLanguageTest, WithoutBeginAndEndTheWordsAreTheSame) {
  lang.NextWord = [](std::string_view word, WordInfo info, CompileScriptData*) {
    events.push_back(std::string(word) + " " + FlagsOf(info));
    return std::string_view();
  };
  // The text has 7 bytes and after «;» the 1-based cursor is 7, not yet past the end, so one more
  // step skips the line feed and gives an empty word. Its log entry is just the separating space
  // and the flags.
  RunLanguage(lang, "x = 1;\n");
  const std::vector<std::string> expected = {"x LS", "= SB DEL I1", "1 SB NUM AD I1", "; LE DEL",
                                             " LS LE SB AD BB"};
  EXPECT_EQ(events, expected);
}

TEST_F(RunLanguageTest, HooksGetTheRunsContextAndText) {
  static std::vector<void*> seen;
  static std::vector<const char*> texts;
  seen.clear();
  texts.clear();
  lang.OnBegin = [](CompileScriptData* run) { seen.push_back(run->Context); };
  lang.OnEnd = [](CompileScriptData* run) { seen.push_back(run->Context); };
  lang.NextWord = [](std::string_view, WordInfo, CompileScriptData* run) {
    seen.push_back(run->Context);
    // Compared by address: the hook must see the caller's own bytes, not a copy.
    texts.push_back(ScanText(*run).data());
    return std::string_view();
  };
  int one = 0, other = 0;
  const std::string a = "a", b = "b";
  RunLanguage(lang, a, &one);
  RunLanguage(lang, b, &other);
  EXPECT_EQ(seen, (std::vector<void*>{&one, &one, &one, &other, &other, &other}));
  EXPECT_EQ(texts, (std::vector<const char*>{a.data(), b.data()}));
}

TEST_F(RunLanguageTest, MissingNextWordThrowsBeforeAnything) {
  // Set only to show that the check comes before OnBegin: the log has to stay empty.
  lang.OnBegin = Begin;
  try {
    RunLanguage(lang, "a");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Function NextWord it is NULL");
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(RunLanguageTest, ThrowingInnerRunLeavesTheOuterRunsCursor) {
  lang.OnEnd = End;
  // The inner run throws on «q»: its OnEnd does not run, and the outer run,
  // which catches it, goes on from its own word.
  lang.NextWord = [](std::string_view word, WordInfo, CompileScriptData*) {
    events.push_back(std::string(word));
    if (word == "b") {
      EXPECT_THROW(RunLanguage(lang, "p q"), std::logic_error);
    }
    if (word == "q") throw std::logic_error("boom");
    return std::string_view();
  };
  RunLanguage(lang, "a b c");
  EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "p", "q", "c", "end"}));
}

TEST_F(RunLanguageTest, ZeroByteInCloserWordReachesHookWhole) {
  static std::string literal;
  lang.NextWord = [](std::string_view word, WordInfo info, CompileScriptData*) {
    // Only the first word has LineStart here; the closer returned with it makes the next word run
    // up to the second quote.
    if (info.LineStart) return std::string_view("'");
    if (literal.empty()) literal = std::string(word);
    return std::string_view();
  };
  literal.clear();
  using namespace std::string_literals;
  // The suffix keeps the zero bytes; a plain literal would be measured up to the first one.
  RunLanguage(lang, "'a\0b\0' c"s);
  EXPECT_EQ(literal, "a\0b\0"s);
}

TEST_F(RunLanguageTest, EmptyTextMakesOneStep) {
  static int lineEnds = -1;
  lang.OnBegin = Begin;
  lang.OnEnd = [](CompileScriptData* run) { lineEnds = run->LineEnds; events.push_back("end"); };
  lang.NextWord = [](std::string_view word, WordInfo info, CompileScriptData*) {
    events.push_back("«" + std::string(word) + "» " + FlagsOf(info));
    return std::string_view();
  };
  // The cursor starts at 0, which is not past a length of 0, so one step is made; it leaves the
  // cursor at 1 and the run ends.
  RunLanguage(lang, "");
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "«» LS LE", "end"}));
  EXPECT_EQ(lineEnds, 1);
}

TEST_F(RunLanguageTest, ScanTextIsTheRunsTextAtEveryDepth) {
  static std::vector<const char*> seen;
  static std::string inner;
  seen.clear();
  inner = "p";
  lang.NextWord = [](std::string_view word, WordInfo, CompileScriptData* run) {
    seen.push_back(ScanText(*run).data());
    if (word == "b") RunLanguage(lang, inner);
    return std::string_view();
  };
  const std::string text = "a b";
  RunLanguage(lang, text);
  EXPECT_EQ(seen, (std::vector<const char*>{text.data(), text.data(), inner.data()}));
}

}  // namespace
