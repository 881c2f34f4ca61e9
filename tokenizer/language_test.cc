#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/test_language.h"

namespace {

std::vector<std::string> events;
ULSLanguage lang;

void Begin(std::int32_t) { events.push_back("begin"); }
void End(std::int32_t) { events.push_back("end"); }

// Logs each word; on «b» of the outer text it runs «p q» through the same
// descriptor.
std::string_view NestingWord(std::string_view word, WordInfo info, std::int32_t) {
  events.push_back(std::string(word) + " " + FlagsOf(info));
  if (word == "b") RunLanguage(lang, "p q");
  return {};
}

class RunLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    InitLanguage(lang, "JavaScript", kJsDelimiters, ".js", 42);
  }
};

TEST_F(RunLanguageTest, InitLanguageCopiesTextsAndClearsHooks) {
  lang.OnBegin = Begin;
  InitLanguage(lang, "JS", "+-", ".js", -3);
  EXPECT_EQ(lang.Name, "JS");
  EXPECT_EQ(lang.Delimiters, "+-");
  EXPECT_EQ(lang.Extension, ".js");
  EXPECT_EQ(lang.UserData, -3);
  EXPECT_EQ(lang.OnBegin, nullptr);
  EXPECT_EQ(lang.OnEnd, nullptr);
  EXPECT_EQ(lang.NextWord, nullptr);
}

TEST_F(RunLanguageTest, NestedRunKeepsOuterCursorAndOrder) {
  lang.OnBegin = Begin;
  lang.OnEnd = End;
  lang.NextWord = NestingWord;
  RunLanguage(lang, "a b c");
  const std::vector<std::string> expected = {
      "begin", "a LS", "b SB I1", "begin", "p LS", "q LE SB I1", "end", "c LE SB I1", "end"};
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(ActiveScan == nullptr);
}

TEST_F(RunLanguageTest, WithoutBeginAndEndTheWordsAreTheSame) {
  lang.NextWord = [](std::string_view word, WordInfo info, std::int32_t) {
    events.push_back(std::string(word) + " " + FlagsOf(info));
    return std::string_view();
  };
  RunLanguage(lang, "x = 1;\n");
  const std::vector<std::string> expected = {"x LS", "= SB DEL I1", "1 SB NUM AD I1", "; LE DEL",
                                             " LS LE SB AD BB"};
  EXPECT_EQ(events, expected);
}

TEST_F(RunLanguageTest, HooksGetUserData) {
  static std::vector<int> seen;
  seen.clear();
  lang.OnBegin = [](std::int32_t u) { seen.push_back(u); };
  lang.OnEnd = [](std::int32_t u) { seen.push_back(u); };
  lang.NextWord = [](std::string_view, WordInfo, std::int32_t u) {
    seen.push_back(u);
    return std::string_view();
  };
  RunLanguage(lang, "a");
  EXPECT_EQ(seen, (std::vector<int>{42, 42, 42}));
}

TEST_F(RunLanguageTest, MissingNextWordThrowsBeforeAnything) {
  lang.OnBegin = Begin;
  try {
    RunLanguage(lang, "a");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Function NextWord it is NULL");
  }
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(ActiveScan == nullptr);
}

TEST_F(RunLanguageTest, ThrowingHookRestoresActiveScanAtEveryDepth) {
  lang.OnEnd = End;
  // The inner run throws on «q»; both runs must unwind and neither OnEnd runs.
  lang.NextWord = [](std::string_view word, WordInfo, std::int32_t) {
    events.push_back(std::string(word));
    if (word == "b") {
      CompileScriptData* outer = ActiveScan;
      try {
        RunLanguage(lang, "p q");
      } catch (...) {
        EXPECT_TRUE(ActiveScan == outer);
        throw;
      }
    }
    if (word == "q") throw std::logic_error("boom");
    return std::string_view();
  };
  EXPECT_THROW(RunLanguage(lang, "a b c"), std::logic_error);
  EXPECT_TRUE(ActiveScan == nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "p", "q"}));
  EXPECT_TRUE(ScanDone());
}

TEST_F(RunLanguageTest, ZeroByteInCloserWordReachesHookWhole) {
  static std::string literal;
  lang.NextWord = [](std::string_view word, WordInfo info, std::int32_t) {
    if (info.LineStart) return std::string_view("'");
    if (literal.empty()) literal = std::string(word);
    return std::string_view();
  };
  literal.clear();
  using namespace std::string_literals;
  RunLanguage(lang, "'a\0b\0' c"s);
  EXPECT_EQ(literal, "a\0b\0"s);
}

TEST_F(RunLanguageTest, EmptyTextMakesOneStep) {
  static int lineEnds = -1;
  lang.OnBegin = Begin;
  lang.OnEnd = [](std::int32_t) { lineEnds = ActiveScan->LineEnds; events.push_back("end"); };
  lang.NextWord = [](std::string_view word, WordInfo info, std::int32_t) {
    events.push_back("«" + std::string(word) + "» " + FlagsOf(info));
    return std::string_view();
  };
  RunLanguage(lang, "");
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "«» LS LE", "end"}));
  EXPECT_EQ(lineEnds, 1);
}

TEST_F(RunLanguageTest, ScanTextIsTheActiveRunsText) {
  static std::string_view seen;
  lang.NextWord = [](std::string_view, WordInfo, std::int32_t) {
    seen = ScanText();
    return std::string_view();
  };
  const std::string text = "abc";
  RunLanguage(lang, text);
  EXPECT_EQ(seen.data(), text.data());
  EXPECT_TRUE(ScanText().empty());
}

}  // namespace
