#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "minifier/junction.h"
#include "tests/junction_cases.h"
#include "tests/test_util.h"

namespace {

// Every answer the context gives after the text it has read, asked in one
// order (some questions mark the answers doubtful).
struct Answers {
  bool regexOnTheLine = false;
  bool regexOnTheNextLine = false;
  bool statementMayStart = false;
  bool afterStatementBrace = false;
  bool metYieldOrAwait = false;
  bool htmlComments = false;
  bool metHtmlComment = false;
  bool doubtful = false;
  std::vector<bool> outerClosers;
  std::vector<bool> open;
  bool operator==(const Answers&) const = default;
};

Answers Ask(Context& c) {
  Answers a;
  a.regexOnTheLine = c.RegexAllowed(false);
  a.regexOnTheNextLine = c.RegexAllowed(true);
  a.statementMayStart = c.StatementMayStart();
  a.afterStatementBrace = c.AfterStatementBrace();
  a.metYieldOrAwait = c.MetYieldOrAwait();
  a.metHtmlComment = c.MetHtmlComment();
  a.htmlComments = c.HtmlComments();
  a.doubtful = c.Doubtful();
  Context::Edges e = c.PieceEdges();
  a.outerClosers = std::move(e.outerClosers);
  a.open = std::move(e.open);
  return a;
}

// The answers after `pieces` read one call each, by a fresh context or one
// that starts inside a larger text.
Answers AnswersAfter(const std::vector<std::string_view>& pieces, bool module, bool inside) {
  Context c;
  if (module) c.ReadsModule();
  if (inside) c.StartsInside();
  for (std::string_view p : pieces) c.Read(p);
  return Ask(c);
}

// Every row's input and output, each a valid text.
std::vector<std::pair<std::string, bool>> Texts() {
  std::vector<std::pair<std::string, bool>> texts;
  const auto add = [&](const JunctionCase& c) {
    texts.emplace_back(std::string(c.input), c.module);
    texts.emplace_back(std::string(c.output), c.module);
  };
  for (const JunctionClass& k : JunctionClasses())
    for (const JunctionCase& c : k.cases) add(c);
  for (const JunctionCase& c : CompactCases()) add(c);
  return texts;
}

// Where the word rules may end a call's text: not within a name or a
// number («i» and «f», «1» and «.5»), nor right before or after a
// backslash («\u0061»), which they write whole.
bool MayCut(std::string_view t, std::size_t at) {
  const auto a = static_cast<unsigned char>(t[at - 1]);
  const auto b = static_cast<unsigned char>(t[at]);
  const auto word = [](unsigned char c) { return IsNameByte(c) || c == '.'; };
  std::size_t escape = at;
  while (escape > 0 && (std::isxdigit(static_cast<unsigned char>(t[escape - 1])) || t[escape - 1] == 'u' ||
                        t[escape - 1] == '{' || t[escape - 1] == '}'))
    --escape;
  if (escape > 0 && t[escape - 1] == '\\') return false;
  if ((a | 0x20) == 'e' && (b == '+' || b == '-')) return false;  // «1e+1»
  return !(word(a) && word(b)) && b != '\\' && !(a == '/' && (b == '/' || b == '*'));
}

// How a text is cut into calls of Read changes no answer: each prefix of
// each row's text, read in one call, then cut in two wherever the word
// rules may cut it, then cut at all those places, gives the same answers,
// read from the start of a text or from inside one.
TEST(Context, AnswersDoNotDependOnHowTheTextIsCut) {
  for (const auto& [text, module] : Texts()) {
    const std::string_view t = text;
    for (const bool inside : {false, true}) {
      for (std::size_t end = 1; end <= t.size(); ++end) {
        const std::string_view prefix = t.substr(0, end);
        const Answers whole = AnswersAfter({prefix}, module, inside);
        std::vector<std::string_view> pieces;
        std::size_t from = 0;
        for (std::size_t cut = 1; cut < end; ++cut) {
          if (!MayCut(prefix, cut)) continue;
          ASSERT_EQ(AnswersAfter({prefix.substr(0, cut), prefix.substr(cut)}, module, inside), whole)
              << "«" << Visible(std::string(prefix.substr(0, cut))) << "» then «"
              << Visible(std::string(prefix.substr(cut))) << "»" << (inside ? ", inside a text" : "");
          pieces.push_back(prefix.substr(from, cut - from));
          from = cut;
        }
        pieces.push_back(prefix.substr(from));
        ASSERT_EQ(AnswersAfter(pieces, module, inside), whole)
            << "«" << Visible(std::string(prefix)) << "» in " << pieces.size() << " pieces"
            << (inside ? ", inside a text" : "");
      }
    }
  }
}

}  // namespace
