// The token-and-gap table: pairs and triples of sample tokens, with each
// gap between them, placed alone and at several offsets of a 64-byte window
// among plain code, go through every path of the minifier, which must all
// give the same output (OtherPathDisagrees, as the fuzz target compares
// them). Most texts are no valid JavaScript; the paths must agree all the
// same. The suite runs every pair and a fixed sample of the triples;
// TRIMWELL_TOKEN_GAPS=all runs them all (see Selection).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "minifier/paths_agree.h"
#include "tests/test_util.h"

namespace {

// One or more of each kind of token whose junctions the rules tell apart.
const std::vector<std::string_view>& SampleTokens() {
  static const std::vector<std::string_view> tokens = {
      // Names, and keywords, contextual ones too.
      "a", "x1", "$", "_", "\xC3\xA9", "\\u0061", "#p", "if", "return", "typeof", "in", "instanceof", "of",
      "yield", "await", "async", "let", "static", "get", "function", "class", "extends", "new", "this", "import",
      "export", "from", "default", "do", "else", "for", "while", "var", "case", "void", "throw", "break",
      "debugger", "super",
      // Numbers of every form.
      "0", "1", "1_000", "1.5", ".5", "1.", "1e3", "1e+3", "0x1F", "0o7", "0b1", "07", "08", "10n",
      // Strings, templates and regular expressions.
      "'s'", "\"a\\\"b\"", "`t`", "`a${b}c`", "/a b/g", "/[/]/", "/=/",
      // Every punctuator.
      "{", "}", "(", ")", "[", "]", ".", "...", ";", ",", "<", ">", "<=", ">=", "==", "!=", "===", "!==", "+",
      "-", "*", "/", "%", "**", "++", "--", "<<", ">>", ">>>", "&", "|", "^", "!", "~", "&&", "||", "??", "?",
      "?.", ":", "=", "+=", "-=", "*=", "/=", "%=", "**=", "<<=", ">>=", ">>>=", "&=", "|=", "^=", "&&=",
      "||=", "?\?=", "=>",
      // Comments, HTML-like ones too.
      "/* c */", "// c\n", "<!-- h\n", "-->",
  };
  return tokens;
}

// What stands between two tokens.
constexpr std::string_view kGaps[] = {"", " ", "\n", "/**/", "/*\n*/"};

// What follows the tokens: a "/" that a regular expression or a division
// may take, as the context reads what came before, after a closer or not.
constexpr std::string_view kProbes[] = {" / 1 /g", "} / 1 /g", ") / 1 /g"};

// Where the tokens stand: alone (kAlone), or among plain code, the first
// token at an offset of a 64-byte window. The code after them has no line
// break before a name, where the pieces would cut the text.
constexpr int kAlone = -1;
constexpr int kOffsets[] = {0, 1, 31, 58, 59, 60, 61, 62, 63};
constexpr int kPlaces = 1 + static_cast<int>(std::size(kOffsets));

int PlaceAt(std::size_t k) { return k % kPlaces == 0 ? kAlone : kOffsets[k % kPlaces - 1]; }

std::string Placed(const std::string& tokens, std::string_view probe, int place) {
  if (place == kAlone) return tokens + std::string(probe);
  std::string text =
      "v = " + std::string(static_cast<std::size_t>(place) + 1, 'x') + ";\n" + tokens + std::string(probe);
  while (text.size() < 240) text += " z = [1, 2] + f(a, b) && c;";
  return text;
}

// TRIMWELL_TOKEN_GAPS=all: every place and probe for each pair, and every
// triple; TRIMWELL_TOKEN_GAP_SHARD=i/n then runs the i-th of n parts.
struct Selection {
  bool all = false;
  std::size_t shard = 0, shards = 1;
  Selection() {
    const char* all = std::getenv("TRIMWELL_TOKEN_GAPS");
    this->all = all != nullptr && std::string_view(all) == "all";
    if (const char* s = std::getenv("TRIMWELL_TOKEN_GAP_SHARD"); s != nullptr && this->all) {
      char* slash = nullptr;
      shard = std::strtoul(s, &slash, 10);
      if (*slash == '/') shards = std::strtoul(slash + 1, nullptr, 10);
    }
  }
  bool Mine(std::size_t k) const { return shards <= 1 || k % shards == shard; }
};

struct Table {
  std::size_t texts = 0;
  std::vector<std::string> failures;

  void Check(const std::string& tokens, std::string_view probe, int place) {
    const std::string text = Placed(tokens, probe, place);
    ++texts;
    const PathOutput first = RunCounted(text);
    if (const char* path = OtherPathDisagrees(text, first)) failures.push_back("«" + Visible(text) + "»: " + path);
  }
  void Report() const {
    std::size_t shown = 0;
    for (const std::string& f : failures)
      if (++shown <= 20) ADD_FAILURE() << f;
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << texts << " texts disagree";
    std::printf("%zu texts\n", texts);
  }
};

// Every pair with every gap: alone before each probe, and at one offset of
// a window before one probe, both taking turns from pair to pair (with
// TRIMWELL_TOKEN_GAPS=all, each place before each probe).
TEST(TokenGaps, EveryPairAgreesOnEveryPath) {
  const auto& tokens = SampleTokens();
  const Selection selection;
  Table table;
  std::size_t n = 0;
  for (std::string_view a : tokens)
    for (std::string_view gap : kGaps)
      for (std::string_view b : tokens) {
        const std::size_t k = n++;
        if (!selection.Mine(k)) continue;
        const std::string pair = std::string(a) + std::string(gap) + std::string(b);
        for (std::string_view probe : kProbes) {
          if (selection.all) {
            for (int place = 0; place < kPlaces; ++place) table.Check(pair, probe, PlaceAt(place));
          } else {
            table.Check(pair, probe, kAlone);
          }
        }
        if (!selection.all) table.Check(pair, kProbes[k % std::size(kProbes)], kOffsets[k % std::size(kOffsets)]);
      }
  table.Report();
}

// Triples with every pair of gaps, each in one place before one probe,
// taking turns: a fixed sample of them (all with TRIMWELL_TOKEN_GAPS=all).
TEST(TokenGaps, TriplesAgreeOnEveryPath) {
  const auto& tokens = SampleTokens();
  const Selection selection;
  Table table;
  std::size_t n = 0;
  for (std::string_view a : tokens)
    for (std::string_view gap1 : kGaps)
      for (std::string_view b : tokens)
        for (std::string_view gap2 : kGaps)
          for (std::string_view c : tokens) {
            const std::size_t k = n++;
            // One in so many, spread over every part of the table by a
            // multiplicative hash of the index.
            if (selection.all ? !selection.Mine(k) : (k * 2654435761u) % 509 != 0) continue;
            const std::string triple =
                std::string(a) + std::string(gap1) + std::string(b) + std::string(gap2) + std::string(c);
            table.Check(triple, kProbes[(k / 3) % std::size(kProbes)], PlaceAt(k / 7));
          }
  table.Report();
}

}  // namespace
