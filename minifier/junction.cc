// Context: the output read back as tokens, with a stack of what each open
// bracket opened. After acorn's token contexts (each token updates a stack
// and one flag, whether an expression may start), with the brace kinds that
// the junction rules need.
#include "minifier/junction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "minifier/keywords.h"
#include "minifier/literals.h"
#include "minifier/line_breaks.h"
#include "minifier/plain_text.h"
#include "tokenizer/lexical.h"
#include "tokenizer/unicode_space.h"

namespace {

constexpr std::size_t kNone = ~std::size_t{0};

// Is `w` the word `word`? Its length first, then its bytes in a few loads.
template <std::size_t N>
bool IsWord(std::string_view w, const char (&word)[N]) {
  return w.size() == N - 1 && Is(w, word);
}

// After the «)» of a «(» that follows `word`: a "/" opens a regular
// expression after the head of if, while, for or with, divides after any
// other; «for await (» is the context's to tell.
RegexAfter AfterHeadOf(std::string_view word) {
  if (IsStatementHead(word)) return RegexAfter::Yes;
  if (RoleOf(word) == WordRole::Await) return RegexAfter::Ask;
  return RegexAfter::No;
}

// The output so far: what is written, then what is held back. Read from
// its end back, where code stands: the first quote met closes a string, and
// a "/" divides or closes a regular expression.
struct Tail {
  std::string_view written, held;
  std::size_t Size() const { return written.size() + held.size(); }
  unsigned char operator[](std::size_t i) const {
    return static_cast<unsigned char>(i < written.size() ? written[i] : held[i - written.size()]);
  }
  // The word that ends right before `end` (after white space), as [start, end).
  // `afterSlash` is set when a "/" stands right before it: the flags of a
  // regular expression («/a/if»), or a keyword after a division, which no
  // valid text has; only the context reads which.
  std::string_view WordBefore(std::size_t end, std::string& buffer, bool& afterSlash) const {
    afterSlash = false;
    while (end > 0 && (*this)[end - 1] <= 32) --end;
    std::size_t start = end;
    while (start > 0 && IsNameByte((*this)[start - 1]) && end - start <= 8) --start;
    if (start == end || end - start > 8) return {};
    afterSlash = start > 0 && (*this)[start - 1] == '/';
    // «a.if», «a. if» (a comment stood after the dot), «1.if» (the
    // number's), «\u0069f»: no keyword; «...if» and «1. if» are one, as is
    // the word after a backslash that begins no escape («\if»), as the
    // context reads them.
    std::size_t before = start;
    while (before > 0 && (*this)[before - 1] <= 32) --before;
    if (before > 0 && (*this)[before - 1] == '.' && !SpreadEndsAt(before) &&
        (before == start || !IntegerEndsAt(before - 1)))
      return {};
    if (start > 0 && (*this)[start - 1] == '\\' && (*this)[start] == 'u') return {};
    buffer.clear();
    for (std::size_t k = start; k < end; ++k) buffer += static_cast<char>((*this)[k]);
    return buffer;
  }
  // The opening quote of the string that the quote at `close` closes: the
  // same quote with an even run of backslashes before it (a string holds
  // its own quote only escaped, and no line break); kNone if not after `stop`.
  std::size_t StringStart(std::size_t close, std::size_t stop) const {
    const unsigned char quote = (*this)[close];
    for (std::size_t i = close; i > stop;) {
      const unsigned char c = (*this)[--i];
      if (c == '\n' || c == '\r') return kNone;
      if (c != quote) continue;
      std::size_t slashes = 0;
      while (slashes < i && (*this)[i - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 != 0) continue;
      // Right after a quote or a backslash no valid text has a string, and
      // the bytes may pair otherwise when read forward («'a(' '' \ ''»).
      if (i > 0) {
        const unsigned char before = (*this)[i - 1];
        if (before == '\'' || before == '"' || before == '`' || before == '\\') return kNone;
      }
      return i;
    }
    return kNone;
  }
  // Do the bytes before `end` end with the digits of a decimal integer
  // («1», «1_000», «...2»), not a fraction's («.5», «1.5») or a name's, that
  // a «.» right after would join («2.»)? A run of dots before digits is read
  // as the scanner reads it: a decimal integer before it takes the first dot
  // as its decimal point, a «?» before it takes the first dot into «?.»,
  // then each «...» is a spread, and a dot left over begins a fraction
  // («1....5» is «1.» «...» «5»; «1...5» is «1.» «.» «.5»; «?...5» is «?.»
  // «.» «.5»).
  // That goes back over at most kDotRuns runs of dots; digits further back
  // count as no integer.
  bool IntegerEndsAt(std::size_t end) const {
    constexpr int kDotRuns = 16;
    std::size_t dots[kDotRuns];
    int runs = 0;
    bool integer = false;  // the digits furthest back
    for (std::size_t e = end;;) {
      std::size_t start = e;
      while (start > 0 && (IsDigitByte((*this)[start - 1]) || (*this)[start - 1] == '_')) --start;
      if (start == e || !IsDigitByte((*this)[start])) {
        if (runs == 0) return false;
        break;  // the dots follow no digits
      }
      if (LegacyOctal(start, e)) {  // «07.x» is «07» «.x»
        if (runs == 0) return false;
        break;
      }
      if (start == 0 || (!IsNameByte((*this)[start - 1]) && (*this)[start - 1] != '.')) {
        integer = start == 0 || !ExponentSignAt(start - 1);  // «1e+2.in» is «1e+2» «.in»
        break;
      }
      if ((*this)[start - 1] != '.' || runs == kDotRuns) break;  // a name's digits or an exponent's
      std::size_t d = start;
      while (d > 0 && (*this)[d - 1] == '.') --d;
      dots[runs++] = start - d;
      if (OptionalChainTakesDot(d)) --dots[runs - 1];
      e = d;
    }
    while (runs > 0) {
      const std::size_t run = dots[--runs] - (integer ? 1 : 0);
      integer = run != 0 && run % 3 == 0;
    }
    return integer;
  }
  // Is the byte at `i` the sign of a number's exponent («1e+2», «.5E-3»)?
  bool ExponentSignAt(std::size_t i) const {
    const unsigned char c = (*this)[i];
    if ((c != '+' && c != '-') || i < 2 || ((*this)[i - 1] | 0x20) != 'e') return false;
    std::size_t j = i - 1;
    while (j > 0 && (IsNameByte((*this)[j - 1]) || (*this)[j - 1] == '.')) --j;
    return ExponentMarkerAt(j, i - 1);
  }
  // Do the tokens read forward from `k`, a token's start, as the context
  // reads them, take the «e» at `e` for a number's exponent («1e», «.5e»,
  // «1..5e», «07.5e»), not for a name's byte or a number's rest («0x1e»,
  // «1e31e», «10n1e»)?
  bool ExponentMarkerAt(std::size_t k, std::size_t e) const {
    const auto digits = [&](std::size_t q) { return IsDigitByte((*this)[q]) || (*this)[q] == '_'; };
    while (k < e) {
      const unsigned char c = (*this)[k];
      if (c == '.' && !IsDigitByte((*this)[k + 1])) {  // a dot of its own
        ++k;
        continue;
      }
      if (IsDigitByte(c) || c == '.') {
        const std::size_t start = k;
        const unsigned char radix = (*this)[k + 1] | 0x20;
        if (c == '0' && (radix == 'x' || radix == 'o' || radix == 'b')) {
          k += 2;
        } else {
          while (k < e && digits(k)) ++k;
          if (k < e && (*this)[k] == '.' && !LegacyOctal(start, k)) {
            ++k;
            while (k < e && digits(k)) ++k;
          }
          if (k == e) return true;
          if (((*this)[k] | 0x20) == 'e') ++k;
        }
      }
      // A name, or the rest of a number («1n», «0xF», an exponent's digits).
      while (k <= e && IsNameByte((*this)[k])) ++k;
    }
    return false;
  }
  // Are the digits [start, end) a legacy octal integer («07»), which takes
  // no decimal point?
  bool LegacyOctal(std::size_t start, std::size_t end) const {
    if (end - start < 2 || (*this)[start] != '0') return false;
    for (std::size_t i = start + 1; i < end; ++i)
      if ((*this)[i] < '0' || (*this)[i] > '7') return false;
    return true;
  }
  // Does a «?» right before the dot at `d` take it into «?.», as the context
  // reads it («?..» is «?.» «.»)? Not where a digit follows the dot («?.5»
  // is «?» «.5»), nor after an even run of «?», which are «??» each.
  bool OptionalChainTakesDot(std::size_t d) const {
    if (d == 0 || (*this)[d - 1] != '?' || d + 1 >= Size() || IsDigitByte((*this)[d + 1])) return false;
    std::size_t q = d - 1;
    while (q > 0 && (*this)[q - 1] == '?') --q;
    return (d - q) % 2 == 1;
  }
  // Do the dots right before `end` end with a spread's «...», as the scanner
  // reads them (see IntegerEndsAt)?
  bool SpreadEndsAt(std::size_t end) const {
    std::size_t d = end;
    while (d > 0 && (*this)[d - 1] == '.') --d;
    std::size_t run = end - d;
    if (d > 0 && IntegerEndsAt(d)) --run;  // its decimal point
    if (run > 1 && OptionalChainTakesDot(d)) --run;
    return run != 0 && run % 3 == 0;
  }
};

}  // namespace

RegexAfter RegexAfterLiteral(std::string_view written, std::string_view held) {
  const Tail out{written, held};
  std::size_t i = out.Size();
  while (i > 0 && out[i - 1] <= 32) --i;  // a separator written after it
  if (i == 0) return RegexAfter::No;
  const unsigned char quote = out[--i];
  if (quote == '`') return RegexAfter::No;  // a template
  if (quote != '"' && quote != '\'') return RegexAfter::Ask;  // an HTML comment after it
  // Its opening quote: the same quote with no backslash before it (strings
  // hold no line break, and an escaped quote has an odd run of them).
  for (;;) {
    if (i == 0) return RegexAfter::No;
    if (out[--i] != quote) continue;
    std::size_t slashes = 0;
    while (slashes < i && out[i - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) break;
  }
  std::string buffer;
  bool afterSlash = false;
  const std::string_view word = out.WordBefore(i, buffer, afterSlash);
  if (afterSlash) return RegexAfter::Ask;
  // `from` names a module only after import or export («let from "m"» is
  // no module's name): the context tells.
  if (word == "from") return RegexAfter::Ask;
  return word == "import" ? RegexAfter::Yes : RegexAfter::No;
}

RegexAfter RegexAfterDot(std::string_view written, std::string_view held) {
  const Tail out{written, held};
  std::size_t i = out.Size();
  while (i > 0 && out[i - 1] <= 32) --i;
  if (i == 0 || out[i - 1] != '.') return RegexAfter::Ask;
  // After the digits of an integer the «.» is its decimal point, as the
  // context reads «2.»; digits right after a "/" may be a regular
  // expression's flags («/a/1.», which no valid text has): the context tells.
  // Nor does a look back read the dots of «?.» apart from those after them
  // («?....1.»). Both go to the context, as does a number too long to look over.
  constexpr std::size_t kReach = 64;
  std::size_t number = i - 1;
  while (number > 0 && i - number < kReach &&
         (IsNameByte(out[number - 1]) || out[number - 1] == '.' || out.ExponentSignAt(number - 1)))
    --number;
  if (number > 0 && (i - number == kReach || out[number - 1] == '/' || out[number - 1] == '?')) return RegexAfter::Ask;
  return out.IntegerEndsAt(i - 1) ? RegexAfter::No : RegexAfter::Yes;
}

bool EndsSpread(const char* begin, const char* end) {
  const Tail text{std::string_view(begin, static_cast<std::size_t>(end - begin)), {}};
  return text.SpreadEndsAt(text.Size());
}

bool IsLegacyOctalAndDot(std::string_view number) {
  return number.size() >= 3 && number.back() == '.' &&
         IsLegacyOctal(number.data(), number.data() + number.size() - 1);
}

bool EndsWithInteger(std::string_view written, std::string_view held) {
  const Tail out{written, held};
  return out.IntegerEndsAt(out.Size());
}

// Does an «=>» end right before `at`, white space apart?
bool ArrowBefore(const Tail& out, std::size_t at) {
  while (at > 0 && out[at - 1] <= 32) --at;
  return at >= 2 && out[at - 1] == '>' && out[at - 2] == '=';
}

RegexAfter RegexAfterParen(std::string_view written, std::string_view held, std::size_t* reached,
                           std::span<const std::size_t> divisions) {
  const Tail out{written, held};
  const std::size_t size = out.Size();
  std::size_t i = size;
  struct Reached {  // tells the caller where the look stopped, however it ends
    std::size_t* at;
    const std::size_t& i;
    ~Reached() {
      if (at != nullptr) *at = i;
    }
  } tell{reached, i};
  const auto at = [&](std::size_t i) { return out[i]; };
  constexpr std::size_t kReach = 4096;
  const std::size_t stop = size > kReach ? size - kReach : 0;
  while (i > stop && at(i - 1) <= 32) --i;
  if (i == 0 || at(i - 1) != ')') return RegexAfter::Ask;  // an HTML comment after it
  // The matching «(», every bracket matched on the way (a text where they do
  // not match goes to the context, as it would read it). Brackets in a
  // literal would miscount: strings are passed whole, and a "/" only where
  // the rules wrote it as a division, as the bytes alone cannot tell a
  // division from the end of a regular expression.
  char closers[64];
  std::size_t depth = 0;
  while (i > stop) {
    const unsigned char c = at(--i);
    if ((c == ')' || c == ']' || c == '}') && ArrowBefore(out, i)) {
      return RegexAfter::Ask;  // «if (=>) /re/», which no valid text has: the context reads it
    } else if (c == '"' || c == '\'') {
      i = out.StringStart(i, stop);
      if (i == kNone) return RegexAfter::Ask;
    } else if (c == '/') {
      if (!std::binary_search(divisions.begin(), divisions.end(), i)) return RegexAfter::Ask;
    } else if (c == '`' || c == '\\') {
      return RegexAfter::Ask;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == sizeof closers) return RegexAfter::Ask;
      closers[depth++] = static_cast<char>(c);
    } else if (c == '(' || c == '[' || c == '{') {
      const char closer = c == '(' ? ')' : c == '[' ? ']' : '}';
      if (depth == 0 || closers[depth - 1] != closer) return RegexAfter::Ask;
      if (--depth == 0) break;
    }
  }
  if (depth != 0) return RegexAfter::Ask;
  std::string buffer;
  bool afterSlash = false;
  const std::string_view word = out.WordBefore(i, buffer, afterSlash);
  return afterSlash ? RegexAfter::Ask : AfterHeadOf(word);
}

// The end of the word bytes from `p` on: a Unicode space ends them, as
// white space does.
const char* WordBytesEnd(const char* p, const char* end) {
  while (p < end) {
    const auto b = static_cast<unsigned char>(*p);
    if (!IsNameByte(b) || (b >= 0x80 && UnicodeSpaceAt(p, end) != 0)) break;
    ++p;
  }
  return p;
}

Context::Context() { stack_.push_back(Open{Frame::Block}); }

void Context::Reset() {
  std::vector<Open> stack = std::move(stack_);
  stack.clear();
  *this = Context(NoStack{});
  stack_ = std::move(stack);
  stack_.push_back(Open{Frame::Block});
}

Context::Edges Context::PieceEdges() const {
  Edges edges{outerClosers_, {}};
  for (std::size_t i = 1; i < stack_.size(); ++i) {
    const Frame f = stack_[i].frame;
    edges.open.push_back(f == Frame::Block || f == Frame::FunctionBody || f == Frame::FunctionExpr ||
                         f == Frame::ArrowBody);
  }
  return edges;
}

bool Context::InStatements() const {
  switch (stack_.back().frame) {
    case Frame::Block: case Frame::FunctionBody: case Frame::FunctionExpr: case Frame::ArrowBody:
      return true;
    default:
      return false;
  }
}

// Where a statement may start: `function` there declares, «{» opens a block.
bool Context::StatementStart() const {
  if (!InStatements()) return false;
  switch (last_) {
    case Last::Start: case Last::Statement:
      return true;
    case Last::CloseBrace:
      if (closed_ == Frame::Block || closed_ == Frame::FunctionBody || closed_ == Frame::ClassDecl) return true;
      return after_.newline;  // «x = {}\nfunction f() {}»: a semicolon is inserted
    case Last::CloseParen:
      return closed_ == Frame::Head || closed_ == Frame::ForHead || after_.newline;
    case Last::Keyword:
      return lastWord_ == Word::BlockNext || lastWord_ == Word::Export || lastWord_ == Word::Default ||
             (after_.newline && lastWord_ == Word::EndsAtBreak);
    case Last::Name: case Last::Operand: case Last::PostfixIncDec:
      return after_.newline;
    default:
      return false;
  }
}

const Context::Open* Context::Function() const {
  bool computedKey = false;  // the frame above is the computed name of an element of a class
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const bool inKey = computedKey;
    computedKey = false;
    switch (it->frame) {
      case Frame::FunctionBody: case Frame::FunctionExpr: case Frame::ArrowBody: case Frame::ArrowExpr:
        return &*it;
      case Frame::Params:
        if (it->ofFunction) return &*it;  // a default value's («function f(a = yield) {}», «{ m(a = yield) {} }»)
        break;
      case Frame::ClassDecl: case Frame::ClassExpr:
        if (inKey) break;  // «class { [await x]() {} }»: as around the class
        return &*it;  // a field's value: neither `yield` nor `await` is a keyword there
      case Frame::Bracket:
        computedKey = it->computedKey;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

void Context::Token(Last kind, bool exprAllowed) {
  if (stack_.size() == 1 && !outerClosers_.empty()) outerClosers_.back() = true;
  last_ = kind;
  exprAllowed_ = exprAllowed;
  lastWord_ = Word::Name;
  after_ = AfterToken{};
}

void Context::Name(std::string_view w) {
  if (last_ == Last::Dot) {  // «a.if», «a?.of»: a property
    Token(Last::Name, false);
    return;
  }
  ElementInBottom(after_.newline && last_ == Last::Keyword && (lastWord_ == Word::Function || lastWord_ == Word::Class));
  const Keyword* const keyword = FindKeyword(w);
  const Word k = keyword != nullptr ? keyword->role : Word::Name;
  const bool regex = keyword != nullptr && (keyword->flags & kRegexAfter) != 0;  // a "/" after it opens a regular expression
  const bool nameLike = k == Word::Name || k == Word::Static || k == Word::From || k == Word::Async ||
                        k == Word::Of || k == Word::Yield || k == Word::Await;
  if (nameLike && DeclaredNameOrLabel()) return;
  if (atKey_ && ElementKey(w, k, regex)) return;
  switch (k) {
    case Word::Name: case Word::Static: case Word::From: PlainName(w, k); return;
    case Word::Operand: Token(Last::Operand, false); return;
    case Word::Async: AsyncWord(); return;
    case Word::Function: FunctionWord(regex); return;
    case Word::Class: ClassWord(regex); return;
    case Word::Of: OfWord(); return;
    case Word::Yield: case Word::Await: YieldOrAwait(k); return;
    case Word::Import: ImportWord(regex); return;
    case Word::Export:
      // A declaration where a statement starts in the text's own frame;
      // elsewhere a property's name («{export: 1}», «class { export() {} }»).
      if (stack_.size() == 1 && StatementStart()) module_ = moduleDeclaration_ = true;
      Token(Last::Keyword, regex);
      lastWord_ = k;
      return;
    case Word::For:
      Token(Last::Keyword, regex);
      after_.afterFor = true;
      return;
    case Word::Extends:
      Token(Last::Keyword, regex);
      after_.afterExtends = true;
      return;
    default: OtherKeyword(w, k, regex); return;  // Head, Control, BlockNext, EndsAtBreak, Default, Keyword
  }
}

// A name that var, let or const declares, or the label after break or
// continue on its line: a statement may end after it, and a "/" on the next
// line opens a regular expression («var x\n/re/», «break l\n/re/»). No
// valid text has one on the same line, where it divides as in the rules.
bool Context::DeclaredNameOrLabel() {
  Open& top = stack_.back();
  if (top.bindingNext || after_.afterLet) {
    const bool doubtful = after_.afterLet && letDoubtful_;
    top.declaring = true;
    top.bindingNext = false;
    Token(Last::Name, true);
    after_.statementMayEnd = true;
    after_.lastDoubtful = doubtful;
    return true;
  }
  if (after_.breakLabelNext && !after_.newline) {
    Token(Last::Name, true);
    after_.statementMayEnd = true;
    return true;
  }
  return false;
}

// Where an element's name may stand: the name, or a word that may stand
// before it; `class` and `function` begin nothing there («class A { class()
// {} static {} }»). Whether that was the whole of the word's reading.
bool Context::ElementKey(std::string_view w, Word k, bool regex) {
  Open& top = stack_.back();
  top.methodNext = true;
  if (k == Word::Async || k == Word::Static || IsWord(w, "get") || IsWord(w, "set")) {
    top.keyNext = true;
    top.asyncNext = k == Word::Async && !top.elementStar;  // «*async() {}» is the name
  }
  if (k != Word::Function && k != Word::Class) return false;
  Token(Last::Keyword, regex);
  return true;
}

// An identifier, `static` or `from`. `let` declares in the head of for and
// where a statement of a list starts; as the one statement of if, while,
// for, with, else or do, or within an expression, it is a name («if (a)
// let\nx»).
void Context::PlainName(std::string_view w, Word k) {
  const bool afterAsync = after_.afterAsync && !after_.newline;
  const bool let = IsWord(w, "let");
  const bool declares =
      let && (stack_.back().frame == Frame::ForHead ||
              (StatementStart() && !(last_ == Last::CloseParen && (closed_ == Frame::Head || closed_ == Frame::ForHead)) &&
               !(last_ == Last::Keyword && lastWord_ == Word::BlockNext)));
  Token(Last::Name, false);
  lastWord_ = k;
  after_.nameAfterAsync = afterAsync;
  after_.afterLet = declares;
  // In a piece's bottom frame, whose kind is unknown, whether it declares is too.
  letDoubtful_ = let && partial_ && stack_.size() == 1;
}

void Context::AsyncWord() {
  const bool afterAsync = after_.afterAsync && !after_.newline;
  const bool start = StatementStart();
  Token(Last::Name, false);
  after_.nameAfterAsync = afterAsync;  // «async async => {}»
  after_.afterAsync = true;
  asyncStatementStart_ = start;
}

void Context::FunctionWord(bool regex) {
  const bool afterAsync = after_.afterAsync && !after_.newline;
  const bool declaration = afterAsync ? asyncStatementStart_ : StatementStart();
  Token(Last::Keyword, regex);
  lastWord_ = Word::Function;
  Open& top = stack_.back();
  top.functionNext = true;
  top.functionDeclaration = declaration;
  top.functionGenerator = false;
  top.functionAsync = afterAsync;
}

void Context::ClassWord(bool regex) {
  const bool declaration = StatementStart();
  Token(Last::Keyword, regex);
  lastWord_ = Word::Class;
  Open& top = stack_.back();
  if (top.classNext) {  // a class expression after `extends`
    top.outerClassNext = true;
    top.outerClassDeclaration = top.classDeclaration;
  }
  top.classNext = true;
  top.classDeclaration = declaration;
}

// `of` after the left side in the head of `for` («for (x of y)»); elsewhere
// a name («of / 2»). «for (let of of x)» declares a name `of`; «for ((x) of y)».
void Context::OfWord() {
  if (stack_.back().frame == Frame::ForHead && ((last_ == Last::Name && !after_.afterLet) || last_ == Last::Operand ||
                                                last_ == Last::CloseBrace || last_ == Last::CloseParen)) {
    Token(Last::Keyword, true);
    return;
  }
  const bool afterAsync = after_.afterAsync && !after_.newline;
  Token(Last::Name, false);
  after_.nameAfterAsync = afterAsync;  // «async of => {}»
}

// `yield` and `await`: keywords as the function around them has it.
void Context::YieldOrAwait(Word k) {
  const bool afterAsync = after_.afterAsync && !after_.newline;
  const bool afterFor = after_.afterFor;
  metYieldOrAwait_ = true;
  const Open* fn = Function();
  bool keyword;
  bool doubtful = false;
  if (fn == nullptr) {
    // At the top: `await` is a keyword in a module, `yield` in none. In a
    // piece, the function around it is unknown.
    keyword = k == Word::Await && module_;
    doubtful = partial_;
  } else {
    keyword = k == Word::Yield ? fn->generator : fn->async;
  }
  if (keyword) {
    Token(Last::Keyword, true);
    if (k == Word::Yield) lastWord_ = Word::EndsAtBreak;
  } else {
    Token(Last::Name, false);
    after_.nameAfterAsync = afterAsync;  // «async yield => {}»
  }
  after_.lastDoubtful = doubtful;
  if (k == Word::Await && afterFor) after_.afterFor = true;  // «for await (»
}

// Where a statement starts in the text's own frame, a declaration, but for
// «import(» and «import.meta»: the token after it tells (see BeforeToken).
// Elsewhere a call, «import.meta», or a property's name («{import: 1}»).
void Context::ImportWord(bool regex) {
  const bool statement = stack_.size() == 1 && StatementStart();
  Token(Last::Keyword, regex);
  lastWord_ = Word::Import;
  importStatement_ = statement;
}

// After `return`, `typeof`, `else`, ... an operand may start; after `if`,
// `var`, `try`, ... what the word rules see as a name, no "/" that is valid
// there (keywords.h decides for both). A `with` right after a module's name
// begins its attributes.
void Context::OtherKeyword(std::string_view w, Word k, bool regex) {
  const bool attributes = after_.moduleNameEnd && IsWord(w, "with");
  Token(Last::Keyword, regex);
  after_.attributesNext = attributes;
  lastWord_ = k;
  Open& top = stack_.back();
  if (k != Word::Keyword) top.declaring = false;  // another statement
  if (IsWord(w, "var") || IsWord(w, "const")) top.declaring = top.bindingNext = true;
  // The label after break or continue: a "/" on the next line opens a
  // regular expression («break l\n/re/»).
  if (k == Word::EndsAtBreak && (IsWord(w, "break") || IsWord(w, "continue"))) after_.breakLabelNext = true;
}

void Context::OpenParen() {
  Open& top = stack_.back();
  Open o{Frame::Paren};
  o.at = tokenAt_;
  // As the look back over the output has it (RegexAfterParen), whatever
  // the frame: the word right before the «(».
  o.headWord = (last_ == Last::Keyword && lastWord_ == Word::Head) || after_.afterFor;
  o.doubt = bottomUnknown_ && stack_.size() == 1;
  o.afterAsync = after_.afterAsync && !after_.newline;
  const bool element = top.frame == Frame::ClassDecl || top.frame == Frame::ClassExpr || top.frame == Frame::Object;
  if (top.functionNext) {
    o.frame = Frame::Params;
    o.ofFunction = true;
    o.declaration = top.functionDeclaration;
    o.generator = top.functionGenerator;
    o.async = top.functionAsync;
    top.functionNext = false;
  } else if (element) {
    // A method's parameters («{ m() {} }», «class { *g() {} }»), or a call
    // in a value: the same for what follows the «)».
    o.frame = Frame::Params;
    o.generator = top.elementStar;
    o.async = top.elementAsync;
    o.ofFunction = o.method = methodParen_;
    top.elementStar = top.elementAsync = false;
  } else if (last_ == Last::Keyword && (lastWord_ == Word::Head || lastWord_ == Word::Control) && InStatements()) {
    o.frame = Frame::Head;
  } else if (after_.afterFor && InStatements()) {
    o.frame = Frame::ForHead;
  }
  stack_.push_back(o);
  Token(Last::Punct, true);
}

void Context::OpenBrace() {
  Open& top = stack_.back();
  ElementInBottom((last_ == Last::CloseParen && closed_ == Frame::Paren && !after_.lastDoubtful && !top.classNext) ||
                  (last_ == Last::Name && lastWord_ == Word::Static && !after_.newline));
  Open o{Frame::Object};
  o.doubt = bottomUnknown_ && stack_.size() == 1;
  if (last_ == Last::CloseParen && closed_ == Frame::Params && true) {
    o.frame = closedOpen_.declaration ? Frame::FunctionBody : Frame::FunctionExpr;
    o.generator = closedOpen_.generator;
    o.async = closedOpen_.async;
    o.method = closedOpen_.method;
  } else if (last_ == Last::Arrow) {
    o.frame = Frame::ArrowBody;
    o.async = arrowAsync_;
  } else if (top.classNext && !after_.afterExtends) {
    o.frame = top.classDeclaration ? Frame::ClassDecl : Frame::ClassExpr;
    top.classNext = top.outerClassNext;
    top.classDeclaration = top.outerClassDeclaration;
    top.outerClassNext = false;
  } else if (top.frame == Frame::ClassDecl || top.frame == Frame::ClassExpr) {
    if (last_ == Last::Name && lastWord_ == Word::Static) {  // a static block
      o.frame = Frame::Block;
      o.method = true;
    }
  } else if (last_ == Last::Keyword && lastWord_ == Word::Default) {
    o.frame = Frame::Object;  // «export default {»
  } else if ((last_ == Last::Keyword && lastWord_ == Word::Export) || after_.attributesNext) {
    o.frame = Frame::ExportList;  // an export list, or an import's attributes
  } else if (last_ == Last::Keyword && lastWord_ == Word::Control) {
    o.frame = Frame::Block;  // «catch {», with no binding
  } else if (last_ == Last::CloseParen && InStatements()) {
    o.frame = Frame::Block;  // «if (a) {», «f()\n{»
  } else if (StatementStart()) {
    o.frame = Frame::Block;
  }
  const bool statements = o.frame != Frame::Object && o.frame != Frame::ExportList && o.frame != Frame::ClassDecl &&
                          o.frame != Frame::ClassExpr;
  o.keyNext = o.frame == Frame::Object || o.frame == Frame::ClassDecl || o.frame == Frame::ClassExpr;
  stack_.push_back(o);
  Token(statements ? Last::Statement : Last::Punct, true);
}

void Context::Close(char c) {
  if (stack_.size() == 1) {
    // A closer with nothing open: in a piece, its opener stood before the
    // piece's start, and what it closed is unknown.
    closed_ = c == '}' ? Frame::Block : Frame::Paren;
    const bool readBefore = !outerClosers_.empty() && outerClosers_.back();
    Token(c == '}' ? Last::CloseBrace : c == ')' ? Last::CloseParen : Last::Operand, c == '}');
    if (!outerClosers_.empty()) outerClosers_.back() = readBefore;  // a closer reads nothing in the frame
    if (partial_) outerClosers_.push_back(false);
    after_.lastDoubtful = partial_;
    return;
  }
  closedOpen_ = stack_.back();
  closed_ = closedOpen_.frame;
  stack_.pop_back();
  if (c == '}' && closedOpen_.method) stack_.back().keyNext = true;      // the next element
  if (c == ']' && closedOpen_.computedKey) stack_.back().methodNext = true;  // «[a]() {}»
  const bool paren = closed_ == Frame::Paren || closed_ == Frame::Head || closed_ == Frame::ForHead ||
                     closed_ == Frame::Params;
  mismatched_ |= (c == ')') != paren || (c == ']') != (closed_ == Frame::Bracket);
  switch (c) {
    case ')':
      Token(Last::CloseParen, closedOpen_.headWord);
      break;
    case ']':
      Token(Last::Operand, false);
      break;
    default:
      // After a block, a declaration, an arrow function's body or an export
      // list a statement may start; after an object literal, a function or
      // class expression an operator follows.
      Token(Last::CloseBrace, closed_ == Frame::Block || closed_ == Frame::FunctionBody ||
                                  closed_ == Frame::ClassDecl || closed_ == Frame::ArrowBody ||
                                  closed_ == Frame::ExportList);
      break;
  }
  after_.lastDoubtful = closedOpen_.doubt;
}

// What a punctuator at p tells of the tokens before it.
void Context::BeforePunctuator(const char* p) {
  const char c = *p;
  tokenAt_ = read_ + static_cast<std::size_t>(p - readBase_);
  Open& top = stack_.back();
  // After `function` or `class`, what begins no function or class («class()
  // {}», «function = 1»; «function() {}» where a declaration stands).
  if (last_ == Last::Keyword)
    ElementInBottom((lastWord_ == Word::Function && c != '*' && (c != '(' || top.functionDeclaration)) ||
                    (lastWord_ == Word::Class && c != '{'));
  top.bindingNext = false;  // a pattern or a value, not a name declared
  if (after_.afterLet && (c == '{' || c == '[')) top.declaring = true;  // «let {a} = b, c», «let [a] = b, c»
}

void Context::EqualsOrArrow(const char*& p, const char* end) {
  if (p + 1 < end && p[1] == '>') {
    p += 2;
    Arrow();
    return;
  }
  ++p;
  Token(Last::Punct, true);
}

// «<», «<<», or an HTML-like comment's «<!--».
void Context::Less(const char*& p, const char* end) {
  if (HtmlCommentAt(p, end, false) && HtmlComments()) {  // a comment to the end of the line, in a script
    SkipLine(p, end);
    return;
  }
  p += p + 1 < end && p[1] == '<' ? 2 : 1;  // «<<» is one token: «a<<!--b» is «a << !--b»
  Token(Last::Punct, true);
}

void Context::OpenBracket() {
  Open o{Frame::Bracket};
  o.computedKey = atKey_;
  stack_.push_back(o);
  Token(Last::Punct, true);
}

// A «}» that closes a template's «${», or a bracket.
void Context::CloseBrace(const char*& p, const char* end) {
  if (stack_.size() > 1 && stack_.back().frame == Frame::Subst) {
    stack_.pop_back();
    SkipTemplateText(p, end);
    return;
  }
  Close('}');
}

void Context::Semicolon() {
  Open& top = stack_.back();
  top.ternaries = 0;
  top.elementStar = top.elementAsync = false;
  top.keyNext = true;  // in a class body, the next element
  top.declaring = false;
  moduleDeclaration_ = false;
  Token(InStatements() ? Last::Statement : Last::Punct, true);
}

void Context::Comma() {
  Open& top = stack_.back();
  top.elementStar = top.elementAsync = false;
  top.keyNext = true;  // in an object literal, the next property
  top.bindingNext = top.declaring;  // «var a = 1, b»
  Token(Last::Punct, true);
}

// The «:» of a «?», or of a label, a case or a property.
void Context::Colon() {
  Open& top = stack_.back();
  top.elementStar = top.elementAsync = false;
  if (top.ternaries > 0) {
    --top.ternaries;
    Token(Last::Punct, true);
  } else {
    Token(InStatements() ? Last::Statement : Last::Punct, true);  // a label or a case
  }
}

// «??», «??=», «?.», or the «?» of a conditional.
void Context::Question(const char*& p, const char* end) {
  const char c1 = p + 1 < end ? p[1] : 0;
  if (c1 == '?') {
    p += 2;
    Token(Last::Punct, true);
  } else if (c1 == '.' && !(p + 2 < end && IsDigitByte(static_cast<unsigned char>(p[2])))) {
    p += 2;  // «?.»; «a?.5:b» is a conditional
    Token(Last::Dot, true);  // a "/" after it opens a regular expression, as the rules have it
  } else {
    ++p;
    ++stack_.back().ternaries;
    Token(Last::Punct, true);
  }
}

// «...», or a «.» that begins no number.
void Context::Dots(const char*& p, const char* end) {
  if (p + 2 < end && p[1] == '.' && p[2] == '.') {
    p += 3;
    Token(Last::Punct, true);
  } else if (last_ == Last::Operand && tokenAt_ == integerEnd_) {
    // The decimal point of an integer read by an earlier call («2» and
    // then «.», as the rules write «2./ 1»): still the number.
    ++p;
    Token(Last::Operand, false);
  } else {
    ++p;
    // A "/" right after a property's "." (which no valid text has) opens
    // a regular expression, as after «...»; a number's own "." was read
    // with the number.
    Token(Last::Dot, true);
  }
}

void Context::Arrow() {
  // «async yield =>» in a piece: whether the arrow is async depends on
  // whether yield is a name there.
  if (last_ == Last::Name && after_.nameAfterAsync) doubtful_ |= after_.lastDoubtful;
  arrowAsync_ = (last_ == Last::CloseParen && closedOpen_.afterAsync) || (last_ == Last::Name && after_.nameAfterAsync);
  Token(Last::Arrow, true);
}

// «+», «-», «++», «--», or an HTML-like comment's «-->» at a line's start.
void Context::PlusOrMinus(const char*& p, const char* end) {
  const char c = *p;
  const char c1 = p + 1 < end ? p[1] : 0;
  if (c == '-' && HtmlCommentAt(p, end, after_.newline || last_ == Last::Start) && HtmlComments()) {
    SkipLine(p, end);
    return;
  }
  if (c1 != c) {
    ++p;
    Token(Last::Punct, true);
    return;
  }
  p += 2;
  // Prefix where an operand may start, or after a line break that ends the
  // statement before («a\n++b»).
  const bool endsExpression = last_ == Last::Name || last_ == Last::Operand || last_ == Last::CloseParen ||
                              last_ == Last::CloseBrace || last_ == Last::PostfixIncDec;
  // Which of the two it is follows from the token before: as doubtful.
  const bool doubtful = after_.lastDoubtful;
  if (exprAllowed_ || (after_.newline && endsExpression)) {
    Token(Last::PrefixIncDec, true);
  } else {
    Token(Last::PostfixIncDec, false);
  }
  after_.lastDoubtful = doubtful;
}

void Context::Star() {
  Open& top = stack_.back();
  ElementInBottom(last_ == Last::Start || last_ == Last::Statement || AfterStatementBrace());  // «*g() {}»
  if (last_ == Last::Keyword && lastWord_ == Word::Function) top.functionGenerator = true;
  if (atKey_) top.elementStar = top.keyNext = true;  // «*g() {}»
  Token(Last::Punct, true);
}

// A comment to the end of its line, from p on; one that runs into the end
// of the text is read again with the next.
void Context::SkipLine(const char*& p, const char* end) {
  const char* const start = p;
  p = LineCommentEnd(p, end);
  if (p == end) incomplete_ = start;
}

// Template text from p on, up to the closing backtick or a «${».
void Context::SkipTemplateText(const char*& p, const char* end) {
  const char* const start = p;
  if (const char* stop = TemplateTextEnd(p, end)) {
    inTemplate_ = false;
    if (*stop == '`') {
      p = stop + 1;
      Token(Last::Operand, false);
    } else {
      p = stop + 2;
      stack_.push_back(Open{Frame::Subst});
      Token(Last::Punct, true);
    }
    return;
  }
  // It goes on in the next call's text, read again from here.
  inTemplate_ = true;
  incomplete_ = start;
  p = end;
}

// Are the bytes from p to the end of the text punctuators that more bytes
// would read otherwise: a prefix of «=>», «??», «?.», «?.5» (which is no
// «?.»), «...», «<!--», «++», «--» or «-->», and so no token to settle yet?
bool Context::MayGoOn(const char* p, const char* end) {
  switch (end - p) {
    case 1:
      return *p == '=' || *p == '?' || *p == '.' || *p == '<' || *p == '+' || *p == '-';
    case 2:
      return (p[0] == '?' && p[1] == '.') || (p[0] == '.' && p[1] == '.') || (p[0] == '<' && p[1] == '!') ||
             (p[0] == '-' && p[1] == '-');
    case 3:
      return p[0] == '<' && p[1] == '!' && p[2] == '-';
    default:
      return false;
  }
}

// Keeps the context as it stands, before punctuator bytes that end the text.
void Context::SaveBeforeCut() {
  std::size_t below = stack_.size() - 1;
  while (below > 0 && stack_[below].frame == Frame::ArrowExpr) --below;
  std::vector<Open> stack = std::move(stack_);
  stack_.clear();
  beforeCut_.context = std::make_unique<Context>(*this);
  beforeCut_.context->stack_.assign(stack.begin() + static_cast<std::ptrdiff_t>(below), stack.end());
  beforeCut_.below = below;
  stack_ = std::move(stack);
}

// Goes back to the context that SaveBeforeCut kept, with the bytes after it
// in tail_. What a question made doubtful in between stays so.
void Context::ReadAgainFromCut() {
  const std::unique_ptr<Context> before = std::move(beforeCut_.context);
  std::vector<Open> stack = std::move(stack_);
  stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(beforeCut_.below), stack.end());
  stack.insert(stack.end(), before->stack_.begin(), before->stack_.end());
  const bool doubtful = doubtful_;
  *this = std::move(*before);
  stack_ = std::move(stack);
  doubtful_ |= doubtful;
}

void Context::Read(std::string_view text) {
  if (text.empty()) return;
  // Punctuators that ended the last call's text, which this one may go on,
  // are read again with it.
  if (beforeCut_.context) ReadAgainFromCut();
  // A token that ran into the end of the last call's text is read again
  // with this one: how the output is cut into calls changes nothing.
  std::string joined;
  std::size_t base = read_;
  if (!tail_.empty()) {
    base -= tail_.size();
    joined.reserve(tail_.size() + text.size());
    joined.append(tail_).append(text);
    tail_.clear();
    text = joined;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  readBase_ = p;
  read_ = base;
  if (inTemplate_) SkipTemplateText(p, end);
  const char* cut = nullptr;
  while (p < end && incomplete_ == nullptr) {
    if (cut == nullptr && end - p <= 3 && MayGoOn(p, end)) {
      SaveBeforeCut();
      cut = p;
    }
    p = Step(p, end);
  }
  read_ = base + text.size();
  if (incomplete_ != nullptr) {
    tail_.assign(incomplete_, end);
    incomplete_ = nullptr;
    beforeCut_.context.reset();  // what the tail holds is read again anyway
  } else if (cut != nullptr) {
    Context& before = *beforeCut_.context;
    before.tail_.assign(cut, end);
    before.read_ = read_;
    before.readBase_ = nullptr;
  }
}

RegexAfter Context::ParenFrom(Context& c, std::string_view written, std::size_t from, std::string_view held) {
  c.Reset();
  c.partial_ = c.bottomUnknown_ = true;
  c.last_ = Last::Name;
  c.exprAllowed_ = false;
  c.Read(written.substr(from));
  c.Read(held);
  // The «)» must close a «(» read here, with nothing on the way that
  // depended on what came before.
  if (c.doubtful_ || c.after_.lastDoubtful || c.mismatched_ || c.last_ != Last::CloseParen) return RegexAfter::Ask;
  std::string buffer;
  bool afterSlash = false;
  const std::string_view word = Tail{written, held}.WordBefore(from + c.closedOpen_.at, buffer, afterSlash);
  return afterSlash ? RegexAfter::Ask : AfterHeadOf(word);
}

std::size_t TemplateLiteralEnd(Context& context, std::string_view text, std::size_t open,
                               const std::function<Context&()>& around) {
  context.Reset();
  const std::size_t end = context.TemplateEnd(text, open);
  // Read again, inside the function around (and the module), where that can change it.
  if (!(context.MetYieldOrAwait() || context.MetHtmlComment()) || !around) return end;
  context.Reset();
  context.TakeFunctionOf(around(), text.data() + open, text.data() + text.size());
  return context.TemplateEnd(text, open);
}

void Context::TakeFunctionOf(Context& around, const char* at, const char* end) {
  module_ = around.module_;
  around.ArrowExpressionEdge(at, end);
  Open fn{Frame::FunctionBody};
  if (around.last_ == Last::Arrow) {  // the template is an arrow's body
    fn.async = around.arrowAsync_;
  } else if (const Open* outer = around.Function()) {
    fn.generator = outer->generator;
    fn.async = outer->async;
  } else {
    around.doubtful_ |= around.partial_;
    return;
  }
  stack_.push_back(fn);
}

std::size_t Context::TemplateEnd(std::string_view text, std::size_t open) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + open + 1;
  const std::size_t base = stack_.size();
  SkipTemplateText(p, end);
  while (stack_.size() > base && p < end && incomplete_ == nullptr) p = Step(p, end);
  const bool unclosed = stack_.size() > base || inTemplate_ || incomplete_ != nullptr;
  incomplete_ = nullptr;
  if (unclosed) return std::string_view::npos;
  return static_cast<std::size_t>(p - begin);
}

// Before the token at `p`: an arrow function's expression body begins
// after «=>» (but for «{»), where `await` and `yield` are as in the arrow
// (`yield` never a keyword, `await` in an async arrow), and ends before a
// «,», «;», «)», «]», «}», a «:» of no «?» of its own, or, after a line
// break, before what cannot go on from the token before (a semicolon is
// inserted: «x => a\nb», «x => () => {}\n(b)»).
void Context::ArrowExpressionEdge(const char* p, const char* end) {
  const auto c = static_cast<unsigned char>(*p);
  while (stack_.back().frame == Frame::ArrowExpr) {
    bool ends = c == ',' || c == ';' || c == ')' || c == ']' || c == '}' ||
                (c == ':' && stack_.back().ternaries == 0);
    if (!ends && after_.newline) {
      const bool endsExpression = last_ == Last::Name || last_ == Last::Operand || last_ == Last::CloseParen ||
                                  last_ == Last::CloseBrace || last_ == Last::PostfixIncDec;
      const unsigned char c1 = p + 1 < end ? static_cast<unsigned char>(p[1]) : 0;
      if (last_ == Last::CloseBrace && closed_ == Frame::ArrowBody) {
        // Nothing goes on from an arrow function's body but a «:» of «?»
        // («() => {}\n(b)»: a semicolon is inserted).
        ends = c != ':';
      } else if (endsExpression) {
        if (IsNameByte(c)) {
          const char* q = p;
          while (q < end && ContinuesName(static_cast<unsigned char>(*q))) ++q;
          const std::string_view w(p, static_cast<std::size_t>(q - p));
          ends = !IsInfixKeyword(w);
        } else {
          ends = c == '"' || c == '\'' || c == '{' || c == '!' || c == '~' || c == '#' ||
                 ((c == '+' || c == '-') && c1 == c);
        }
      }
    }
    if (!ends) break;
    stack_.pop_back();
  }
  if (last_ == Last::Arrow && c != '{' && !after_.arrowExprOpened) {
    Open body{Frame::ArrowExpr};
    body.async = arrowAsync_;
    stack_.push_back(body);
    after_.arrowExprOpened = true;
  }
}

namespace {

// The name at p, as far as the text goes.
std::string_view NameAt(const char* p, const char* end) {
  const char* q = p;
  while (q < end && ContinuesName(static_cast<unsigned char>(*q))) ++q;
  return std::string_view(p, static_cast<std::size_t>(q - p));
}

// Is the name at p, as far as the text goes, `word`?
bool NameIs(const char* p, const char* end, std::string_view word) { return NameAt(p, end) == word; }

}  // namespace

// Before the token at `p`, what it tells of those before it.
// A declaration list ends at a line break before a token that cannot go on
// from the last one, where a semicolon is inserted («var a\n!b, c» declares
// no `c`): after a name declared, anything but its value, another name or
// the `in` or `of` of a head of for; after the end of a value, what begins a
// statement and continues none (as for an arrow's expression body), after
// a postfix «++» what would call, index or tag it, and after an arrow's body
// in braces anything but a «,».
// An `import` where a statement starts is a declaration unless a «(»
// follows; «import.meta», wherever it stands, is a module's too. A module
// declaration ends, as far as a module's name goes, after an export that is
// no list and no «*», and after an export list that no `from` follows.
void Context::BeforeToken(const char* p, const char* end) {
  Open& top = stack_.back();
  if (!(top.declaring && after_.newline) && !moduleDeclaration_ && !(last_ == Last::Keyword && lastWord_ == Word::Import))
    return;
  const auto c = static_cast<unsigned char>(*p);
  const unsigned char c1 = p + 1 < end ? static_cast<unsigned char>(p[1]) : 0;
  if (top.declaring && after_.newline) {
    bool goesOn = true;
    if (last_ == Last::Name && after_.statementMayEnd) {
      goesOn = c == '=' || c == ',' ||
               (top.frame == Frame::ForHead && (NameIs(p, end, "in") || NameIs(p, end, "of")));
    } else if (last_ == Last::Name || last_ == Last::Operand || last_ == Last::CloseParen ||
               last_ == Last::CloseBrace || last_ == Last::PostfixIncDec) {
      if (IsNameByte(c) || (c == '\\' && c1 == 'u') || (c == '.' && IsDigitByte(c1)))
        goesOn = IsDigitByte(c) || c == '.' ? false : IsInfixKeyword(NameAt(p, end));
      else
        goesOn = !(c == '"' || c == '\'' || c == '{' || c == '!' || c == '~' || ((c == '+' || c == '-') && c1 == c));
      // Nor is a postfix «++» called, indexed or tagged («a++\n(b)»), nor
      // does an arrow function with a body in braces go on but with a «,».
      if (last_ == Last::PostfixIncDec && (c == '(' || c == '[' || c == '`' || c == '.')) goesOn = false;
      if (last_ == Last::CloseBrace && closed_ == Frame::ArrowBody) goesOn = c == ',';
    }
    if (!goesOn) top.declaring = top.bindingNext = false;
  }
  if (last_ == Last::Keyword && lastWord_ == Word::Import) {
    if (c == '.') module_ = true;  // «import.meta», wherever it stands
    else if (importStatement_ && c != '(') module_ = moduleDeclaration_ = true;
  }
  if (moduleDeclaration_ && ((last_ == Last::Keyword && lastWord_ == Word::Export && c != '{' && c != '*') ||
                             (last_ == Last::CloseBrace && closed_ == Frame::ExportList && !NameIs(p, end, "from"))))
    moduleDeclaration_ = false;
}

// Before the token at `p`, in a class body or an object literal: whether
// it stands where an element's name may (after «{», «,», «;», a method's
// body, «*», `static`, `get`, `set`, `async`; in a class, on the line after
// a field, where a semicolon is inserted), and whether it is the «(» of a
// method's parameters, after the name. `async` before a name on its line
// makes the method async («async m() {}»; «async() {}» and «async\nm() {}»
// are no async methods). A token read again with the next call's text
// (see Read) keeps what was decided for it.
void Context::ElementEdge(const char* p, const char* end) {
  Open& top = stack_.back();
  const bool classBody = top.frame == Frame::ClassDecl || top.frame == Frame::ClassExpr;
  if (!classBody && top.frame != Frame::Object) {
    atKey_ = methodParen_ = false;
    return;
  }
  const std::size_t at = read_ + static_cast<std::size_t>(p - readBase_);
  if (at == edgeAt_) return;
  edgeAt_ = at;
  atKey_ = methodParen_ = false;
  const auto c = static_cast<unsigned char>(*p);
  const bool word = IsNameByte(c);
  atKey_ = top.keyNext;
  if (classBody && after_.newline && !atKey_) {
    if (top.methodNext) {
      // A field with no value: what cannot go on from its name is the next element («a\n*g() {}»).
      atKey_ = c != '(' && c != '=' && c != ';' && c != '}';
    } else if (last_ == Last::CloseBrace && closed_ == Frame::ArrowBody) {
      // Nothing goes on from an arrow function's body but a «:» of «?» («a = () => {}\n[k]() {}»).
      atKey_ = c != ':';
    } else if (word && (last_ == Last::Name || last_ == Last::Operand || last_ == Last::CloseParen ||
                        last_ == Last::CloseBrace || last_ == Last::PostfixIncDec)) {
      // After a field's value, a name but `in` and `instanceof` («a = b\nm() {}»).
      const char* q = p;
      while (q < end && ContinuesName(static_cast<unsigned char>(*q))) ++q;
      const std::string_view w(p, static_cast<std::size_t>(q - p));
      atKey_ = !IsInfixKeyword(w);
    }
  }
  methodParen_ = top.methodNext && c == '(';
  if (top.asyncNext && !after_.newline && (word || c == '"' || c == '\'' || c == '[' || c == '*')) top.elementAsync = true;
  top.keyNext = top.methodNext = top.asyncNext = false;
}

// What the first byte of a token tells of it, for Step: the kind of token,
// and for most punctuators which one, so that one jump takes each to its
// reader.
namespace {

enum class Lead : std::uint8_t {
  Space,      // white space, a line break but CR and LF
  LineBreak,  // CR, LF
  Slash,      // a comment, a regular expression or a division
  Quote,
  Backtick,
  Digit,
  Dot,        // a number's (before a digit), or a punctuator
  Name,       // a name byte below 0x80
  High,       // a byte from 0x80 on: a name's, or a Unicode space's
  Backslash,  // a name's escape (before «u»), or a stray byte
  OpenParen, OpenBrace, OpenBracket, CloseParen, CloseBracket, CloseBrace,
  Semicolon, Comma, Colon, Question, Equals, Less, PlusOrMinus, Star,
  Punctuator,  // any other
};

constexpr std::array<Lead, 256> MakeLeads() {
  std::array<Lead, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(i);
    Lead l = Lead::Punctuator;
    if (c <= 32) l = c == '\n' || c == '\r' ? Lead::LineBreak : Lead::Space;
    else if (c >= 0x80) l = Lead::High;
    else if (IsDigitByte(c)) l = Lead::Digit;
    else if (c != '\\' && IsNameByte(c)) l = Lead::Name;
    t[i] = l;
  }
  t['/'] = Lead::Slash;
  t['"'] = t['\''] = Lead::Quote;
  t['`'] = Lead::Backtick;
  t['.'] = Lead::Dot;
  t['\\'] = Lead::Backslash;
  t['('] = Lead::OpenParen;
  t['{'] = Lead::OpenBrace;
  t['['] = Lead::OpenBracket;
  t[')'] = Lead::CloseParen;
  t[']'] = Lead::CloseBracket;
  t['}'] = Lead::CloseBrace;
  t[';'] = Lead::Semicolon;
  t[','] = Lead::Comma;
  t[':'] = Lead::Colon;
  t['?'] = Lead::Question;
  t['='] = Lead::Equals;
  t['<'] = Lead::Less;
  t['+'] = t['-'] = Lead::PlusOrMinus;
  t['*'] = Lead::Star;
  return t;
}
inline constexpr std::array<Lead, 256> kLeads = MakeLeads();

}  // namespace

// Reads one token, or the white space or comment at p, and returns where
// it ends. The readers move their own copy of p, which stays in a register.
const char* Context::Step(const char* p, const char* end) {
  const Lead lead = kLeads[static_cast<unsigned char>(*p)];
  if (lead == Lead::Space || lead == Lead::LineBreak) {
    after_.newline |= lead == Lead::LineBreak;
    return p + 1;
  }
  if (lead == Lead::High && SkipUnicodeSpace(p, end)) return p;
  const unsigned char c1 = p + 1 < end ? static_cast<unsigned char>(p[1]) : 0;
  if (lead == Lead::Slash && (c1 == '/' || c1 == '*')) {
    SkipComment(p, end);
    return p;
  }
  // What the token's start ends or begins: most tokens stand where none of
  // these has anything to do, which the first test of each tells.
  if (last_ == Last::Arrow || stack_.back().frame == Frame::ArrowExpr) ArrowExpressionEdge(p, end);
  BeforeToken(p, end);
  ElementEdge(p, end);
  ReadToken(c1, p, end);
  return p;
}

// The token at p, before the byte `c1`: one jump to its reader, for a
// punctuator after what it tells of the tokens before it (BeforePunctuator).
void Context::ReadToken(unsigned char c1, const char*& p, const char* end) {
  switch (kLeads[static_cast<unsigned char>(*p)]) {
    case Lead::Slash: SlashToken(p, end); return;
    case Lead::Quote: StringToken(p, end); return;
    case Lead::Backtick:
      ++p;
      SkipTemplateText(p, end);
      return;
    case Lead::Digit: NumberToken(p, end); return;
    case Lead::Name: case Lead::High: NameToken(p, end); return;
    case Lead::Dot:
      if (IsDigitByte(c1)) return NumberToken(p, end);
      BeforePunctuator(p);
      return Dots(p, end);
    case Lead::Backslash:
      if (c1 == 'u') return NameToken(p, end);  // «\u0061»
      break;
    case Lead::OpenParen: BeforePunctuator(p++); return OpenParen();
    case Lead::OpenBrace: BeforePunctuator(p++); return OpenBrace();
    case Lead::OpenBracket: BeforePunctuator(p++); return OpenBracket();
    case Lead::CloseParen: BeforePunctuator(p++); return Close(')');
    case Lead::CloseBracket: BeforePunctuator(p++); return Close(']');
    case Lead::CloseBrace: BeforePunctuator(p++); return CloseBrace(p, end);
    case Lead::Semicolon: BeforePunctuator(p++); return Semicolon();
    case Lead::Comma: BeforePunctuator(p++); return Comma();
    case Lead::Colon: BeforePunctuator(p++); return Colon();
    case Lead::Question: BeforePunctuator(p); return Question(p, end);
    case Lead::Equals: BeforePunctuator(p); return EqualsOrArrow(p, end);
    case Lead::Less: BeforePunctuator(p); return Less(p, end);
    case Lead::PlusOrMinus: BeforePunctuator(p); return PlusOrMinus(p, end);
    case Lead::Star: BeforePunctuator(p++); return Star();
    default: break;
  }
  BeforePunctuator(p++);
  Token(Last::Punct, true);
}

// A Unicode space or line break at p, skipped; false where there is none.
bool Context::SkipUnicodeSpace(const char*& p, const char* end) {
  bool lineBreak = false;
  const std::size_t n = UnicodeSpaceAt(p, end, lineBreak);
  if (n == 0) return false;
  after_.newline |= lineBreak;
  p += n;
  return true;
}

// The line or block comment at p; one that runs into the end of the text
// is read again with the next.
void Context::SkipComment(const char*& p, const char* end) {
  if (p[1] == '/') {  // a line comment, to its line break
    SkipLine(p, end);
    return;
  }
  const char* const close = BlockCommentEnd(p + 2, end);
  if (close == nullptr) {
    incomplete_ = p;
    p = end;
    return;
  }
  after_.newline |= HasLineBreak(std::string_view(p + 2, static_cast<std::size_t>(close - (p + 2))));
  p = close + 2;
}

// A "/" that begins no comment: a regular expression and its flags, or a
// division («/=» too), as what came before decides.
void Context::SlashToken(const char*& p, const char* end) {
  doubtful_ |= after_.lastDoubtful;
  if (exprAllowed_ && !(after_.statementMayEnd && !after_.newline)) {
    const char* const close = RegexEnd(p, end);
    if (close == nullptr) {
      incomplete_ = p;
      p = end;
      return;
    }
    p = WordBytesEnd(close, end);  // its flags
    Token(Last::Operand, false);
    return;
  }
  ++p;
  Token(Last::Punct, true);
}

// A string, to the closing quote, as the word rules take it: a line break
// in a string is an error they report, and no end.
void Context::StringToken(const char*& p, const char* end) {
  const char* const close = QuotedEnd(p, end);
  if (close == nullptr) {
    incomplete_ = p;
    p = end;
    return;
  }
  p = close;
  // A module's name ends its declaration («import x from "m"\n/re/»),
  // but for the attributes that may follow it («with { type: "json" }»).
  // After a `from` of no module declaration it is an operand («var
  // from\n""»).
  const bool moduleName = (last_ == Last::Name && lastWord_ == Word::From && moduleDeclaration_) ||
                          (last_ == Last::Keyword && lastWord_ == Word::Import);
  if (moduleName) moduleDeclaration_ = false;
  if (atKey_) stack_.back().methodNext = true;  // «{ 'm'() {} }»
  Token(moduleName ? Last::Statement : Last::Operand, moduleName);
  after_.moduleNameEnd = moduleName;
}

// A number with the name bytes after it («1n», «0xF»).
void Context::NumberToken(const char*& p, const char* end) {
  const char* const start = p;
  const NumberRead number = ReadNumber(p, end);
  if (number.signAtEnd) {  // «2e+» at the text's end: the next text tells
    incomplete_ = start;
    p = end;
    return;
  }
  p = WordBytesEnd(number.end, end);
  const bool integer = IsDecimalInteger(start, p);  // no decimal point joins «07»
  if (atKey_) stack_.back().methodNext = true;  // «{ 1() {} }»
  Token(Last::Operand, false);
  if (integer && p == end) integerEnd_ = read_ + static_cast<std::size_t>(p - readBase_);
}

// A name or keyword, escapes («\u0061», «\u{61}») and all.
void Context::NameToken(const char*& p, const char* end) {
  const char* const s = p;
  const char* q = p;
  while (q < end) {
    while (q < end && ContinuesName(static_cast<unsigned char>(*q))) ++q;
    if (q == end) break;
    const auto b = static_cast<unsigned char>(*q);
    if (b < 0x80 && b != '\\') break;  // a delimiter or white space: every other byte below 0x80 goes on a name
    if (b == '\\' && q + 1 < end && q[1] == 'u') {
      q += 2;
      if (q < end && *q == '{') {
        ++q;
        while (q < end && std::isxdigit(static_cast<unsigned char>(*q))) ++q;
        if (q == end) {  // read again with the next text, which holds its «}»
          incomplete_ = s;
          p = q;
          return;
        }
        // An escape that a byte other than a hex digit breaks («\u{""»)
        // ends the name there.
        if (*q != '}') break;
        ++q;
      }
    } else if (IsNameByte(b) && !(b >= 0x80 && UnicodeSpaceAt(q, end) != 0)) {
      ++q;
    } else {
      break;
    }
  }
  if (q > end) q = end;
  p = q;
  Name(std::string_view(s, static_cast<std::size_t>(q - s)));
}
