// The words that change how what follows them is read: one table, each
// word with the role it plays for the context and the flags the word rules,
// the plain runs and the windows ask, as acorn's token types carry
// `beforeExpr`.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

// Compares a word with a keyword of the same length; the length is a
// constant, so the compiler turns the comparison into a few loads.
template <std::size_t N>
inline bool Is(std::string_view w, const char (&keyword)[N]) {
  return std::memcmp(w.data(), keyword, N - 1) == 0;
}

// What a word is to the context (Context::Word).
enum class WordRole : std::uint8_t {
  Name,        // an identifier, or a contextual word that is none of the below
  Operand,     // this, super, null, true, false
  Head,        // if, while, with: a head in parentheses follows, and a statement after it
  Control,     // switch, catch: a head in parentheses follows
  For,
  Function,
  Class,
  Extends,
  Async,
  Await,
  Yield,
  Of,
  Static,
  From,        // a module's name may follow
  BlockNext,   // else, do, try, finally: a block may follow
  EndsAtBreak,  // return, throw, break, continue, debugger: a line break after them ends the statement
  Import,
  Export,
  Default,
  Keyword,     // any other reserved word; an expression may follow
};

enum KeywordFlag : std::uint8_t {
  // After the word a "/" opens a regular expression rather than dividing
  // («return /re/», «export default /re/»; after continue and debugger a
  // statement ends, and a "/" on the next line opens one: «break\n/re/»).
  kRegexAfter = 1u << 0,
  // No line break may stand between the word and what follows it: one
  // there ends the statement, so it must stay («return\nx»): return, break,
  // continue, throw, yield.
  kKeepsLineBreakAfter = 1u << 1,
  // A keyword only where the context makes it one: of, yield, await.
  kContextual = 1u << 2,
  // if, while, for, with: after the «)» of the head in parentheses that
  // follows, a "/" opens a regular expression.
  kStatementHead = 1u << 3,
  // in, instanceof: a word that goes on from the expression before it, so
  // that a line break before it ends nothing («a\ninstanceof B»).
  kInfixOperator = 1u << 4,
  // A word before a «(» after which the «)» that closes it may be followed
  // by a regular expression, or start what else than a call's or a group's
  // end («if (a) /re/», «function f(a)», «async (a) => b», «get (a) {}»):
  // every reserved word but those that name a value or take no «(» after
  // them, and the contextual words that do.
  kOpensMoreThanACall = 1u << 5,
};

struct Keyword {
  std::string_view word;
  WordRole role;
  std::uint8_t flags;
};

inline constexpr Keyword kKeywords[] = {
    {"if", WordRole::Head, kStatementHead | kOpensMoreThanACall},
    {"of", WordRole::Of, kRegexAfter | kContextual | kOpensMoreThanACall},
    {"do", WordRole::BlockNext, kRegexAfter | kOpensMoreThanACall},
    {"in", WordRole::Keyword, kRegexAfter | kInfixOperator | kOpensMoreThanACall},
    {"for", WordRole::For, kStatementHead | kOpensMoreThanACall},
    {"try", WordRole::BlockNext, 0},
    {"new", WordRole::Keyword, kRegexAfter | kOpensMoreThanACall},
    {"var", WordRole::Keyword, kOpensMoreThanACall},
    {"get", WordRole::Name, kOpensMoreThanACall},
    {"set", WordRole::Name, kOpensMoreThanACall},
    {"let", WordRole::Name, kOpensMoreThanACall},
    {"else", WordRole::BlockNext, kRegexAfter | kOpensMoreThanACall},
    {"from", WordRole::From, 0},
    {"this", WordRole::Operand, 0},
    {"null", WordRole::Operand, 0},
    {"true", WordRole::Operand, 0},
    {"with", WordRole::Head, kStatementHead | kOpensMoreThanACall},
    {"case", WordRole::Keyword, kRegexAfter | kOpensMoreThanACall},
    {"void", WordRole::Keyword, kRegexAfter | kOpensMoreThanACall},
    {"enum", WordRole::Keyword, 0},
    {"while", WordRole::Head, kStatementHead | kOpensMoreThanACall},
    {"catch", WordRole::Control, kOpensMoreThanACall},
    {"class", WordRole::Class, kOpensMoreThanACall},
    {"async", WordRole::Async, kOpensMoreThanACall},
    {"await", WordRole::Await, kRegexAfter | kContextual | kOpensMoreThanACall},
    {"yield", WordRole::Yield, kRegexAfter | kContextual | kKeepsLineBreakAfter | kOpensMoreThanACall},
    {"super", WordRole::Operand, kOpensMoreThanACall},
    {"false", WordRole::Operand, 0},
    {"throw", WordRole::EndsAtBreak, kRegexAfter | kKeepsLineBreakAfter | kOpensMoreThanACall},
    {"break", WordRole::EndsAtBreak, kRegexAfter | kKeepsLineBreakAfter | kOpensMoreThanACall},
    {"const", WordRole::Keyword, kOpensMoreThanACall},
    {"switch", WordRole::Control, kOpensMoreThanACall},
    {"return", WordRole::EndsAtBreak, kRegexAfter | kKeepsLineBreakAfter | kOpensMoreThanACall},
    {"import", WordRole::Import, kOpensMoreThanACall},
    {"export", WordRole::Export, kOpensMoreThanACall},
    {"static", WordRole::Static, kOpensMoreThanACall},
    {"typeof", WordRole::Keyword, kRegexAfter | kOpensMoreThanACall},
    {"delete", WordRole::Keyword, kRegexAfter | kOpensMoreThanACall},
    {"finally", WordRole::BlockNext, 0},
    {"extends", WordRole::Extends, kRegexAfter | kOpensMoreThanACall},
    {"default", WordRole::Default, kRegexAfter | kOpensMoreThanACall},
    {"function", WordRole::Function, kOpensMoreThanACall},
    {"continue", WordRole::EndsAtBreak, kRegexAfter | kKeepsLineBreakAfter | kOpensMoreThanACall},
    {"debugger", WordRole::EndsAtBreak, kRegexAfter | kOpensMoreThanACall},  // a statement of its own: a line break after it ends it
    {"instanceof", WordRole::Keyword, kRegexAfter | kInfixOperator | kOpensMoreThanACall},
};

// The keywords by length and first letter, so that a word is compared with
// the few that share both: up to four, by their index in kKeywords.
inline constexpr std::size_t kLongestKeyword = 10;
struct KeywordBucket {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 4> index{};
};
using KeywordBuckets = std::array<std::array<KeywordBucket, 26>, kLongestKeyword + 1>;

constexpr KeywordBuckets MakeKeywordBuckets() {
  KeywordBuckets t{};
  for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
    const std::string_view w = kKeywords[i].word;
    KeywordBucket& b = t[w.size()][static_cast<std::size_t>(w[0] - 'a')];
    b.index[b.count++] = static_cast<std::uint8_t>(i);  // a fifth would not compile
  }
  return t;
}
inline constexpr KeywordBuckets kKeywordBuckets = MakeKeywordBuckets();

// The entry of word `w`, or null when it is no keyword.
inline const Keyword* FindKeyword(std::string_view w) {
  if (w.size() < 2 || w.size() > kLongestKeyword) return nullptr;
  const unsigned first = static_cast<unsigned char>(w[0]) - 'a';
  if (first >= 26) return nullptr;
  const KeywordBucket& b = kKeywordBuckets[w.size()][first];
  for (unsigned k = 0; k < b.count; ++k) {
    const Keyword& keyword = kKeywords[b.index[k]];
    std::size_t i = 1;
    while (i < w.size() && w[i] == keyword.word[i]) ++i;
    if (i == w.size()) return &keyword;
  }
  return nullptr;
}

inline std::uint8_t KeywordFlags(std::string_view w) {
  const Keyword* k = FindKeyword(w);
  return k ? k->flags : 0;
}

inline WordRole RoleOf(std::string_view w) {
  const Keyword* k = FindKeyword(w);
  return k ? k->role : WordRole::Name;
}

inline bool IsRegexKeyword(std::string_view w) { return (KeywordFlags(w) & kRegexAfter) != 0; }
inline bool KeepsLineBreakAfter(std::string_view w) { return (KeywordFlags(w) & kKeepsLineBreakAfter) != 0; }
inline bool IsContextualKeyword(std::string_view w) { return (KeywordFlags(w) & kContextual) != 0; }
inline bool IsStatementHead(std::string_view w) { return (KeywordFlags(w) & kStatementHead) != 0; }
inline bool IsInfixKeyword(std::string_view w) { return (KeywordFlags(w) & kInfixOperator) != 0; }
inline bool OpensMoreThanACall(std::string_view w) { return (KeywordFlags(w) & kOpensMoreThanACall) != 0; }
