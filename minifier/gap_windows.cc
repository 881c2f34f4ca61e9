// Plain code 64 bytes at a time.
//
// Between two tokens of ordinary code the word rules mostly need only the
// two bytes on either side of the white space: «a b» keeps a space, «a = b»
// none, «)\n{» a line break (see Separator in word_rules.cc). The loop of
// the word rules finds that out token by token, with a dozen branches that
// the text decides; here one pass of vector compares classifies 64 bytes
// into bit masks (white space, line breaks, word bytes, digits, and the
// bytes that need the token rules), the gaps are read off the masks, and
// each gap's separator is one lookup in a table of (byte before, token
// after, line break), made at compile time from the junction's answers
// (JunctionSeparator: BreakStays and TokensFuse). The
// table answers "ask" where the junction needs more than those bytes (the
// keyword before a line break, «a++\nb», «1 .x»); SettleAsked reads a few
// more bytes of the window for most of those. A "/" that divides after a
// name, an integer, «]» or the «)» of a call the window holds is found from
// the bytes before it (DividesAfter), and the gaps next to it take the
// table's division row and column. Where that does not settle it, and
// before any token the loop must read itself (the include directive among
// them), the windows stop and the loop goes on.
#include "minifier/gap_windows.h"

#include <array>
#include <cstring>
#include <string>

#include "minifier/frame.h"
#include "minifier/junction_tables.h"
#include "minifier/keywords.h"
#include "minifier/plain_text.h"
#include "minifier/simd/native.h"
#include "minifier/simd/window_masks.h"
#include "tokenizer/lexical.h"

namespace {

constexpr std::uint8_t kAsk = 0xFF;  // the loop must decide this gap itself

// The byte before a gap, as far as its separator goes.
enum TailClass : std::uint8_t {
  kTailInert,  // a delimiter that fuses with nothing: «;\n}», «, b»
  kTailJoin,   // one that a punctuator after it may join: «= b», but «= >»
  kTailWord,   // the end of a name
  kTailDigit,  // the end of a name or of a plain integer
  kTailClose,  // «]», «}»: a statement may end there
  kTailParen,  // «)»
  kTailLess,   // «<», which takes «!» into an HTML comment opener
  kTailPlus,
  kTailMinus,
  kTailQuote,  // the end of a string: as kTailClose
  kTailRegex,  // the "/" that ends a regular expression without flags
  kTailAsk,    // cannot stand before a gap the windows take
  kTailDivision,  // a "/" that divides: no byte is of this class, the windows find it (see DividesAfter)
  kTails
};

// The token after a gap, from its first byte and, for signs, the second.
enum HeadClass : std::uint8_t {
  kHeadOther,
  kHeadJoin,       // as kHeadOther, but a punctuator before may join it: «>», «?», «&»
  kHeadWord,       // a word byte: a name, a keyword or a number
  kHeadStatement,  // «{» or «~», which may begin a statement
  kHeadBang,
  kHeadPlus,
  kHeadPlusPlus,  // kHeadPlus + 1
  kHeadMinus,
  kHeadMinusMinus,  // kHeadMinus + 1
  kHeadDot,
  kHeadQuote,  // a string, taken only when it is closed
  kHeadRegex,  // a regular expression, taken only where one may stand
  kHeadOpen,   // «(», «[»: they may continue the expression before
  kHeadStar,   // «*»: as kHeadOpen, but a punctuator before may join it
  kHeadEquals,  // «=», which may begin «=>»: after a line break SettleAsked looks at the byte after
  kHeadAsk,  // a byte that the loop reads with its own rules
  kHeadDivision,  // a "/" that divides, as kTailDivision
  kHeads
};

constexpr std::array<std::uint8_t, 256> MakeTails() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (IsWhiteByte(b) || IsSpecialDelimiter(b)) t[c] = kTailAsk;
    else if (IsDigitByte(b)) t[c] = kTailDigit;
    else if (IsNameByte(b)) t[c] = kTailWord;
    else t[c] = kTailInert;
  }
  for (int c = '!'; c <= '~'; ++c)  // PunctuatorsJoin joins only punctuators
    for (int h = '!'; h <= '~'; ++h)
      if (t[c] == kTailInert && PunctuatorsJoin(static_cast<unsigned char>(c), static_cast<unsigned char>(h)))
        t[c] = kTailJoin;
  t[']'] = t['}'] = kTailClose;
  t[')'] = kTailParen;
  t['<'] = kTailLess;
  t['!'] = kTailAsk;  // «<! --x» must keep its space: the loop looks further back
  t['.'] = kTailAsk;  // «.. .x» too
  t['+'] = kTailPlus;
  t['-'] = kTailMinus;
  t['"'] = t['\''] = kTailQuote;
  t['/'] = kTailRegex;  // after a regular expression; a division's "/" takes the row of kTailDivision
  return t;
}
constexpr std::array<std::uint8_t, 256> kTail = MakeTails();

constexpr std::array<std::uint8_t, 256> MakeHeads() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (IsWhiteByte(b) || IsSpecialDelimiter(b)) t[c] = kHeadAsk;
    else if (IsNameByte(b)) t[c] = kHeadWord;
    else t[c] = kHeadOther;
  }
  t['{'] = t['~'] = kHeadStatement;
  t['('] = t['['] = kHeadOpen;
  t['*'] = kHeadStar;
  t['!'] = kHeadBang;
  t['+'] = kHeadPlus;
  t['-'] = kHeadMinus;
  t['.'] = kHeadDot;
  t['='] = kHeadEquals;
  t['"'] = t['\''] = kHeadQuote;
  t['/'] = kHeadRegex;  // a regular expression; a division takes the column of kHeadDivision
  for (int h = '!'; h <= '~'; ++h)
    for (int c = '!'; c <= '~'; ++c)
      if (t[h] == kHeadOther && PunctuatorsJoin(static_cast<unsigned char>(c), static_cast<unsigned char>(h)))
        t[h] = kHeadJoin;
  return t;
}
constexpr std::array<std::uint8_t, 256> kHead = MakeHeads();

// For each tail class and head class: might a byte of the one and a byte
// of the other be punctuators that would be read as one (PunctuatorsJoin)?
// Signs after signs are spelled out in Decide («a+ +b»).
constexpr std::array<bool, std::size_t{kTails} * kHeads> MakeJoins() {
  std::array<bool, std::size_t{kTails} * kHeads> t{};
  for (int c = '!'; c <= '~'; ++c)
    for (int h = '!'; h <= '~'; ++h)
      if (h != '+' && h != '-' && PunctuatorsJoin(static_cast<unsigned char>(c), static_cast<unsigned char>(h)))
        t[kTail[c] * kHeads + kHead[h]] = true;
  return t;
}
constexpr std::array<bool, std::size_t{kTails} * kHeads> kJoins = MakeJoins();

constexpr std::array<std::uint8_t, 256> MakeDoubled() {
  std::array<std::uint8_t, 256> t{};
  t['+'] = t['-'] = 1;  // «++», «--»: kHeadPlus + 1, kHeadMinus + 1
  return t;
}
constexpr std::array<std::uint8_t, 256> kDoubled = MakeDoubled();

// The kind of token that a byte before a "/" ends, as RegexAfterKind sees
// it; Ask where the byte does not tell: a name or a keyword, a sign or «++».
constexpr RegexAfter RegexAfterByte(unsigned char c) {
  if (!IsDelimiter(c) || IsSpecialDelimiter(c)) return RegexAfter::Ask;
  switch (c) {
    case ')': return RegexAfterKind(TokenKind::CloseParen);
    case ']': return RegexAfterKind(TokenKind::CloseBracket);
    case '}': return RegexAfterKind(TokenKind::CloseBrace);
    case '.': return RegexAfterKind(TokenKind::Dot);
    case '+': case '-': return RegexAfter::Ask;
    default: return RegexAfterKind(TokenKind::Other);
  }
}

// After a token that ends in these, a "/" opens a regular expression (the
// windows take it); after any other byte the loop decides.
constexpr std::array<std::uint8_t, 256> MakeRegexAfter() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = RegexAfterByte(static_cast<unsigned char>(c)) == RegexAfter::Yes;
  return t;
}
[[maybe_unused]] constexpr std::array<std::uint8_t, 256> kRegexAfter = MakeRegexAfter();

// The token after a gap as the line-break rule sees it (see HeadOf).
constexpr ::Head JunctionHead(int head) {
  switch (head) {
    case kHeadWord: return ::Head::Word;
    case kHeadStatement: case kHeadBang: case kHeadQuote: return ::Head::Statement;
    case kHeadPlusPlus: case kHeadMinusMinus: return ::Head::IncDec;
    case kHeadPlus: case kHeadMinus: case kHeadRegex: return ::Head::Operator;
    case kHeadOpen: case kHeadStar: return ::Head::Opens;  // «*» too: see below
    default: return ::Head::Other;
  }
}

// «*» is an Operator among the Opens: the two agree for every kind of token
// that a window's tail may end (a «++» is no tail of a window's).
constexpr bool OpensAsOperators() {
  for (TokenKind k : {TokenKind::Word, TokenKind::Keyword, TokenKind::Number, TokenKind::Literal, TokenKind::Regex,
                      TokenKind::CloseParen, TokenKind::CloseBracket, TokenKind::CloseBrace, TokenKind::Other})
    if (BreakStays(k, ::Head::Opens) != BreakStays(k, ::Head::Operator)) return false;
  return true;
}
static_assert(OpensAsOperators(), "a window's head class must give one answer");

// Where the windows leave a gap to the loop (kAsk), between a token ending
// in `tail` and one starting with `head`, with white space between them that
// holds a line break or not; elsewhere the separator, which MakeDecisions
// takes from the junction instead (the two agree: WindowsFollowTheJunction).
// The line break follows BreakStays for the kinds of token that `tail` may
// end; where they differ, the loop decides.
// «--» after a line break may begin «-->», an HTML comment (`html`: the loop
// reads it; SettleAsked looks at the third byte).
constexpr std::uint8_t Decide(int tail, int head, bool lineBreak, bool html = true) {
  if (tail == kTailAsk || head == kHeadAsk) return kAsk;
  if (html && lineBreak && head == kHeadMinusMinus) return kAsk;
  // A division is found on the line of the token before it, after a name,
  // an integer, «]» or «)», and joins none of them.
  if (head == kHeadDivision)
    return !lineBreak && (tail == kTailWord || tail == kTailDigit || tail == kTailClose || tail == kTailParen) ? 0
                                                                                                              : kAsk;
  // After a division: a "/" opens a regular expression, which the loop
  // reads; «/ =» and «/ *» keep their space.
  if (tail == kTailDivision) {
    if (head == kHeadRegex || (lineBreak && head == kHeadEquals)) return kAsk;
    return head == kHeadStar || head == kHeadEquals ? ' ' : 0;
  }
  // «= >», «* *», «? .»: the loop keeps them apart where they would join.
  if (kJoins[tail * kHeads + head]) return kAsk;
  if (head == kHeadJoin) head = kHeadOther;
  if (head == kHeadStar) head = kHeadOpen;
  if (head == kHeadEquals) {  // as any other punctuator, but after a line break
    if (lineBreak) return kAsk;
    head = kHeadOther;
  }
  const ::Head h = JunctionHead(head);
  switch (tail) {
    case kTailWord:
      // A name or a keyword; only a word that keeps the line break after it
      // («return\n(x)», «return\n.5») keeps one before what begins no
      // statement, and only the loop reads the word.
      if (lineBreak) {
        if (BreakStays(TokenKind::Word, h) && BreakStays(TokenKind::Keyword, h)) return '\n';
        return kAsk;
      }
      return head == kHeadWord ? ' ' : 0;  // «a b», «a(»
    case kTailDigit:  // a name that ends in a digit, or a plain integer
      if (head == kHeadDot) return kAsk;  // «1 .x» if the word is an integer
      if (lineBreak && BreakStays(TokenKind::Number, h) && BreakStays(TokenKind::Word, h)) return '\n';
      if (lineBreak && BreakStays(TokenKind::Number, h) != BreakStays(TokenKind::Word, h)) return kAsk;
      return head == kHeadWord ? ' ' : 0;
    case kTailClose:
      if (BreakStays(TokenKind::CloseBracket, h) != BreakStays(TokenKind::CloseBrace, h)) return kAsk;
      return lineBreak && BreakStays(TokenKind::CloseBrace, h) ? '\n' : 0;  // «}\n{», «] = »
    case kTailParen:
      return lineBreak && BreakStays(TokenKind::CloseParen, h) ? '\n' : 0;  // «)\n{», «)\n(»
    case kTailQuote:
      return lineBreak && BreakStays(TokenKind::Literal, h) ? '\n' : 0;
    case kTailRegex:
      // «/re/\nx»; «/re/ in x» keeps its space, which flags would take;
      // «/re/ *x» too, which a comment would.
      if (lineBreak && BreakStays(TokenKind::Regex, h)) return '\n';
      if (head == kHeadWord) return ' ';
      return head == kHeadOther || head == kHeadOpen ? kAsk : 0;
    case kTailLess:
      return head == kHeadBang ? ' ' : 0;  // «a< !--b»
    case kTailPlus:
      if (lineBreak) return kAsk;  // «a++\nb» ends a statement, «a +\nb» does not
      return head == kHeadPlus || head == kHeadPlusPlus ? ' ' : 0;  // «a+ +b»
    case kTailMinus:
      if (lineBreak) return kAsk;
      if (head == kHeadOther) return kAsk;  // «\n-- >» at a line's start: the loop looks further back
      return head == kHeadMinus || head == kHeadMinusMinus ? ' ' : 0;
    default:
      return 0;  // «= b», «;\n}», «.x»
  }
}

// The division's row and column follow the junction: no line break stays
// after a division (it ends no statement, BreakStays), a space stays where
// its "/" and the punctuator after it would be read as one (PunctuatorsJoin)
// or as a comment («/ *»), and no byte before a division joins it.
constexpr bool DivisionsFollowTheJunction() {
  for (int c = '!'; c <= '~'; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const int head = kHead[b];
    for (bool lineBreak : {false, true}) {
      const std::uint8_t sep = Decide(kTailDivision, head, lineBreak);
      if (sep == kAsk) continue;  // the loop's to decide
      if ((sep == '\n') != (lineBreak && BreakStays(TokenKind::Division, JunctionHead(head)))) return false;
      if ((sep == ' ') != (PunctuatorsJoin('/', b) || b == '*')) return false;
    }
    const int tail = kTail[b];
    if ((tail == kTailWord || tail == kTailDigit || tail == kTailClose || tail == kTailParen) &&
        (PunctuatorsJoin(b, '/') || Decide(tail, kHeadDivision, false) != 0))
      return false;
  }
  return true;
}
static_assert(DivisionsFollowTheJunction(), "the windows' division row and column must give the junction's answers");

constexpr std::size_t kDecisions = std::size_t{kTails} * std::size_t{kHeads} * 2;

static_assert(kDecisions <= 65536, "a decision's index must fit in 16 bits");

// The separator that the junction gives after a token of kind `last` that
// ends in `tail`, before one that starts with `n`: a line break where it
// must stay (BreakStays), a space where the two would run together
// (TokensFuse), else none; kAsk where more of the output must tell. The
// windows start after no name's escape and write no "\", so no «}» of
// theirs ends one.
constexpr std::uint8_t JunctionSeparator(unsigned char tail, TokenKind last, const TokenHead& n, bool lineBreak) {
  if (lineBreak && BreakStays(last, HeadOf(n.c0, n.c1, StartsWord(n), n.regex))) return '\n';
  switch (TokensFuse(tail, last, n)) {
    case Fusion::No: case Fusion::IfBracedEscape: return 0;
    case Fusion::Yes: return ' ';
    // A number that ends in a letter or «_» («1_», «1e3») stops the windows:
    // their tokens that end so are names.
    case Fusion::IfInteger: return IsDigitByte(tail) ? kAsk : 0;
    default: return kAsk;
  }
}

// The kinds of token that a window's gap may follow, by the byte it ends
// with; how many. A «++» or «--» ends no window's token.
constexpr int WindowTailKinds(unsigned char tail, TokenKind (&kinds)[3]) {
  switch (kTail[tail]) {
    case kTailWord: kinds[0] = TokenKind::Word, kinds[1] = TokenKind::Keyword; return 2;
    case kTailDigit: kinds[0] = TokenKind::Word, kinds[1] = TokenKind::Keyword, kinds[2] = TokenKind::Number; return 3;
    case kTailClose: kinds[0] = tail == ']' ? TokenKind::CloseBracket : TokenKind::CloseBrace; return 1;
    case kTailParen: kinds[0] = TokenKind::CloseParen; return 1;
    case kTailQuote: kinds[0] = TokenKind::Literal; return 1;
    case kTailRegex: kinds[0] = TokenKind::Regex; return 1;
    case kTailPlus: kinds[0] = TokenKind::Plus; return 1;
    case kTailMinus: kinds[0] = TokenKind::Minus; return 1;
    case kTailAsk: return 0;
    default: kinds[0] = TokenKind::Other; return 1;
  }
}

// The bytes after a head's first that the tables are walked with: any
// other byte and the same again, and where the first may join more («=>»,
// «!=», «<!», «-->», «+5») also «>», a digit and «-». A «.» before a digit
// is left out: that is a number, before which the windows stop («.5»).
struct SecondBytes {
  unsigned char bytes[5];
  int count;
};
constexpr SecondBytes SecondBytesOf(unsigned char c0) {
  const bool joins = c0 == '=' || c0 == '.' || c0 == '-' || c0 == '+' || c0 == '!' || c0 == '<';
  SecondBytes s{{'x', c0}, 2};
  if (joins)
    for (const unsigned char c1 : {'>', '5', '-'})
      if (!(c0 == '.' && IsDigitByte(c1))) s.bytes[s.count++] = c1;
  return s;
}

// Where the windows' table answers, it gives the junction's answer for
// every kind of token that the byte before the gap may end, and for every
// byte that may follow the first of the token after; where the kinds or
// those bytes differ, or the junction needs more of the output, the table
// asks. Bytes of 128 and more are all name bytes alike: 128 stands for them.
constexpr bool WindowsFollowTheJunction(const std::array<std::uint8_t, std::size_t{kTails} * kHeads * 2>& decision) {
  for (int t = 0; t <= 128; ++t) {
    const auto tail = static_cast<unsigned char>(t);
    TokenKind kinds[3]{};
    const int count = WindowTailKinds(tail, kinds);
    for (int h = 0; h <= 128; ++h) {
      const auto c0 = static_cast<unsigned char>(h);
      if (kHead[c0] == kHeadAsk) continue;
      const SecondBytes seconds = SecondBytesOf(c0);
      for (int v = 0; v < seconds.count; ++v) {
        const unsigned char c1 = seconds.bytes[v];
        const TokenHead n{c0, c1, IsDigitByte(c0) || (c0 == '.' && IsDigitByte(c1)), c0 == '/'};
        const unsigned head = kHead[c0] + (c1 == c0 ? kDoubled[c0] : 0);
        for (int lineBreak = 0; lineBreak < 2; ++lineBreak) {
          const std::uint8_t got = decision[(kTail[tail] * kHeads + head) * 2 + lineBreak];
          if (got == kAsk) continue;
          if (count == 0) return false;
          for (int k = 0; k < count; ++k)
            if ((c0 != '/' || RegexAfterKind(kinds[k]) != RegexAfter::No) &&  // else a division's column
                JunctionSeparator(tail, kinds[k], n, lineBreak != 0) != got) return false;
        }
      }
    }
  }
  return true;
}

// The junction's answer for each tail class, head class and line break
// (see JunctionSeparator): the one that every byte of the classes, every
// kind of token the tail may end and every byte after the head's first
// give, or kAsk where they differ. A class that no byte reaches asks.
constexpr std::array<std::uint8_t, kDecisions> JunctionDecisions() {
  constexpr std::uint8_t kUnset = 0xFE;
  std::array<std::uint8_t, kDecisions> t{};
  for (auto& d : t) d = kUnset;
  const auto merge = [&t](unsigned index, std::uint8_t sep) {
    t[index] = t[index] == kUnset || t[index] == sep ? sep : kAsk;
  };
  // The windows take no gap next to white space, control bytes or UTF-8:
  // the printable ASCII bytes, and one pass more for the "/" of a division.
  for (int c = '!'; c <= '~' + 1; ++c) {
    const bool division = c == '~' + 1;
    const auto tail = static_cast<unsigned char>(division ? '/' : c);
    TokenKind kinds[3]{TokenKind::Division};
    const int count = division ? 1 : WindowTailKinds(tail, kinds);
    const unsigned row = division ? unsigned{kTailDivision} : kTail[tail];
    for (int h = '!'; h <= '~' + 1; ++h) {
      const bool headDivides = h == '~' + 1;
      const auto c0 = static_cast<unsigned char>(headDivides ? '/' : h);
      if (kHead[c0] == kHeadAsk) continue;
      const SecondBytes seconds = SecondBytesOf(c0);
      for (int v = 0; v < seconds.count; ++v) {
        const unsigned char c1 = seconds.bytes[v];
        const TokenHead n{c0, c1, IsDigitByte(c0) || (c0 == '.' && IsDigitByte(c1)), c0 == '/' && !headDivides};
        const unsigned head = headDivides ? unsigned{kHeadDivision} : kHead[c0] + (c1 == c0 ? kDoubled[c0] : 0u);
        for (int lineBreak = 0; lineBreak < 2; ++lineBreak)
          for (int k = 0; k < count; ++k) {
            const RegexAfter after = RegexAfterKind(kinds[k]);
            if (n.regex && after == RegexAfter::No) continue;  // a division there, in its own column
            if (headDivides && after == RegexAfter::Yes) continue;
            merge((row * kHeads + head) * 2 + lineBreak, JunctionSeparator(tail, kinds[k], n, lineBreak != 0));
          }
      }
    }
  }
  for (auto& d : t)
    if (d == kUnset) d = kAsk;
  return t;
}

// Where the windows take a gap themselves (Decide does not ask), the
// junction's answer.
constexpr std::array<std::uint8_t, kDecisions> MakeDecisions() {
  const std::array<std::uint8_t, kDecisions> junction = JunctionDecisions();
  std::array<std::uint8_t, kDecisions> t{};
  for (int tail = 0; tail < kTails; ++tail)
    for (int head = 0; head < kHeads; ++head)
      for (int lineBreak = 0; lineBreak < 2; ++lineBreak) {
        const unsigned index = (tail * kHeads + head) * 2 + lineBreak;
        t[index] = Decide(tail, head, lineBreak != 0) == kAsk ? kAsk : junction[index];
      }
  return t;
}

constexpr std::array<std::uint8_t, kDecisions> kDecisionTable = MakeDecisions();
static_assert(WindowsFollowTheJunction(kDecisionTable), "the windows' table must give the junction's answers");

// kRegexAfter, by a name that the keyword flag of that name does not hide
// outside this namespace.
constexpr const std::array<std::uint8_t, 256>& kRegexAfterBytes = kRegexAfter;

}  // namespace

std::vector<std::uint8_t> WindowDecisionTable() { return {kDecisionTable.begin(), kDecisionTable.end()}; }

std::size_t WindowDecisionIndex(unsigned char tail, unsigned char c0, unsigned char c1, bool lineBreak) {
  return (std::size_t{kTail[tail]} * kHeads + kHead[c0] + (c1 == c0 ? kDoubled[c0] : 0u)) * 2 + lineBreak;
}

TableDifference FirstWindowDecisionDifference(std::span<const std::uint8_t> table) {
  TableDifference d;
  if (table.size() != kDecisions) {
    d.found = true;
    d.what = "the table has " + std::to_string(table.size()) + " entries, not " + std::to_string(kDecisions);
    return d;
  }
  // 256 stands for a "/" that divides, before the gap or after it.
  for (int t = 0; t <= 256; ++t) {
    const bool division = t == 256;
    const auto tail = static_cast<unsigned char>(division ? '/' : t);
    TokenKind kinds[3]{TokenKind::Division};
    const int count = division ? 1 : WindowTailKinds(tail, kinds);
    const unsigned row = division ? unsigned{kTailDivision} : kTail[tail];
    for (int h = 0; h <= 256; ++h) {
      const bool headDivides = h == 256;
      const auto c0 = static_cast<unsigned char>(headDivides ? '/' : h);
      if (kHead[c0] == kHeadAsk) continue;
      for (int second = 0; second < 256; ++second) {
        const auto c1 = static_cast<unsigned char>(second);
        if (c0 == '.' && IsDigitByte(c1)) continue;  // a number: the windows stop before «.5»
        const TokenHead n{c0, c1, IsDigitByte(c0), c0 == '/' && !headDivides};
        const unsigned head = headDivides ? unsigned{kHeadDivision} : kHead[c0] + (c1 == c0 ? kDoubled[c0] : 0u);
        for (int lineBreak = 0; lineBreak < 2; ++lineBreak) {
          const std::size_t index = (std::size_t{row} * kHeads + head) * 2 + lineBreak;
          const std::uint8_t got = table[index];
          if (got == kAsk) continue;
          const auto report = [&](TokenKind last, const std::string& why) {
            d.found = true;
            d.index = index;
            d.what = DescribeGap(tail, last, n, lineBreak != 0) + ": " + why;
          };
          if (count == 0) {
            report(TokenKind::Other, "the table answers where no token of the windows ends");
            return d;
          }
          for (int k = 0; k < count; ++k) {
            const RegexAfter after = RegexAfterKind(kinds[k]);
            if (n.regex && after == RegexAfter::No) continue;      // a division there, in its own column
            if (headDivides && after == RegexAfter::Yes) continue;  // a regular expression there
            const std::uint8_t want = JunctionSeparator(tail, kinds[k], n, lineBreak != 0);
            if (want != got) {
              const auto name = [](std::uint8_t sep) -> std::string {
                return sep == 0 ? "none" : sep == ' ' ? "a space" : sep == '\n' ? "a line break" : std::to_string(sep);
              };
              report(kinds[k], "the table gives " + name(got) + ", the junction " + name(want));
              return d;
            }
          }
        }
      }
    }
  }
  return d;
}

std::vector<std::uint8_t> WindowRegexAfterTable() { return {kRegexAfterBytes.begin(), kRegexAfterBytes.end()}; }

TableDifference FirstRegexAfterDifference(std::span<const std::uint8_t> table) {
  TableDifference d;
  for (std::size_t i = 0; i < table.size() && i < 256; ++i) {
    if (!table[i]) continue;  // the loop decides after these
    const auto c = static_cast<unsigned char>(i);
    // Every kind of token that may end in the byte.
    std::vector<TokenKind> kinds;
    if (IsNameByte(c)) kinds = {TokenKind::Word, TokenKind::Keyword, TokenKind::Number};
    else if (c == '"' || c == '\'' || c == '`') kinds = {TokenKind::Literal};
    else if (c == '/') kinds = {TokenKind::Regex, TokenKind::Division};
    else if (c == ')') kinds = {TokenKind::CloseParen};
    else if (c == ']') kinds = {TokenKind::CloseBracket};
    else if (c == '}') kinds = {TokenKind::CloseBrace};
    else if (c == '.') kinds = {TokenKind::Dot, TokenKind::Other, TokenKind::Number};
    else if (c == '+') kinds = {TokenKind::Plus, TokenKind::IncDec};
    else if (c == '-') kinds = {TokenKind::Minus, TokenKind::IncDec};
    else if (IsDelimiter(c) && !IsWhiteByte(c)) kinds = {TokenKind::Other};
    for (TokenKind last : kinds)
      if (RegexAfterKind(last) != RegexAfter::Yes) {
        d.found = true;
        d.index = i;
        d.what = DescribeGap(c, last, TokenHead{'/', 0, false, true}, false) +
                 ": the table opens a regular expression where the junction does not";
        return d;
      }
    if (kinds.empty()) {
      d.found = true;
      d.index = i;
      d.what = DescribeGap(c, TokenKind::Other, TokenHead{'/', 0, false, true}, false) + ": no token ends so";
      return d;
    }
  }
  return d;
}

namespace {

// The lookups of each gap in one object, with their indexes scaled
// beforehand: the decision for (tail, head, line break) stands at
// tailRow[tail] + headColumn[c0] + doubled[c0] (when c1 == c0) + line break.
struct GapTables {
  std::array<std::uint16_t, 256> tailRow{};
  std::array<std::uint16_t, 256> headColumn{};
  std::array<std::uint16_t, 256> doubled{};
  std::array<std::uint8_t, kDecisions> decision{};
};

constexpr GapTables MakeGapTables() {
  GapTables t;
  for (int c = 0; c < 256; ++c) {
    t.tailRow[c] = static_cast<std::uint16_t>(kTail[c] * kHeads * 2);
    t.headColumn[c] = static_cast<std::uint16_t>(kHead[c] * 2);
    t.doubled[c] = static_cast<std::uint16_t>(kDoubled[c] * 2);
  }
  t.decision = kDecisionTable;
  return t;
}
[[maybe_unused]] constexpr GapTables kGap = MakeGapTables();
// The row and the column of a "/" that divides, scaled as in GapTables.
constexpr unsigned kDivisionRow = unsigned{kTailDivision} * kHeads * 2;
constexpr unsigned kDivisionColumn = unsigned{kHeadDivision} * 2;

using simd_native::Copy64;
using simd_native::LowestBitOr64;

// Where the string that opens at p[z] closes, when it closes within the
// window with no "\" and no line break before the quote: found among the
// window's special bytes. Otherwise by StringEnd; null when it does not
// close (a line break ends it unclosed).
TRIMWELL_BLOCK_TARGET inline const char* WindowStringEnd(const char* p, unsigned z, std::uint64_t special, std::uint64_t breaks,
                                                const char* end) {
  for (std::uint64_t rest = special & ~((std::uint64_t{2} << z) - 1); rest != 0; rest &= rest - 1) {
    const unsigned c = static_cast<unsigned>(__builtin_ctzll(rest));
    if (p[c] == p[z]) {
      const std::uint64_t inside = ((std::uint64_t{1} << c) - 1) & ~((std::uint64_t{2} << z) - 1);
      if (breaks & inside) break;
      return p + c + 1;
    }
    if (p[c] == '\\') break;
  }
  return StringEnd(p + z, end);
}

// A gap that holds comments: what the loop would write for it, and where
// the token after it starts.
struct CommentGap {
  bool taken = false;  // false: the loop must read this gap itself
  char separator = 0;
  const char* next = nullptr;
  std::int32_t lineEnds = 0;  // of the token before and of the comments' words
};

// The gap from `gap` on (white space, or the comment itself) through the
// comments at `comment` and the white space after them, after a token
// ending in `tail` (the byte before `gap`). As the loop reads it: a comment
// is white space, a line comment or a block comment with a line break
// breaks the line, and after a line comment the plain rule's space before a
// word follows that comment's last word («a; // c\nb» keeps «a; b»).
// `tailDivides`: that byte is a "/" that divides.
CommentGap TakeCommentGap(const char* gap, const char* comment, const char* end, bool tailDivides) {
  CommentGap c;
  Between b;
  if (gap < comment) {
    bool lineBreak = false;
    SkipWhiteShort(gap, comment, lineBreak);
    b.tokenLineEnd = lineBreak;
    b.gap = lineBreak ? Gap::Break : Gap::Space;
  }
  ReadComments(std::string_view(comment, static_cast<std::size_t>(end - comment)), comment, b);
  if (b.open || b.next == end) return c;
  // The token after must be one the loop goes on with.
  const auto c0 = static_cast<unsigned char>(*b.next);
  if (c0 >= 0x80) return c;  // UTF-8, which may be white space
  const auto c1 = b.next + 1 < end ? static_cast<unsigned char>(b.next[1]) : 0;
  const unsigned head = kHead[c0] + ((c1 == c0) ? kDoubled[c0] : 0);
  if (head == kHeadAsk || head == kHeadRegex) return c;
  if (head == kHeadQuote && StringEnd(b.next, end) == nullptr) return c;
  if (c0 >= '0' && c0 <= '9' && !PlainIntegerAt(b.next, end)) return c;
  if (IncludeDirectiveAt(b.next, b.next, end)) return c;
  if (HtmlCommentAt(b.next, end, b.gap == Gap::Break)) return c;  // the loop's to read, as it stops there
  if (c0 == '.' && c1 >= '0' && c1 <= '9') return c;
  const auto tail = static_cast<unsigned char>(gap[-1]);
  const unsigned row = tailDivides ? unsigned{kTailDivision} : kTail[tail];
  const std::uint8_t sep = kDecisionTable[(row * kHeads + head) * 2 + (b.gap == Gap::Break)];
  if (sep == kAsk) return c;
  c.separator = static_cast<char>(sep);
  // Where the junction asks for no separator, the plain rule's space before
  // a word: the comment's "/" is a delimiter word, unless the last comment
  // is a line comment, whose own last word counts.
  const bool afterDelimiter = !b.lineComment || b.lineCommentEndsWithDelimiter;
  if (sep == 0 && head == kHeadWord && PlainSpace(tail, true, afterDelimiter)) c.separator = ' ';
  // The token before ends a line when white space with a line break follows
  // it, but for a literal's text.
  c.lineEnds = b.lineEnds + (b.tokenLineEnd && (tailDivides || (kTail[tail] != kTailQuote && kTail[tail] != kTailRegex)));
  c.next = b.next;
  c.taken = true;
  return c;
}

// An ASCII byte of a name or a number.
inline bool IsAsciiWord(unsigned char c) { return IsNameByte(c) && c < 0x80; }

// The start of the name or number that ends at `last`, or null where it
// may start before `begin`.
inline const char* WordStart(const char* begin, const char* last) {
  const char* start = last;
  while (start > begin && IsAsciiWord(static_cast<unsigned char>(start[-1]))) --start;
  return start > begin ? start : nullptr;
}

// Whether a property's name starts at `start`: after a dot that follows a
// name or a bracket. What else stands before a dot (a spread, a number) the
// loop reads.
inline bool AfterPropertyDot(const char* begin, const char* start) {
  if (start - begin < 2 || start[-1] != '.') return false;
  const auto d = static_cast<unsigned char>(start[-2]);
  return d == ')' || d == ']' || (IsAsciiWord(d) && !IsDigitByte(d));
}

// Whether the «)» at `close` closes a call («f(a)», «a.b(c)») or a group
// after «=» or «(» («x = (a)»), after which a "/" divides; false where the
// bytes from `begin` on do not hold the «(» and what stands before it, or
// where the brackets hold what the windows do not read (literals,
// comments, braces).
[[gnu::always_inline]] inline bool ClosesCallOrGroup(const char* begin, const char* close) {
  unsigned depth = 1;
  const char* open = close;
  while (depth != 0) {
    if (open == begin) return false;
    const auto c = static_cast<unsigned char>(*--open);
    if (c == ')') ++depth;
    else if (c == '(') --depth;
    else if (IsSpecialDelimiter(c) || c == '{' || c == '}' || c >= 0x80) return false;
  }
  const char* before = open;
  while (before > begin && static_cast<unsigned char>(before[-1]) <= 32) --before;
  if (before == begin) return false;
  const auto b = static_cast<unsigned char>(before[-1]);
  if (b == '=' || b == '(') return true;
  if (!IsAsciiWord(b) || before != open) return false;
  const char* start = WordStart(begin, before - 1);
  if (start == nullptr || IsDigitByte(static_cast<unsigned char>(*start))) return false;
  if (start[-1] == '.') return AfterPropertyDot(begin, start);  // a method's call
  // «if (a) /re/», «function f(a)», «async (a) => b»: the windows leave the
  // "/" after such a «)» to the loop.
  if (OpensMoreThanACall(std::string_view(start, static_cast<std::size_t>(before - start)))) return false;
  const char* ahead = start;
  while (ahead > begin && static_cast<unsigned char>(ahead[-1]) <= 32) --ahead;
  return ahead > begin && (ahead[-1] == '=' || ahead[-1] == '(');
}

// Does a "/" divide after the token whose last byte is `last`, as the loop
// finds it (RegexAllowed), on the same line: after «]», after the «)» of a
// call or a group (see ClosesCallOrGroup), after a plain integer, and after
// a name that is no keyword (a property's name is none: «a.in / 2»), where
// the bytes from `begin` on, which the windows took, hold the whole name
// and what stands before it. False where they cannot tell; the loop decides
// there. A number that starts at or after the window's start is a plain
// integer (see the stops); one before `begin` is not looked at.
[[gnu::always_inline]] inline bool DividesAfter(const char* begin, const char* last) {
  const auto c = static_cast<unsigned char>(*last);
  if (c == ']') return true;
  if (c == ')') return ClosesCallOrGroup(begin, last);
  if (!IsAsciiWord(c)) return false;
  const char* start = WordStart(begin, last);
  if (start == nullptr) return false;
  if (IsDigitByte(static_cast<unsigned char>(*start))) return true;
  const auto b = static_cast<unsigned char>(start[-1]);
  if (IsSpecialDelimiter(b) || b >= 0x80) return false;  // right after a literal: a regular expression's flags, maybe
  if (b == '.') return AfterPropertyDot(begin, start);
  const std::string_view name(start, static_cast<std::size_t>(last + 1 - start));
  // No keyword after which a "/" may open a regular expression, in one lookup.
  return (KeywordFlags(name) & (KeywordFlag::kRegexAfter | KeywordFlag::kContextual)) == 0;
}

// The divisions that a part of a window wrote, as offsets from the windows'
// output start, on their way to the look back's list: at most one a byte of
// the window.
class WrittenDivisions {
 public:
  // Those among the window's bytes [from, to), which went out from `out` on.
  void Note(std::uint64_t divisions, unsigned from, unsigned to, std::uint32_t out) {
    const std::uint64_t below = to < 64 ? (std::uint64_t{1} << to) - 1 : ~std::uint64_t{0};
    for (std::uint64_t d = divisions & below & (~std::uint64_t{0} << from); d != 0; d &= d - 1)
      offsets_[count_++] = out + (static_cast<unsigned>(__builtin_ctzll(d)) - from);
  }
  void Keep(GapDivisions to) {
    if (count_ != 0) [[unlikely]] KeepAll(to);
  }

 private:
  [[gnu::noinline]] void KeepAll(GapDivisions to) {
    for (unsigned i = 0; i < count_; ++i) KeepRecent(*to.offsets, to.outBase + offsets_[i]);
    count_ = 0;
  }
  std::array<std::uint32_t, 64> offsets_;
  unsigned count_ = 0;
};

// Most gaps the table asks about are settled by a look at a few more bytes
// of the window; the rest go to the loop. `index` is the gap's index into
// the table, `word` the window's word bytes.
//  - A name before a line break, before a token that cannot start a
//    statement: a line break after «return», «break», «continue», «throw»
//    and «yield» (not after a "."), none after any other («a\n}»).
//  - A regular expression before a punctuator: the junction's answer, a
//    space before "*" («/re/ *x»), which a comment would take.
//  - A sign before a line break: «a++\nb» ends a statement, and the loop
//    reads it; a sign alone («a +\n'b'») is as with no line break.
[[gnu::noinline]] TRIMWELL_BLOCK_TARGET std::uint8_t SettleAsked(const char* p, unsigned s, unsigned e, unsigned index,
                                                        std::uint64_t word, bool lineBreak) {
  const auto tail = static_cast<unsigned char>(*(p + s - 1));  // s may be 0, after a literal
  const auto c0 = static_cast<unsigned char>(p[e]);
  if (lineBreak && c0 == '-' && p[e + 1] == '-') {  // «--» at a line start: «-->» is a comment
    if (e + 2 >= 64 || HtmlCommentAt(p + e, p + 64, true)) return kAsk;
    return Decide(kTail[tail], kHeadMinusMinus, true, false);
  }
  if (lineBreak && c0 == '=') {  // «x\n=>», whose line break the loop keeps; «a\n= b» as any «=»
    if (p[e + 1] == '>' || kJoins[kTail[tail] * kHeads + kHeadEquals]) return kAsk;
    if (const std::uint8_t sep = kDecisionTable[(kTail[tail] * kHeads + kHeadOther) * 2 + 1]; sep != kAsk) return sep;
  }
  switch (kTail[tail]) {
    case kTailWord: {
      if (!lineBreak) return kAsk;
      // The name's first byte: after the last byte before it that is none.
      const std::uint64_t before = ~word & ((std::uint64_t{1} << s) - 1);
      if (before == 0) return kAsk;  // it may start before the window
      const auto start = static_cast<unsigned>(64 - __builtin_clzll(before));
      const auto b = static_cast<unsigned char>(p[start - 1]);
      if (IsSpecialDelimiter(b)) return kAsk;  // right after a literal: its flags, maybe
      if (b == '.') {
        // The dots, or digits before them that take one («1...x»), may begin
        // before the window: the loop reads them.
        unsigned d = start - 1;
        while (d > 0 && p[d - 1] == '.') --d;
        if (d == 0 || (p[d - 1] >= '0' && p[d - 1] <= '9') || p[d - 1] == '_') return kAsk;
        if (!EndsSpread(p, p + start)) return 0;  // a property
      }
      return KeepsLineBreakAfter(std::string_view(p + start, s - start)) ? '\n' : 0;
    }
    case kTailRegex:
      if (kHead[c0] != kHeadOther && kHead[c0] != kHeadJoin && kHead[c0] != kHeadEquals && kHead[c0] != kHeadOpen &&
          kHead[c0] != kHeadStar)
        return kAsk;
      return JunctionSeparator(tail, TokenKind::Regex, TokenHead{c0, static_cast<unsigned char>(p[e + 1])}, lineBreak);
    case kTailPlus:
    case kTailMinus:
      if (!lineBreak || *(p + s - 2) == static_cast<char>(tail)) return kAsk;
      return kGap.decision[index & ~1u];  // the line break is the index's lowest bit
    default:
      return kAsk;
  }
}

// For the compact rules: the «}»s of the window at p whose token before is a
// «;», right before them or before the white space there, where the
// compact rules may drop that «;» (see DropSemicolonBeforeBrace). A «}» at
// the window's start is none: the loop has settled it before the window.
TRIMWELL_BLOCK_TARGET inline std::uint64_t BracesAfterSemicolons(const char* p, std::uint64_t white) {
  const simd_native::Block v = simd_native::Block::Load(p);
  const std::uint64_t braces = v.template Equal<'}'>().Bits();
  if (braces == 0) return 0;
  const std::uint64_t afterSemicolons = v.template Equal<';'>().Bits() << 1;
  // The white runs that start right after a «;»: adding the first bit of
  // each to the run carries into the byte after it.
  const std::uint64_t runsAfter = white & ~(white << 1) & afterSemicolons;
  return braces & (afterSemicolons | ((runsAfter + white) & ~white));
}

// For the compact rules: a comment gap where they may decide otherwise than
// the windows' table, which the loop reads: a space (the plain rule's after
// a line comment, which compact leaves out), a line break after a «}», and
// a «}» after the comments, whose «;» before them may go.
inline bool CompactDecidesCommentGap(const CommentGap& c, char tail) {
  return c.separator == ' ' || (c.separator == '\n' && tail == '}') || *c.next == '}';
}

// A window's masks and what stands where in it, for its parts (see
// WindowRun::TakePart).
struct Window {
  Masks m;
  // Bytes before which no gap may be taken (see WindowRun::Classified).
  std::uint64_t stops = 0;
  // Digit runs that start a token, and the bytes after those that end
  // otherwise than a plain integer does.
  std::uint64_t starts = 0, badEnds = 0;
  std::uint64_t divisions = 0;  // the "/"s found to divide
  // Runs of white space: where each starts, the byte after each (a gap's
  // end), and the gap ends after a line break.
  std::uint64_t runStarts = 0, runEnds = 0, lineGaps = 0;
  // Right after these a literal ended: the gap there does not end a line,
  // as the scanner hands a literal's text over in closer mode.
  std::uint64_t literalEnds = 0;
  std::int32_t readLiteralLineEnds = 0;
  const char* lastLiteral = nullptr;  // the end of the last literal read in this window
  unsigned at = 0;                    // where the part being taken starts
  unsigned spanAt = 0;                // the token bytes from p + spanAt on are not yet written
};

// What a part of a window leads to.
enum class PartEnd : std::uint8_t {
  kAgain,       // the window goes on with another part
  kNextWindow,  // another window follows
  kStop,        // the windows stop: what follows is the loop's
};

// Windows of 64 bytes from `from` on. Each window starts at a token, or
// right after a string or regular expression, and takes the gaps that end
// before its 62nd byte, so that the byte after each gap's first token byte is
// in the window too. A string or regular expression that ends within the
// window is read past in it; the next window starts where the last gap taken
// ended, or after a literal that ran past the window's end. Every step is
// inlined into Take, whose object no call sees: its fields stay in
// registers, where the stores of output bytes cannot alias them.
template <bool kMarks, bool kCompact>
class WindowRun {
 public:
  TRIMWELL_BLOCK_TARGET WindowRun(const char* from, const char* end, char* out, const char* outLimit,
                                  GapMarks* marks, WrittenDivisions& divisionsWritten)
      : from_(from),
        end_(end),
        outStart_(out),
        outLimit_(outLimit),
        marks_(marks),
        divisionsWritten_(divisionsWritten),
        next_(from),
        written_(from),
        p_(from),
        o_(out) {}

  // Takes the windows; moves `out` past what they wrote.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET GapWindowRun Take(char*& out, GapDivisions divisionsOut) {
    divisionsOut_ = divisionsOut;
    while (end_ - p_ >= kGapWindowReach && outLimit_ - o_ >= 64 + kGapWindowSlack && !TakeWindow()) {
    }
    out = o_;
    GapWindowRun run;
    run.next = next_;
    run.written = written_;
    run.lastTail = lastTail_;
    run.lineEnds = lineEnds_;
    run.nextDivides = nextDivides_;
    return run;
  }

 private:
  // One window from p_ on, part by part; true when the windows stop.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET bool TakeWindow() {
    Window w = Classified();
    for (;;) {
      switch (TakePart(w)) {
        case PartEnd::kAgain: continue;
        case PartEnd::kNextWindow: return false;
        case PartEnd::kStop: return true;
      }
    }
  }

  // The masks of the window at p_, and where no gap may be taken.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET Window Classified() {
    Window w;
    w.m = Classify<simd_native::Block>(p_);
    const Masks& m = w.m;
    // Bytes before which no gap may be taken: specials, a "." before a
    // digit («.5»), a number that is not a plain integer («1e3», «0x1F»,
    // «1.5», «10n»), or may not be, running past the window, and control
    // bytes, which the word rules read.
    w.stops = m.special | (m.dot & (m.digit >> 1)) | m.htmlOpeners | m.utf8 | m.control;
    // Digit runs that start a token (not inside a name, «a1») end, as plain
    // integers, before a byte that is neither a word byte nor "."; adding a
    // run's first bit to the run carries into the byte after it. Each part
    // of the window (see FirstStop) puts a stop before its first number that
    // is not plain.
    w.starts = m.digit & ~(m.word << 1);
    w.badEnds = ((w.starts + m.digit) & ~m.digit) & (m.word | m.dot);
    // The include directive where a word starts (at the window's start, a
    // token's): the loop leaves it to the word rules.
    for (std::uint64_t d = m.dollarUnderscores & ~(m.word << 1); d != 0; d &= d - 1) {
      const auto k = static_cast<unsigned>(__builtin_ctzll(d));
      if (IncludeDirectiveAt(p_ + k, p_ + k, end_)) w.stops |= std::uint64_t{1} << k;
    }
    if constexpr (kCompact) w.stops |= BracesAfterSemicolons(p_, m.white);
    if (m.digit >> 63)  // the digits that run to the window's end, from the first
      w.stops |= ~m.digit == 0 ? 1 : std::uint64_t{1} << (64 - __builtin_clzll(~m.digit));
    // The "/"s found to divide go on a span as any punctuator; the gaps next
    // to them are decided apart (see TakeGaps). A window may start at one.
    if (startDivides_) {
      w.divisions = 1;
      w.stops &= ~std::uint64_t{1};
    }
    startDivides_ = false;
    // Adding a run's lowest bit, or any of its line breaks, to the run
    // carries into the byte after it.
    w.runStarts = m.white & ~(m.white << 1);
    w.runEnds = (w.runStarts + m.white) & ~m.white;
    w.lineGaps = (m.breaks + m.white) & ~m.white;
    w.literalEnds = afterLiteral_ ? 1 : 0;
    return w;
  }

  // The part of the window from w.at on, which starts at the window's start
  // or right after a literal, where no digit run goes on from before: its
  // gaps up to its first stop, then what stands there.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET PartEnd TakePart(Window& w) {
    const std::uint64_t live = ~std::uint64_t{0} << w.at;
    const unsigned first = FirstStop(w, live);
    const unsigned limit = first < 62 ? first : 62;
    const char* literalEnd = nullptr;
    if (limit == first) {
      bool divides = false;
      literalEnd = LiteralAtStop(w, first, divides);
      if (divides) return PartEnd::kAgain;  // the part again, up to the stop after the "/"
    }
    if (TakeGapsBefore(w, live, limit + (literalEnd != nullptr))) return PartEnd::kStop;
    if (limit == first && p_[first] == '/' && (p_[first + 1] == '/' || p_[first + 1] == '*'))
      return TakeComments(w, first);
    if (literalEnd != nullptr) {
      w.readLiteralLineEnds += OpenerHasLineEnd(p_ + first, literalEnd);
      w.lastLiteral = literalEnd;
      if (literalEnd - p_ < 62) {  // the window goes on after it
        w.at = static_cast<unsigned>(literalEnd - p_);
        w.literalEnds |= std::uint64_t{1} << w.at;
        return PartEnd::kAgain;
      }
    }
    if (w.lastLiteral != nullptr && (limit == 62 || literalEnd != nullptr)) return WriteToLastLiteral(w);
    if (w.spanAt == 0 || limit < 62) return PartEnd::kStop;  // what follows is the loop's
    startDivides_ = (w.divisions >> w.spanAt) & 1;
    p_ += w.spanAt;  // literals read after it are read again
    afterLiteral_ = false;
    return PartEnd::kNextWindow;
  }

  // The part's first stop, 64 when there is none: among the window's, and
  // before its first number that is not a plain integer, where the first
  // digit run that ends so starts.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET unsigned FirstStop(const Window& w, std::uint64_t live) const {
    std::uint64_t stop = w.stops & live;
    if (const std::uint64_t bad = w.badEnds & live) {
      const unsigned b = static_cast<unsigned>(__builtin_ctzll(bad));
      stop |= std::uint64_t{1} << (63 - __builtin_clzll(w.starts & ((std::uint64_t{1} << b) - 1)));
    }
    return LowestBitOr64(stop);  // no branch on x86-64
  }

  // The literal at the part's first stop that the part takes, and the gap
  // before it: a closed string, or a regular expression after a delimiter
  // that asks for an operand; null where there is none. A "/" there that
  // divides (DividesAfter) goes among the window's divisions instead, and
  // `divides` says so.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET const char* LiteralAtStop(Window& w, unsigned first, bool& divides) {
    const char* p = p_;
    if (p[first] == '"' || p[first] == '\'') return WindowStringEnd(p, first, w.m.special, w.m.breaks, end_);
    if (p[first] != '/' || first <= w.at || p[first + 1] == '/' || p[first + 1] == '*') return nullptr;
    // The token before: right before the "/", or before the white space there.
    unsigned before = first - 1;
    if ((w.m.white >> before) & 1) {
      const std::uint64_t below = w.runStarts & ((std::uint64_t{1} << first) - 1);
      before = static_cast<unsigned>(63 - __builtin_clzll(below));
      before = before > 0 ? before - 1 : 64;
    }
    if (before < 64 && kRegexAfter[static_cast<unsigned char>(p[before])]) return RegexEnd(p + first, end_);
    if (before < 64 && !((w.lineGaps >> first) & 1) && DividesAfter(from_, p + before)) {
      w.divisions |= std::uint64_t{1} << first;
      w.stops &= ~(std::uint64_t{1} << first);
      divides = true;
    }
    return nullptr;
  }

  // The gaps of the part that end before `gapLimit`, as far as the table
  // settles them; true when one asks for the loop.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET bool TakeGapsBefore(Window& w, std::uint64_t live, unsigned gapLimit) {
    const std::uint64_t allStarts = w.runStarts & live;
    std::uint64_t gapStarts = allStarts;
    std::uint64_t gapEnds = w.runEnds & live & ((std::uint64_t{1} << gapLimit) - 1);
    const std::uint64_t allEnds = gapEnds;
    // The loop in two forms: with no division in the window, as the tables
    // decide; with one, each gap next to it apart.
    bool asked;
    if (w.divisions == 0) [[likely]] {
      asked = TakeGaps<false>(w, gapStarts, gapEnds);
    } else {
      asked = TakeGaps<true>(w, gapStarts, gapEnds);
      divisionsWritten_.Keep(divisionsOut_);
    }
    if (const std::uint64_t taken = allEnds & ~gapEnds) {
      lastTail_ = p_ + (63 - __builtin_clzll(allStarts & ~gapStarts)) - 1;
      // Each gap taken with a line break ends a line, but one right after a
      // literal.
      const std::uint64_t afterLiterals = ((w.runStarts & w.literalEnds) + w.m.white) & ~w.m.white;
      lineEnds_ += writtenLiteralLineEnds_ + w.readLiteralLineEnds +
                   __builtin_popcountll(w.lineGaps & taken & ~afterLiterals);
      writtenLiteralLineEnds_ = w.readLiteralLineEnds = 0;
      w.lastLiteral = nullptr;
      next_ = written_ = p_ + w.spanAt;
      nextDivides_ = (w.divisions >> w.spanAt) & 1;
    }
    return asked;
  }

  // The gap loop, the hottest code of all: each step does only what each
  // gap needs. Takes the gaps from the lowest of `gapStarts` and `gapEnds`
  // on, clearing each taken; true when one asks for the loop.
  template <bool kDivisions>
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET bool TakeGaps(Window& w, std::uint64_t& gapStarts,
                                                             std::uint64_t& gapEnds) {
    const char* const p = p_;
    while (gapEnds != 0) {
      const unsigned s = static_cast<unsigned>(__builtin_ctzll(gapStarts));
      const unsigned e = static_cast<unsigned>(__builtin_ctzll(gapEnds));
      const auto tail = static_cast<unsigned char>(*(p + s - 1));  // s is 0 after a literal
      const auto c0 = static_cast<unsigned char>(p[e]);
      const auto lineBreak = static_cast<unsigned>((w.lineGaps >> e) & 1);
      const auto c1 = static_cast<unsigned char>(p[e + 1]);
      unsigned row = kGap.tailRow[tail];
      unsigned column = kGap.headColumn[c0] + (c1 == c0 ? kGap.doubled[c0] : 0u);
      bool nextToDivision = false;
      if constexpr (kDivisions) {
        const bool tailDivides = ((w.divisions << 1) >> s) & 1;
        const bool headDivides = (w.divisions >> e) & 1;
        row = tailDivides ? kDivisionRow : row;
        column = headDivides ? kDivisionColumn : column;
        nextToDivision = tailDivides | headDivides;
      }
      const unsigned index = row + column + lineBreak;
      std::uint8_t sep = kGap.decision[index];
      if (sep == kAsk) [[unlikely]] {
        // SettleAsked reads the bytes, which do not show a division.
        sep = nextToDivision ? kAsk : SettleAsked(p, s, e, index, w.m.word, lineBreak != 0);
        if (sep == kAsk) return true;
      }
      // The compact rules may drop the line break after a «}».
      if constexpr (kCompact) {
        if (sep == '\n' && tail == '}') return true;
      }
      // The token bytes up to the gap (fewer than 64, all in the window),
      // then its separator.
      Copy64(o_, p + w.spanAt);
      if constexpr (kDivisions) NoteDivisions(w.divisions, w.spanAt, s);
      o_ += s - w.spanAt;
      *o_ = static_cast<char>(sep);
      o_ += sep != 0;
      w.spanAt = e;
      if constexpr (kMarks) Mark(p + e);
      gapStarts &= gapStarts - 1;
      gapEnds &= gapEnds - 1;
    }
    return false;
  }

  // Comments at the part's first stop: their gap, which starts with the
  // white space before them, as the loop would take it; a new window after
  // them.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET PartEnd TakeComments(const Window& w, unsigned first) {
    unsigned gap = first;
    if (first > w.at && ((w.m.white >> (first - 1)) & 1))
      gap = static_cast<unsigned>(63 - __builtin_clzll(w.runStarts & ((std::uint64_t{1} << first) - 1)));
    const CommentGap c = TakeCommentGap(p_ + gap, p_ + first, end_, gap > 0 && ((w.divisions >> (gap - 1)) & 1));
    if (!c.taken || outLimit_ - o_ < 64 + kGapWindowSlack + 1 ||
        (kCompact && CompactDecidesCommentGap(c, (p_ + gap)[-1])))
      return PartEnd::kStop;
    Copy64(o_, p_ + w.spanAt);
    if (w.divisions != 0) [[unlikely]] {
      NoteDivisions(w.divisions, w.spanAt, gap);
      divisionsWritten_.Keep(divisionsOut_);
    }
    o_ += gap - w.spanAt;
    *o_ = c.separator;
    o_ += c.separator != 0;
    lineEnds_ += writtenLiteralLineEnds_ + w.readLiteralLineEnds + c.lineEnds;
    writtenLiteralLineEnds_ = 0;
    lastTail_ = p_ + gap - 1;
    p_ = next_ = written_ = c.next;
    nextDivides_ = false;  // no "/" follows a comment gap taken
    if constexpr (kMarks) Mark(c.next);
    afterLiteral_ = false;
    return PartEnd::kNextWindow;
  }

  // No gap after the last literal in this window: the token bytes up to its
  // end go out, and the next window starts there.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET PartEnd WriteToLastLiteral(Window& w) {
    const auto n = static_cast<std::size_t>(w.lastLiteral - (p_ + w.spanAt));
    if (outLimit_ - o_ < static_cast<std::ptrdiff_t>(n) + 64 + kGapWindowSlack) return PartEnd::kStop;
    std::memcpy(o_, p_ + w.spanAt, n);
    if (w.divisions != 0) [[unlikely]] {
      NoteDivisions(w.divisions, w.spanAt, static_cast<unsigned>(w.lastLiteral - p_));
      divisionsWritten_.Keep(divisionsOut_);
    }
    o_ += n;
    writtenLiteralLineEnds_ += w.readLiteralLineEnds;
    p_ = written_ = w.lastLiteral;
    afterLiteral_ = true;
    return PartEnd::kNextWindow;
  }

  // The token at `at` goes out at o_.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET void Mark(const char* at) {
    AddMark(*marks_->marks, MapMark{marks_->outBase + static_cast<std::size_t>(o_ - outStart_),
                                    static_cast<std::size_t>(at - marks_->text), marks_->source});
  }
  // The divisions among the window's bytes [from, to), which go out at o_.
  [[gnu::always_inline]] TRIMWELL_BLOCK_TARGET void NoteDivisions(std::uint64_t divisions, unsigned from,
                                                                  unsigned to) {
    divisionsWritten_.Note(divisions, from, to, static_cast<std::uint32_t>(o_ - outStart_));
  }

  const char* const from_;
  const char* const end_;
  char* const outStart_;
  const char* const outLimit_;
  GapMarks* const marks_;
  WrittenDivisions& divisionsWritten_;
  GapDivisions divisionsOut_{};
  const char* next_;
  const char* written_;
  const char* lastTail_ = nullptr;
  std::int32_t lineEnds_ = 0;
  const char* p_;  // where the window starts
  char* o_;        // where the output goes on
  // Line ends of literal openers since the last gap taken, of literals
  // written (those read in a window are the Window's, read again if the next
  // window starts before them).
  std::int32_t writtenLiteralLineEnds_ = 0;
  bool afterLiteral_ = false;  // the window starts right after a literal written
  bool startDivides_ = false;  // the window starts at a "/" found to divide
  bool nextDivides_ = false;   // ... and the token at next_ is one
};

template <bool kMarks, bool kCompact>
TRIMWELL_BLOCK_TARGET GapWindowRun TakeWindows(const char* from, const char* end, char*& out, const char* outLimit,
                                               GapDivisions divisionsOut, GapMarks* marks) {
  WrittenDivisions divisionsWritten;
  return WindowRun<kMarks, kCompact>(from, end, out, outLimit, marks, divisionsWritten).Take(out, divisionsOut);
}

}  // namespace
bool GapWindowsAvailable() { return simd_native::BlocksAvailable(); }

GapWindowRun TakeGapWindows(const char* from, const char* end, char*& out, const char* outLimit,
                            GapDivisions divisions, GapMarks* marks, bool compact) {
  if (compact) {
    if (marks != nullptr) return TakeWindows<true, true>(from, end, out, outLimit, divisions, marks);
    return TakeWindows<false, true>(from, end, out, outLimit, divisions, nullptr);
  }
  if (marks != nullptr) return TakeWindows<true, false>(from, end, out, outLimit, divisions, marks);
  return TakeWindows<false, false>(from, end, out, outLimit, divisions, nullptr);
}

