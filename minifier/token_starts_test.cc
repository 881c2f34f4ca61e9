#include "minifier/token_starts.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The starts of `text` as a line under it: "^" at each start.
std::string StartsUnder(std::string_view text) {
  const std::vector<std::uint64_t> bits = TokenStartBits(text);
  std::string line(text.size(), ' ');
  for (std::size_t i = 0; i < text.size(); ++i)
    if (bits[i / 64] >> (i % 64) & 1) line[i] = '^';
  return line;
}

// Each check with AVX2 and SSE2, where the processor and the build have
// them, and byte by byte.
template <typename Check>
void BothWays(Check check) {
  for (const ByteReads reads : {ByteReads::Widest, ByteReads::Sse2, ByteReads::OneByOne}) {
    SCOPED_TRACE(reads == ByteReads::Widest ? "AVX2" : reads == ByteReads::Sse2 ? "SSE2" : "byte by byte");
    UseTokenStartReads(reads);
    check();
  }
  UseTokenStartReads(ByteReads::Widest);
}

// Where a debugger or a stack trace points: names, keywords, literals, and
// the "(", "[", "." and "?." of calls and member accesses; and each line's
// start. A literal's inner words and its closing quote get starts too (a
// mark there maps the byte to itself).
TEST(TokenStarts, AtEveryTokenThatIsPointedAt) {
  const struct {
    std::string text, starts;
  } cases[] = {
      {"return a.second.third", "^      ^^^     ^^    "},
      {"f(x)[0]", "^^^ ^^ "},
      {"a?.b?.(c)", "^^ ^^ ^^ "},
      {"a?.5:b", "^ ^  ^"},                    // a conditional: ".5" is a number
      {"x=1.5+.5e3", "^ ^   ^   "},         // no start within a number
      {"1..toString()", "^^^^       ^ "},
      {"f(...a,...5)", "^^^  ^ ^  ^ "},          // a spread's later dots go on its first
      {"this.#x", "^   ^^ "},                   // the name after "#" goes on it
      {"'a b'+/c d/g+`t`", "^^ ^^ ^^ ^^^ ^^^"},
      {"\\u0061b.\xC3\xA9t", "^      ^^  "},   // an escape and a character beyond ASCII start a word
      {"a\nb\r\nc\rd\xE2\x80\xA8" "e", "^ ^  ^ ^   ^"},  // after each line break
      {"x\xE2\x80\x9Cy", "^    "},              // U+201C is no line break
  };
  for (const auto& c : cases) {
    BothWays([&] { EXPECT_EQ(StartsUnder(c.text), c.starts) << c.text; });
  }
}

// Across the edges of the 64-byte blocks, the starts are those of the same
// bytes where no edge falls among them: each case is put at each offset.
TEST(TokenStarts, SameAtEveryOffset) {
  const char* const texts[] = {"a.b", "1.5", "x=.5", "a?.b", "a?.5", "...5", "y.#z", "\r\nq", "\rq",
                               "\xE2\x80\xA9q", "\xC3\xA9q"};
  for (const char* text : texts) {
    const std::string alone = StartsUnder(std::string("=") + text).substr(1);
    for (std::size_t at = 56; at < 72; ++at) {
      const std::string padded = std::string(at, '=') + text + "=";
      BothWays([&] { EXPECT_EQ(StartsUnder(padded).substr(at, alone.size()), alone) << text << " at " << at; });
    }
  }
}

// AVX2, SSE2 and the bytes one at a time find the same starts in any text.
TEST(TokenStarts, PathsAgree) {
  const char* const pieces[] = {"a", "1", ".", "?", "#", "(", "[", "'", "/", "\n", "\r", "\xE2\x80\xA8", "\xC3\xA9",
                                " ", "=", "\\"};
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int k = 0; k < 150; ++k) text += pieces[random() % std::size(pieces)];
    UseTokenStartReads(ByteReads::OneByOne);
    const std::string bytes = StartsUnder(text);
    BothWays([&] { EXPECT_EQ(StartsUnder(text), bytes) << text; });
  }
}

// Each start takes its place from the stretch that holds it: the mark at
// or before it, moved on by the start's distance; a start before the first
// mark gets none, and a mark not at a start leaves no mark of its own.
TEST(TokenStarts, MarksPointIntoTheirStretches) {
  const struct {
    std::string output;
    std::vector<MapMark> marks, expected;
  } cases[] = {
      // «return  a .second» minified to «return a.second»
      {"return a.second", {{0, 0, 0}, {7, 8, 0}, {8, 10, 0}}, {{0, 0, 0}, {7, 8, 0}, {8, 10, 0}, {9, 11, 0}}},
      // «(x)» from two sources, the mark at «)» between starts
      {"f(x);g", {{0, 4, 0}, {3, 0, 1}, {5, 9, 1}}, {{0, 4, 0}, {1, 5, 0}, {2, 6, 0}, {5, 9, 1}}},
      {"=a", {{1, 3, 0}}, {{1, 3, 0}}},
      {"a=b", {{2, 0, 0}}, {{2, 0, 0}}},
      // a line's start within the stretch of a mark that stands at no start
      {"a;\n}", {{0, 0, 0}, {1, 5, 0}}, {{0, 0, 0}, {3, 7, 0}}},
  };
  for (const auto& c : cases) {
    const std::vector<MapMark> marks = MarksAtTokenStarts(c.output, c.marks);
    ASSERT_EQ(marks.size(), c.expected.size()) << c.output;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i].out, c.expected[i].out) << c.output << " " << i;
      EXPECT_EQ(marks[i].in, c.expected[i].in) << c.output << " " << i;
      EXPECT_EQ(marks[i].source, c.expected[i].source) << c.output << " " << i;
    }
  }
}

}  // namespace
