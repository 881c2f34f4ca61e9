// The word rules: what each word contributes to the output. Every byte that
// goes out passes through Write or Hold, which decide the one separator the
// junction needs (see Separator).
#include "minifier/word_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "minifier/gap_windows.h"
#include "minifier/junction_tables.h"
#include "minifier/plain_text.h"
#include "minifier/keywords.h"
#include "tokenizer/lexical.h"
#include "tokenizer/unicode_space.h"

namespace {

inline bool IsBlockCommentCloser(std::string_view closer) { return closer.size() == 2 && Is(closer, "*/"); }

// Does the text end with an odd number of backslashes, escaping what follows?
bool EndsEscaped(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

// The line break that ends a line comment starting at `from`: CR, LF, U+2028
// or U+2029; LF when the comment runs to the end of the text.
std::string_view LineCommentCloser(std::string_view text, std::size_t from) {
  const std::size_t i = FirstLineBreak(text, from);
  return i == std::string_view::npos ? std::string_view("\n") : text.substr(i, LineBreakAt(text, i));
}

std::size_t OffsetOf(const recData& f, std::string_view w) {
  return static_cast<std::size_t>(w.data() - f.Text.data());
}

// For a source map: from output byte `out` on, the output follows byte `in`
// of the text. A mark that the last one implies is left out.
void Mark(recData& f, std::size_t out, std::size_t in) { AddMark(f.marks, MapMark{out, in, f.source}); }

// Marks a token of the text about to be written at output byte `out`.
void MarkToken(recData& f, std::size_t out, std::string_view token) {
  if (token.data() >= f.Text.data() && token.data() <= f.Text.data() + f.Text.size())
    Mark(f, out, OffsetOf(f, token));
}

// Did the closer-mode word `w` run to the end of the text (closer not found)?
bool ReachesEnd(const recData& f, std::string_view w) {
  return w.data() + w.size() == f.Text.data() + f.Text.size();
}

// The start of the next token, as the junction rules see it.
using Next = TokenHead;

Next NextOf(const recData& f, std::string_view w, bool isNumber) {
  Next n;
  if (w.empty()) return n;
  n.c0 = static_cast<unsigned char>(w[0]);
  const char* after = w.data() + 1;
  if (after < f.Text.data() + f.Text.size()) n.c1 = static_cast<unsigned char>(*after);
  n.number = isNumber;
  return n;
}

// How the line-break rule sees the token after a gap.
inline Head HeadOfNext(const Next& n) { return HeadOf(n.c0, n.c1, StartsWord(n), n.regex); }

// The byte the output ends with, counting what Pending holds.
unsigned char Tail(const recData& f) {
  if (!f.Pending.empty()) return static_cast<unsigned char>(f.Pending.back());
  if (!f.Output.empty()) return static_cast<unsigned char>(f.Output.back());
  return 0;
}

// Does the output end with «<!», which «--» would make an HTML comment?
bool EndsWithHtmlOpener(const recData& f) {
  const std::string_view out = f.Pending.size() >= 2 ? std::string_view(f.Pending) : std::string_view(f.Output);
  if (f.Pending.size() == 1) return f.Pending[0] == '!' && !f.Output.empty() && f.Output.back() == '<';
  return out.size() >= 2 && out.substr(out.size() - 2) == "<!";
}

// The last bytes of the output, Output then Pending, up to `n`, the last
// first; how many there were.
std::size_t LastBytes(const recData& f, char* last, std::size_t n) {
  std::size_t k = 0;
  for (std::size_t i = f.Pending.size(); i > 0 && k < n; --i) last[k++] = f.Pending[i - 1];
  for (std::size_t i = f.Output.size(); i > 0 && k < n; --i) last[k++] = f.Output[i - 1];
  return k;
}

// Does the output end with «..»?
bool LastTwoAreDots(const recData& f) {
  char last[2];
  return LastBytes(f, last, 2) == 2 && last[0] == '.' && last[1] == '.';
}

// Does the output end with «--» at a line's start, which «>» would make an
// HTML comment?
bool EndsWithLineStartDecrement(const recData& f) {
  char last[5];
  const std::size_t n = LastBytes(f, last, sizeof last);
  if (n < 2 || last[0] != '-' || last[1] != '-') return false;
  if (n == 2 || last[2] == '\n' || last[2] == '\r') return true;
  return n == 5 && last[4] == '\xE2' && last[3] == '\x80' && (last[2] == '\xA8' || last[2] == '\xA9');
}

// Would the output's end and the next token run together into another
// token? TokensFuse tells, reading more of the output where its last byte
// does not settle it. Inlined: it runs at every white space of the plain-run loop.
[[gnu::always_inline]] inline bool Fuses(const recData& f, unsigned char tail, const Next& n) {
  switch (TokensFuse(tail, f.last, n)) {
    case Fusion::No: return false;
    case Fusion::Yes: return true;
    case Fusion::IfInteger: return EndsWithInteger(f.Output, f.Pending);
    case Fusion::IfHtmlOpener: return EndsWithHtmlOpener(f);
    case Fusion::IfBracedEscape: return NameEscapeTail(f.Output, f.Pending) == EscapeTail::Braced;
    case Fusion::IfLineStartDecrement: return EndsWithLineStartDecrement(f);
    case Fusion::IfTwoDots: return LastTwoAreDots(f);
  }
  return false;
}

// The separator between the output so far and the next token, from what the
// input had between them:
//   nothing                    -> nothing («0x1F» cut as «0» «x1F» joins again)
//   a line break, where a statement may end and another begin -> LF
//                              («a\nb», «a\n++b», «return\nx»)
//   white space that keeps two tokens apart -> one space («a b», «a+ +b»)
//   otherwise the space of the plain rule (`plainSpace`) or nothing.
// `tail` is the byte the output ends with (Tail).
[[gnu::always_inline]] inline char Separator(const recData& f, unsigned char tail, const Next& n,
                                             bool plainSpace) {
  if (f.gap == Gap::None) return 0;
  if (f.gap == Gap::Break) {
    if (f.lastKeepsLineBreak) return '\n';
    if (BreakStays(f.last, HeadOfNext(n))) return '\n';
  }
  if (tail != 0 && Fuses(f, tail, n)) return ' ';
  return plainSpace ? ' ' : 0;
}

char Separator(const recData& f, const Next& n, bool plainSpace) {
  return f.gap == Gap::None ? 0 : Separator(f, Tail(f), n, plainSpace);
}

void Flush(recData& f) {
  if (f.Pending.empty()) return;
  // Most of what waits is one delimiter: a byte, without a call to copy it.
  if (f.Pending.size() == 1)
    f.Output.push_back(f.Pending[0]);
  else
    f.Output += f.Pending;
  f.Pending.clear();
}

// The context reads the output, Output then Pending, up to `upTo` bytes.
void CatchUpContext(recData& f, std::size_t upTo) {
  const std::size_t written = f.Output.size();
  if (f.contextRead < written && f.contextRead < upTo) {
    const std::size_t to = std::min(written, upTo);
    f.context.Read(std::string_view(f.Output).substr(f.contextRead, to - f.contextRead));
    f.contextRead = to;
  }
  if (f.contextRead >= written && f.contextRead < upTo) {
    const std::size_t to = std::min(written + f.Pending.size(), upTo);
    f.context.Read(std::string_view(f.Pending).substr(f.contextRead - written, to - f.contextRead));
    f.contextRead = to;
  }
}

// Whether an HTML-like comment may begin after the output: in a script, not
// in a module, as the context reads the output so far.
bool HtmlCommentsAllowed(recData& f) {
  CatchUpContext(f, f.Output.size() + f.Pending.size());
  return f.context.HtmlComments();
}

// The context reads all the output, and says whether a "/" opens a
// regular expression after it.
bool AskContext(recData& f, bool lineBreak) {
  CatchUpContext(f, f.Output.size() + f.Pending.size());
  return f.context.RegexAllowed(lineBreak);
}

// Compact: a «;» right before «}» goes where it ends a statement, not where
// it is one («if(a);}», «function f(){};}»).
void DropSemicolonBeforeBrace(recData& f) {
  const std::size_t total = f.Output.size() + f.Pending.size();
  std::string& holder = f.Pending.empty() ? f.Output : f.Pending;
  if (holder.empty() || holder.back() != ';' || f.contextRead >= total) return;
  CatchUpContext(f, total - 1);
  if (!f.context.StatementMayStart()) holder.pop_back();
}

// Compact: after the «}» of a block or a declaration, nothing needs a line
// break to begin a statement of its own («if(a){b}c()»).
char CompactSeparator(recData& f, char sep) {
  if (sep != '\n' || !f.compact || f.last != TokenKind::CloseBrace || f.lastKeepsLineBreak) return sep;
  CatchUpContext(f, f.Output.size() + f.Pending.size());
  return f.context.AfterStatementBrace() ? 0 : sep;
}

// Appends a token to Output, with its separator.
void Write(recData& f, std::string_view token, const Next& n, bool plainSpace = false) {
  if (const char sep = CompactSeparator(f, Separator(f, n, plainSpace && !f.compact))) f.Output += sep;
  if (f.mapping) MarkToken(f, f.Output.size(), token);
  f.Output += token;
  f.gap = Gap::None;
  f.lastKeepsLineBreak = false;
  f.lastContextual = false;
}

// Holds a delimiter back in Pending, with its separator.
void Hold(recData& f, std::string_view delimiter, const Next& n) {
  if (f.compact && delimiter.size() == 1 && delimiter[0] == '}') DropSemicolonBeforeBrace(f);
  if (const char sep = CompactSeparator(f, Separator(f, n, false))) f.Pending += sep;
  if (f.mapping) MarkToken(f, f.Output.size() + f.Pending.size(), delimiter);
  if (delimiter.size() == 1)
    f.Pending.push_back(delimiter[0]);
  else
    f.Pending += delimiter;
  f.gap = Gap::None;
  f.lastKeepsLineBreak = false;
  f.lastContextual = false;
}

// Must the context tell whether a "/" after the last token opens a regular
// expression, whatever its kind says? After a contextual keyword, and after
// a name with a line break between: the name may end a statement («var
// x\n/re/», «break l\n/re/») or not («a\n/ b»).
inline bool NameAsksContext(const recData& f, bool lineBreak) {
  return f.lastContextual || (f.last == TokenKind::Word && lineBreak);
}

// After an operand "/" divides; elsewhere it opens a regular expression.
// Where the token before does not tell, the context does.
// `lineBreak`: one stands between the token and the "/".
bool RegexAllowed(recData& f, bool lineBreak) {
  if (NameAsksContext(f, lineBreak)) return AskContext(f, lineBreak);
  RegexAfter after = RegexAfterKind(f.last);
  if (after == RegexAfter::Ask && f.lookBack) {
    if (f.last == TokenKind::CloseParen) {
      std::size_t reached = 0;
      after = RegexAfterParen(f.Output, f.Pending, &reached, f.divisions);
      // Read forward from a checkpoint before where the look stopped, then
      // from a few further back.
      auto it = std::upper_bound(f.checkpoints.begin(), f.checkpoints.end(), reached);
      for (std::size_t tried = 0, reach = 0; after == RegexAfter::Ask && it != f.checkpoints.begin() && tried < 3;) {
        --it;
        if (reached - *it < reach) continue;
        after = RegexAfterParenFrom(f.scratch, f.Output, *it, f.Pending);
        reach = (reached - *it) * 4 + 256;
        ++tried;
      }
    } else if (f.last == TokenKind::Literal) {
      after = RegexAfterLiteral(f.Output, f.Pending);
    } else if (f.last == TokenKind::Dot) {
      after = RegexAfterDot(f.Output, f.Pending);
    }
  }
  if (after == RegexAfter::Ask) return AskContext(f, lineBreak);
  return after == RegexAfter::Yes;
}

// The kind of a punctuator token, whose byte stands at `at` in the text;
// `adjacent` when nothing stood between it and the token before («+» «+»
// makes «++»).
TokenKind PunctuatorKind(const recData& f, const char* at, bool adjacent) {
  const auto c = static_cast<unsigned char>(*at);
  switch (c) {
    case ')': return TokenKind::CloseParen;
    case ']': return TokenKind::CloseBracket;
    case '}': return TokenKind::CloseBrace;
    case '.': {
      // The decimal point of an integer, which the scanner hands over apart
      // when a delimiter follows («2./ 1»): still the number.
      if (adjacent && f.last == TokenKind::Number && f.Pending == "." && EndsWithInteger(f.Output, {}))
        return TokenKind::Number;
      // The last of «...» is no property's dot.
      return EndsSpread(f.Text.data(), at + 1) ? TokenKind::Other : TokenKind::Dot;
    }
    case '+':
      return adjacent && f.last == TokenKind::Plus ? TokenKind::IncDec : TokenKind::Plus;
    case '-':
      return adjacent && f.last == TokenKind::Minus ? TokenKind::IncDec : TokenKind::Minus;
    default: return TokenKind::Other;
  }
}

// Records what a word written by the last rule was.
void NoteWord(recData& f, std::string_view w, bool isNumber, bool adjacent) {
  const unsigned char c = static_cast<unsigned char>(w[0]);
  if (adjacent && f.last == TokenKind::Regex && (IsNameByte(c) || c == '\\')) {
    // The flags of the regular expression («/a/g», or «/a/if», which no
    // valid text has, but which reads so all the same): a name to the
    // junction rules, as the windows take its last byte, never a keyword.
    f.last = TokenKind::Word;
    f.lastKeepsLineBreak = f.lastContextual = false;
  } else if (isNumber || IsDigitByte(c) || (adjacent && IsNameByte(c) && f.last == TokenKind::Number)) {
    // The scanner cuts a number at its separators («1_000» as «1» «_000»)
    // and before letters («1n», «0xF», or «0throw», which no valid text
    // has): the rest is the same number, as the plain runs and the context
    // read it, whose decimal point may follow. The dot that the scanner
    // takes into a legacy octal integer («07.x») is a property's.
    f.last = IsLegacyOctalAndDot(w) ? TokenKind::Dot : TokenKind::Number;
  } else if (IsNameByte(c) || c == '\\') {
    const bool property = f.last == TokenKind::Dot;  // «a.in», «a.return»: a name, no keyword
    const std::uint8_t flags = property ? 0 : KeywordFlags(w);
    f.last = flags & kRegexAfter ? TokenKind::Keyword : TokenKind::Word;
    f.lastKeepsLineBreak = (flags & kKeepsLineBreakAfter) != 0;
    f.lastContextual = (flags & kContextual) != 0;
  } else {
    f.last = PunctuatorKind(f, w.data(), adjacent);
  }
}

// Not inlined: g++ 12 reads the assignment of a closer as a copy that may
// overlap itself where it is inlined into the word hook, and warns.
[[gnu::noinline]] void Open(recData& f, LiteralKind kind, std::string_view closer, std::size_t offset) {
  f.InLiteral = true;
  f.literalReported = false;
  f.literal = kind;
  f.Closer.assign(closer);
  f.literalStart = offset;
  f.expectCloserWord = true;
}

std::string_view Close(recData& f, TokenKind kind) {
  f.InLiteral = false;
  f.literal = LiteralKind::None;
  f.Closer.clear();
  f.last = kind;
  return {};
}

std::string_view Continue(recData& f) {
  f.expectCloserWord = true;
  return f.Closer;
}

const char* LiteralName(LiteralKind k) {
  switch (k) {
    case LiteralKind::String: return "unterminated string literal";
    case LiteralKind::Template: return "unterminated template literal";
    case LiteralKind::Regex: return "unterminated regular expression";
    default: return "unterminated literal";
  }
}

DiagnosticCode LiteralCode(LiteralKind k) {
  switch (k) {
    case LiteralKind::String: return DiagnosticCode::UnterminatedString;
    case LiteralKind::Template: return DiagnosticCode::UnterminatedTemplate;
    case LiteralKind::Regex: return DiagnosticCode::UnterminatedRegex;
    default: return DiagnosticCode::Other;
  }
}

// A piece of a literal: the text up to the next closing byte. Strings go on
// past an escaped quote, regular expressions past an escaped "/" or one in a
// character class, templates past a backtick inside a substitution.
std::string_view LiteralPiece(recData& f, std::string_view w) {
  const bool atEnd = ReachesEnd(f, w);
  f.Output += w;
  if (f.literal == LiteralKind::Hashbang) {
    // As after an HTML-like comment, U+2028 and U+2029 go out as LF.
    if (!atEnd && f.Closer.size() == 3) {
      f.Output.resize(f.Output.size() - 2);
      f.Output += '\n';
    } else if (!atEnd) {
      f.Output += f.Closer.back();
    }
    f.gap = Gap::None;
    f.contextRead = f.Output.size();  // the context reads the code after the line
    return Close(f, TokenKind::Start);
  }
  if (f.literal == LiteralKind::HtmlComment) {  // white space to what follows
    // The word holds all of the line break but its last byte. U+2028 and
    // U+2029 go out as LF, which ends the line as they do and, unlike them,
    // needs no space after it.
    if (!atEnd && f.Closer.size() == 3) {
      f.Output.resize(f.Output.size() - 2);
      f.Output += '\n';
    } else if (!atEnd) {
      f.Output += f.Closer.back();
    }
    f.gap = Gap::None;
    return Close(f, f.last);
  }
  if (!atEnd) {
    f.Output += f.Closer;
  } else {
    // A literal still open where the text ends is an error; the output ends
    // as the text does, with no closing byte made up.
    AddDiagnostic(f, Diagnostic::Error, LiteralCode(f.literal), f.literalStart, LiteralName(f.literal));
    return Close(f, f.literal == LiteralKind::Regex ? TokenKind::Regex : TokenKind::Literal);
  }
  switch (f.literal) {
    case LiteralKind::String:
      // A line break in a string is an error, reported once; the string
      // still goes on to its closing quote, as the context reads it.
      if (!f.literalReported && StringHasLineBreak(w.data(), w.data() + w.size())) {
        AddDiagnostic(f, Diagnostic::Error, LiteralCode(f.literal), f.literalStart, LiteralName(f.literal));
        f.literalReported = true;
      }
      if (EndsEscaped(w)) return Continue(f);
      return Close(f, TokenKind::Literal);
    case LiteralKind::Template:
      // The backtick after the piece closes the literal where the context
      // said it would; the others stand in its ${ } substitutions.
      if (OffsetOf(f, w) + w.size() + 1 != f.templateEnd) return Continue(f);
      return Close(f, TokenKind::Literal);
    case LiteralKind::Regex: {
      bool escaped = false;
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == '\\') {
          if (++i == w.size()) escaped = true;
        } else if (w[i] == '[') {
          f.regexInClass = true;
        } else if (w[i] == ']') {
          f.regexInClass = false;
        }
      }
      if (escaped || f.regexInClass) return Continue(f);  // «/a\//», «/[/]/»
      return Close(f, TokenKind::Regex);
    }
    default:
      return Close(f, TokenKind::Literal);
  }
}

// Why an include name may not be opened, or empty. Names come from the text
// being minified; the scanner cuts them at "/", "\" and ".", so a name is one
// word and stays in the current folder, except the lone delimiter words "/"
// and "\", which would name the root folder. On Windows, device names such as
// CON or NUL would open a device rather than a file.
std::string RefusedIncludeName(std::string_view name) {
  if (name == "/" || name == "\\") return "include name \"" + std::string(name) + "\" would leave the current folder";
#ifdef _WIN32
  if (name == ":") return "include name \":\" is not a file name";
  std::string upper;
  for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  const bool numbered = upper.size() == 4 && upper[3] >= '1' && upper[3] <= '9' &&
                        (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || numbered)
    return "include name \"" + std::string(name) + "\" is a reserved device name";
#endif
  return {};
}

// Does the include directive `w` name a file with the word after it? Not
// after a property's «.» («a.$_INCLUDE_FILE_$ = 1»), nor where no word
// follows it: at the text's end, or before a punctuator that goes on from a
// name («$_INCLUDE_FILE_$ = 1», «f($_INCLUDE_FILE_$)», «$_INCLUDE_FILE_$.x»,
// «$_INCLUDE_FILE_$`t`»), nor before a reserved word that does («x =
// $_INCLUDE_FILE_$ in o», «instanceof»). There it is the name it spells.
// Any other word names the file: a name (`of` too), a quote, a «.» that
// begins no property («../x»), or "/" and "\", which RefusedIncludeName
// refuses.
bool DirectiveNamesFile(const recData& f, std::string_view w) {
  if (f.last == TokenKind::Dot) return false;
  const char* const end = f.Text.data() + f.Text.size();
  const char* p = w.data() + w.size();
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (IsStrictSpaceByte(c)) {
      ++p;
    } else if (const std::size_t n = c >= 0x80 ? UnicodeSpaceAt(p, end) : 0) {
      p += n;
    } else {
      break;
    }
  }
  if (p == end) return false;
  switch (*p) {
    case '.': {
      const unsigned char after = p + 1 < end ? static_cast<unsigned char>(p[1]) : 0;
      return !(IsNameByteButDigit(after) || after == '\\');
    }
    case '=': case ';': case ',': case ')': case ']': case '}': case '(': case '[': case '?': case ':':
    case '+': case '-': case '*': case '%': case '&': case '|': case '^': case '<': case '>': case '`':
      return false;
    case '!':
      return !(p + 1 < end && p[1] == '=');
    default: {
      const char* q = p;
      while (q < end && IsNameByte(static_cast<unsigned char>(*q))) ++q;
      const std::string_view word(p, static_cast<std::size_t>(q - p));
      const bool goesOn = IsInfixKeyword(word) && (q == end || *q != '\\');
      return !goesOn;
    }
  }
}

// The include directive's file name: the file's minified text takes the
// directive's place, then a CR.
std::string_view Include(recData& f, std::string_view w) {
  f.IncludeNext = false;
  f.includeOffset = OffsetOf(f, w);
  const std::size_t before = f.Output.size();
  if (std::string refused = RefusedIncludeName(w); !refused.empty()) {
    AddDiagnostic(f, Diagnostic::Error, DiagnosticCode::BadIncludeName, f.includeOffset, std::move(refused));
  } else {
    f.run->include(f, std::string(w) + ".js");
  }
  if (before > 0 && f.Output.size() > before) {
    // The directive stands on a line of its own: where the included text
    // would run into what comes before, a CR keeps them apart. The rules
    // read the output as it stood before the directive («x = 1» then
    // «.toString()» is no «1.»), so the included text waits aside.
    std::string included = f.Output.substr(before);
    f.Output.resize(before);
    Next head;
    head.c0 = static_cast<unsigned char>(included[0]);
    head.c1 = included.size() > 1 ? static_cast<unsigned char>(included[1]) : 0;
    head.regex = head.c0 == '/';  // a text's first "/" opens a regular expression
    const unsigned char tail = static_cast<unsigned char>(f.Output[before - 1]);
    // «return\n$_INCLUDE_FILE_$ x» keeps the line break that ends the return.
    const bool keepsBreak = f.lastKeepsLineBreak && f.gap == Gap::Break;
    if (IncludedTextStaysApart(f.last, HeadOfNext(head), keepsBreak, Fuses(f, tail, head))) {
      f.Output += '\r';
      for (auto m = f.marks.rbegin(); m != f.marks.rend() && m->out >= before; ++m) ++m->out;
    }
    f.Output += included;
  }
  f.Output += '\r';
  f.gap = Gap::None;
  // Where nothing came in (no such file, or an empty one), what follows goes
  // on from what came before the directive, after a line break.
  if (f.Output.size() == before + 1) return {};
  f.last = TokenKind::Start;
  f.lastKeepsLineBreak = false;
  f.lastContextual = false;
  return {};
}

// A first line that starts with "#" («#!/usr/bin/env node») stays whole,
// line break included: it ends at the first line terminator, CR LF, LF, CR,
// U+2028 or U+2029 («#!x\u2028/re/» has code after it).
std::string_view StartHashbang(recData& f, std::string_view w) {
  f.Output += w;
  const std::string_view text = f.Text;
  const std::size_t k = FirstLineBreak(text, OffsetOf(f, w) + w.size());
  std::string_view closer = "\n";
  if (k != std::string_view::npos) {
    closer = text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n' ? "\r\n"
                                                                             : text.substr(k, LineBreakAt(text, k));
  }
  Open(f, LiteralKind::Hashbang, closer, 0);
  return f.Closer;
}

// An HTML-like comment («<!--», or «-->» at a line start) runs to the end
// of its line, in a script (see HtmlCommentsAllowed). A module that nothing
// before showed to be one reads the same bytes as operators, so the line
// goes out as it stands, with the line break after it: both readings stay.
std::string_view StartHtmlComment(recData& f, std::string_view w, const Next& n, std::size_t offset,
                                  bool lineStart) {
  Flush(f);
  if (const char sep = HtmlCommentSeparator(Tail(f), lineStart, Separator(f, n, false))) f.Output += sep;
  f.Output += w;
  f.gap = Gap::None;
  // A look back over the output would read the comment's text as code.
  f.lookBack = false;
  Open(f, LiteralKind::HtmlComment, LineCommentCloser(f.Text, offset + 1), offset);
  return f.Closer;
}

// Runs of plain code.
//
// Going through the engine costs a call and a WordInfo per word, and that
// was most of the time spent on ordinary code, where the rules need little:
// a separator where the input had white space or a comment, and there the
// kind of the last token. So after a word of rule 7 or 8, TakePlainRun takes
// what follows straight from the text: names, punctuators, plain integers,
// closed strings and regular expressions, divisions, comments and white
// space. Words
// that stand together go out as they stand, in one copy; at white space and
// comments it settles the last token's kind, as NoteWord and PunctuatorKind
// would have left it, and writes the separator through the same helpers
// (Separator, PlainSpace). It stops before anything else (a template, "\",
// another kind of number, an open literal or comment) and hands the
// cursor back to the engine with ScanSkipTo, with the engine's state (line-end
// count, the last word's kind) as the word-by-word run leaves it. Texts with
// the include directive are left to the word rules. The corpus check, the
// rule tables and the fuzz target run both ways and compare.
//
// The order matters: a byte that goes on a span whatever stands around it
// (a name byte but a digit, a punctuator, a sign) is at least kPlainSign, and
// white space or a stop at most kPlainSpace, so that each is one comparison.
enum PlainClass : std::uint8_t {
  kPlainStop,   // a word the loop leaves to the word rules: a backtick, "\"
  kPlainBreak,  // CR or LF
  kPlainSpace,  // other white space, 0..32
  kPlainQuote,  // opens a string
  kPlainSlash,  // opens a comment or a regular expression, or divides
  kPlainDot,    // "."; with a digit after it a number starts («.5»)
  kPlainDigit,  // in a name a word byte; elsewhere the start of a number
  kPlainSign,   // "+" or "-", whose kind depends on the sign before («++»)
  kPlainPunct,  // any other delimiter, a word of its own
  kPlainName,   // a word byte that is no digit: «a», «$», «_», «#», UTF-8
};

constexpr std::array<PlainClass, 256> MakePlainTable() {
  std::array<PlainClass, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(i);
    if (IsLineBreakByte(c)) t[c] = kPlainBreak;
    else if (IsControlByte(c)) t[c] = kPlainStop;  // a word the rules report
    else if (IsWhiteByte(c)) t[c] = kPlainSpace;
    else if (IsDigitByte(c)) t[c] = kPlainDigit;
    else if (IsNameByte(c)) t[c] = kPlainName;
    else if (IsQuote(c)) t[c] = kPlainQuote;
    else if (IsSign(c)) t[c] = kPlainSign;
    else if (c == '/') t[c] = kPlainSlash;
    else if (c == '.') t[c] = kPlainDot;
    else if (IsSpecialDelimiter(c)) t[c] = kPlainStop;  // the backtick, "\\"
    else t[c] = kPlainPunct;
  }
  return t;
}
constexpr std::array<PlainClass, 256> kPlain = MakePlainTable();

// The plain class of each byte follows the byte classes it is made from.
constexpr bool PlainTableMatches() {
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(i);
    const PlainClass k = kPlain[c];
    if (IsControlByte(c)) {
      if (k != kPlainStop) return false;
      continue;
    }
    if ((k == kPlainBreak || k == kPlainSpace) != IsWhiteByte(c)) return false;
    if ((k == kPlainBreak) != IsLineBreakByte(c)) return false;
    if ((k == kPlainName || k == kPlainDigit) != IsNameByte(c)) return false;
    if ((k == kPlainDigit) != IsDigitByte(c)) return false;
    if ((k == kPlainStop || k == kPlainQuote || k == kPlainSlash) != IsSpecialDelimiter(c)) return false;
    if ((k == kPlainStop || (k >= kPlainQuote && k != kPlainName && k != kPlainDigit)) != IsDelimiter(c)) return false;
  }
  return true;
}
static_assert(PlainTableMatches(), "the plain classes must follow the byte classes");

inline PlainClass PlainAt(const char* p) { return kPlain[static_cast<unsigned char>(*p)]; }
inline bool IsWhite(PlainClass c) { return c == kPlainBreak || c == kPlainSpace; }
inline bool InName(const char* p) { return PlainAt(p) == kPlainName || PlainAt(p) == kPlainDigit; }

// The kind of a one-byte token that ends a span, as PunctuatorKind gives it;
// a quote there closes a string the loop took, a "/" a regular expression
// (no other quote or slash gets in).
constexpr std::array<TokenKind, 256> MakeLastKinds() {
  std::array<TokenKind, 256> t{};
  for (auto& k : t) k = TokenKind::Other;
  t[')'] = TokenKind::CloseParen;
  t[']'] = TokenKind::CloseBracket;
  t['}'] = TokenKind::CloseBrace;
  t['.'] = TokenKind::Dot;
  t['"'] = t['\''] = TokenKind::Literal;
  t['/'] = TokenKind::Regex;
  return t;
}
constexpr std::array<TokenKind, 256> kLastKind = MakeLastKinds();

// Output ending in these fuses with nothing that follows but a punctuator
// it would join (PunctuatorsJoin), after any token that a delimiter word
// ends, as TokensFuse has it: it tells the kinds of token apart only as
// these five do. A plain run writes no "\" and starts after no name's
// escape (see TakePlainRun), so no «}» that it writes ends one.
constexpr bool InertTail(unsigned char tail) {
  if (!IsDelimiter(tail)) return false;
  // Bytes of 128 and more are all name bytes alike; the byte after the
  // first counts in «--» and «\u», a number starts with a digit or a «.».
  for (TokenKind last : {TokenKind::Other, TokenKind::IncDec, TokenKind::Regex, TokenKind::Division, TokenKind::Number})
    for (int c = 0; c <= 128; ++c) {
      const auto c0 = static_cast<unsigned char>(c);
      const unsigned char c1 = c0 == '-' ? '-' : c0 == '\\' ? 'u' : 0;
      for (bool number : {false, true}) {
        if (number && !IsDigitByte(c0) && c0 != '.') continue;
        if (PunctuatorsJoin(tail, c0)) continue;
        const Fusion fusion = TokensFuse(tail, last, TokenHead{c0, c1, number, false});
        if (fusion != Fusion::No && fusion != Fusion::IfBracedEscape) return false;
      }
    }
  return true;
}

constexpr std::array<bool, 256> MakeInertTails() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = InertTail(static_cast<unsigned char>(c));
  return t;
}
constexpr std::array<bool, 256> kInertTail = MakeInertTails();

}  // namespace

std::vector<std::uint8_t> PlainInertTails() { return {kInertTail.begin(), kInertTail.end()}; }

TableDifference FirstInertTailDifference(std::span<const std::uint8_t> inert) {
  TableDifference d;
  // The kinds of token that a delimiter word, a closed string or a regular
  // expression ends.
  constexpr TokenKind kKinds[] = {TokenKind::Number,       TokenKind::Literal,    TokenKind::Regex,
                                  TokenKind::CloseParen,   TokenKind::CloseBracket, TokenKind::CloseBrace,
                                  TokenKind::IncDec,       TokenKind::Plus,       TokenKind::Minus,
                                  TokenKind::Dot,          TokenKind::Division,   TokenKind::Other};
  for (std::size_t t = 0; t < inert.size() && t < 256; ++t) {
    if (!inert[t]) continue;  // the loop asks Separator after these
    const auto tail = static_cast<unsigned char>(t);
    d.index = t;
    if (!IsDelimiter(tail)) {
      d.found = true;
      d.what = DescribeGap(tail, TokenKind::Other, TokenHead{}, false) + ": no delimiter word ends so";
      return d;
    }
    for (TokenKind last : kKinds)
      for (int first = 0; first < 256; ++first) {
        const auto c0 = static_cast<unsigned char>(first);
        if (PunctuatorsJoin(tail, c0)) continue;  // the loop asks Separator before these
        for (int second = 0; second < 256; ++second)
          for (bool number : {false, true}) {
            if (number && !IsDigitByte(c0) && c0 != '.') continue;
            const TokenHead n{c0, static_cast<unsigned char>(second), number, false};
            const Fusion fusion = TokensFuse(tail, last, n);
            if (fusion != Fusion::No && fusion != Fusion::IfBracedEscape) {
              d.found = true;
              d.what = DescribeGap(tail, last, n, false) + ": marked inert, but the junction asks for a space";
              return d;
            }
          }
      }
  }
  return TableDifference{};
}

namespace {

// Sets the kind of the last token of the words that stood together in
// [from, to), as the word rules would have left it; `runStart` is where the
// loop began, right after the word the engine handed over. `division` is
// the last "/" the loop took as a division (or null): any other "/" among
// the words ends a regular expression.
[[gnu::always_inline]] inline void SettleLastToken(recData& f, const char* from, const char* to,
                                                  const char* runStart, bool& afterDelimiter,
                                                  const char* division) {
  const char* last = to - 1;
  f.lastKeepsLineBreak = false;
  f.lastContextual = false;
  switch (PlainAt(last)) {
    case kPlainName:
    case kPlainDigit: {
      const char* s = last;
      while (s > from && InName(s - 1)) --s;
      afterDelimiter = false;
      // Right after a regular expression: its flags, a name and no keyword.
      if (s > from ? s[-1] == '/' && s - 1 != division
                   : f.last == TokenKind::Regex && from == runStart && f.gap == Gap::None) {
        f.last = TokenKind::Word;
        return;
      }
      if (PlainAt(s) == kPlainDigit) {
        f.last = TokenKind::Number;
        return;
      }
      // Inside the run a name after "." is a property («a.in»); at its start
      // the token before tells.
      const bool property = s > from ? s[-1] == '.' && !EndsSpread(f.Text.data(), s) : f.last == TokenKind::Dot;
      const std::string_view w(s, static_cast<std::size_t>(to - s));
      const std::uint8_t flags = property ? 0 : KeywordFlags(w);
      f.last = flags & kRegexAfter ? TokenKind::Keyword : TokenKind::Word;
      f.lastKeepsLineBreak = (flags & kKeepsLineBreakAfter) != 0;
      f.lastContextual = (flags & kContextual) != 0;
      return;
    }
    case kPlainSign: {
      // A run of one sign alternates single sign and «++»/«--», starting
      // with «++» when it goes on from a single sign the engine handed over.
      const char c = *last;
      const TokenKind single = c == '+' ? TokenKind::Plus : TokenKind::Minus;
      const char* s = last;
      while (s > from && s[-1] == c) --s;
      const bool fromSingle = s == from && from == runStart && f.last == single;
      const bool odd = (to - s) % 2 == 1;
      f.last = odd != fromSingle ? single : TokenKind::IncDec;
      afterDelimiter = true;
      return;
    }
    default:
      f.last = last == division ? TokenKind::Division : kLastKind[static_cast<unsigned char>(*last)];
      if (*last == '.' && EndsSpread(f.Text.data(), last + 1)) f.last = TokenKind::Other;
      afterDelimiter = true;
      return;
  }
}

// Where the loop's output waits, so that it goes into Output in large
// appends rather than one or two per white space. Spans are copied sixteen
// bytes at a time where the text has that many left: a fixed-size copy is a
// few instructions, a call to copy a few bytes is dozens.
class Stage {
 public:
  Stage(std::string& out, const char* textEnd) : out_(out), textEnd_(textEnd) {}
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  void Put(const char* p, std::size_t n) {
    if (n <= 16 && textEnd_ - p >= 16) {  // most spans: one fixed-size copy
      std::memcpy(o_, p, 16);
      o_ += n;
      if (o_ > buf_ + kSize) Drain();
      return;
    }
    if (n > kSize / 4) {  // long spans go straight through
      Drain();
      out_.append(p, n);
      return;
    }
    if (o_ + n > buf_ + kSize) Drain();
    std::memcpy(o_, p, n);
    o_ += n;
  }
  void Put(char c) { *o_++ = c; }
  // The output's size, with what the stage holds.
  std::size_t Size() const { return out_.size() + static_cast<std::size_t>(o_ - buf_); }
  // The byte the output ends with, 0 when there is none.
  unsigned char Back() const {
    if (o_ != buf_) return static_cast<unsigned char>(o_[-1]);
    return out_.empty() ? 0 : static_cast<unsigned char>(out_.back());
  }
  void Drain() {
    out_.append(buf_, static_cast<std::size_t>(o_ - buf_));
    o_ = buf_;
  }
  // For writers that fill the buffer themselves: where to write, with at
  // least `n` bytes of room up to Limit(); then Advance past what was written.
  char* Room(std::size_t n) {
    if (o_ + n > Limit()) Drain();
    return o_;
  }
  const char* Limit() const { return buf_ + sizeof buf_; }
  void Advance(char* o) { o_ = o; }

 private:
  static constexpr std::size_t kSize = 8192;
  std::string& out_;
  const char* textEnd_;
  char buf_[kSize + kSize / 4 + 32];  // room for a span, a separator and a copy's overshoot
  char* o_ = buf_;
};

// RegexAllowed in the loop. Where the context is asked, the bytes the loop
// holds up to `to` go out first, so that it reads all that came before.
inline bool RegexAllowedInRun(recData& f, Stage& stage, const char*& span, const char* to, bool lineBreak) {
  if (!NameAsksContext(f, lineBreak) && RegexAfterKind(f.last) != RegexAfter::Ask)
    return RegexAfterKind(f.last) == RegexAfter::Yes;
  if (to > span) {  // after the windows, what they wrote may reach past the last word taken
    stage.Put(span, static_cast<std::size_t>(to - span));
    span = to;
  }
  stage.Drain();
  return RegexAllowed(f, lineBreak);
}

// Skips the bytes from p on that go on a span whatever stands around them:
// names (but digits and "$", which may start the include directive),
// punctuators (but "<", which may open an HTML comment) and signs, the bulk
// of plain code; ASCII only, since UTF-8 may be white space. With
// SSE2 sixteen at a time: a few vector operations instead of a load, a
// lookup and a branch for each byte. `kCompact`: «}» too, where the compact
// rules may drop the «;» before it.
template <bool kCompact>
inline const char* SkipOrdinary(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(32);
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i white = _mm_cmpeq_epi8(_mm_max_epu8(v, space), space);  // v <= 32
    const __m128i d = _mm_sub_epi8(v, zero);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);  // '0' <= v <= '9'
    __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('`')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('$')));  // the include directive's first byte
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));  // an HTML comment's
    if constexpr (kCompact) other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
    // UTF-8, which may be white space: the top bit of each byte.
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(white, digit), other)) | _mm_movemask_epi8(v);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && PlainAt(p) >= kPlainSign && *p != '$' && *p != '<' && !(kCompact && *p == '}') &&
         static_cast<unsigned char>(*p) < 0x80)
    ++p;
  return p;
}

// Inlined, and comments in a function of their own: white space alone is
// the common case, at every few bytes of code. Fills `b`, a fresh Between.
[[gnu::always_inline]] inline void ReadBetween(std::string_view text, const char* q, const char* end, Between& b) {
  if (q < end && (IsWhite(PlainAt(q)) || (static_cast<unsigned char>(*q) >= 0x80 && UnicodeSpaceAt(q, end) != 0))) {
    bool lineBreak = false;
    q = SkipWhiteShort(q, end, lineBreak);
    b.tokenLineEnd = lineBreak || q == end;
    b.gap = lineBreak ? Gap::Break : Gap::Space;
  } else if (q == end) {
    b.tokenLineEnd = true;
  }
  if (IsCommentAt(q, end)) return ReadComments(text, q, b);
  b.next = q;
}

// Takes what TakeGapWindows can from p on, a token after a separator
// written. Moves p to where the loop goes on and `span` past what was
// written (false when both stay), and sets the kind of the token before p as
// far as the loop asks it there: whether it was a "." («a. return» names a
// property). `divides`: the token at p is a "/" that the windows found to
// divide.
[[gnu::always_inline]] inline bool TakeWindows(recData& f, Stage& stage, const char*& p, const char*& span,
                                               const char* end, std::int32_t& lineEnds, bool& divides) {
  const char* const from = p;
  for (;;) {
    char* o = stage.Room(2048);
    GapMarks marks{&f.marks, stage.Size(), f.Text.data(), f.source};
    const GapWindowRun run = TakeGapWindows(p, end, o, stage.Limit(), GapDivisions{&f.divisions, stage.Size()},
                                            f.mapping ? &marks : nullptr, f.compact);
    stage.Advance(o);
    if (run.written == span) return p != from;
    span = run.written;
    if (run.next != p) {
      p = run.next;
      divides = run.nextDivides;
      lineEnds += run.lineEnds;
      f.last = *run.lastTail == '.' && !EndsSpread(f.Text.data(), run.lastTail + 1) ? TokenKind::Dot : TokenKind::Other;
      f.lastKeepsLineBreak = false;
      f.lastContextual = false;
    }
    // A window stops for the code, or for room in the stage.
    if (stage.Limit() - o >= 64 + kGapWindowSlack || span != p) return true;
  }
}

// Whether the loop may take the code from `from` on, right after the word
// the engine handed over. After a number the word rules take what may
// still be part of it, which the loop would read as a property's dot or a
// name: its decimal point, which the scanner hands over apart («2./ 1»,
// «1.//c»), the gap after that point, and the rest of a number cut at a
// separator or before a letter («1» «_000.», «0» «xF»). The scanner cuts a
// name's escape into words («\» «u» «{» «62» «}»), which the loop would read
// as a block and a number: the word rules take it and the gap after it,
// however the output put it together («\u {62}»).
[[gnu::always_inline]] inline bool PlainRunMayStart(const recData& f, const char* from) {
  const char* const begin = f.Text.data();
  const char* const end = begin + f.Text.size();
  if (f.last == TokenKind::Number &&
      ((from < end && (*from == '.' || IsNameByte(static_cast<unsigned char>(*from)))) ||
       (from > begin && from[-1] == '.')))
    return false;
  return NameEscapeTail(f.Output, f.Pending) == EscapeTail::None;
}

// The loop over one run of plain code (see TakePlainRun): where it stands
// in the text, what it has written and what it found of the tokens taken.
// `kCompact`: with the compact rules, which the loop asks where they decide
// otherwise: at a «}» (DropSemicolonBeforeBrace) and at a line break after
// one (CompactSeparator); the plain rule's space, which they leave out, the
// loop leaves out too. Every step is inlined into Take: the positions stay
// in registers.
template <bool kCompact>
class PlainRun {
 public:
  // From `from` on, right after a word of rule 7 or 8 (`afterDelimiter`
  // when that word was a delimiter word), with Pending flushed.
  PlainRun(recData& f, const char* from, bool afterDelimiter)
      : f_(f),
        begin_(f.Text.data()),
        end_(begin_ + f.Text.size()),
        from_(from),
        stage_(f.Output, end_),
        span_(from),
        taken_(from),
        resume_(from),
        p_(from),
        windows_(f.gapWindows),
        afterDelimiter_(afterDelimiter) {}

  [[gnu::always_inline]] void Take() {
    for (;;) {
      const char* q = TakeWordsTogether();
      if (q != p_) {
        if (q != settled_) SettleLastToken(f_, p_, q, from_, afterDelimiter_, division_);
        lastIsLiteral_ = PlainAt(q - 1) == kPlainQuote || (PlainAt(q - 1) == kPlainSlash && q - 1 != division_);
        taken_ = resume_ = q;
      }
      // White space and comments, then the first byte of the next word
      // decides whether the loop goes on.
      Between b;
      ReadBetween(f_.Text, q, end_, b);
      // A literal's text, handed over in closer mode, has LineEnd only at
      // the end of the text.
      const bool tokenLineEnd = q == end_ || (b.tokenLineEnd && !lastIsLiteral_);
      PlainClass c = kPlainStop;
      const bool goOn = NextWordGoesOn(b, c);
      if (!TakeGap(b, goOn, tokenLineEnd)) break;
      // What is held goes out, then the separator.
      const char* next = b.next;
      stage_.Put(span_, static_cast<std::size_t>(taken_ - span_));
      span_ = p_ = next;
      WriteSeparator(b, c, next);
      if (f_.mapping) Mark(f_, stage_.Size(), static_cast<std::size_t>(next - begin_));
      f_.gap = Gap::None;
      // Most code after this goes faster 64 bytes at a time, up to the next
      // token or gap that needs the rules above (see gap_windows.cc).
      if (windows_ && (PlainAt(p_) >= kPlainDigit || PlainAt(p_) == kPlainQuote) &&
          TakeWindows(f_, stage_, p_, span_, end_, lineEnds_, divisionNext_))
        knownLiteralEnd_ = nullptr;
    }
    HandBack();
  }

 private:
  // The words that stand together from p_ on: where they end.
  [[gnu::always_inline]] const char* TakeWordsTogether() {
    const char* q = p_;
    while (q < end_) {
      q = SkipOrdinary<kCompact>(q, end_);
      if (q == end_) break;
      const PlainClass c = PlainAt(q);
      if (c <= kPlainSpace) {  // white space, most often, or a stop
        break;
      } else if (c == kPlainDigit) {
        if (!InName(q - 1) && !PlainIntegerAt(q, end_)) break;
        ++q;
      } else if (c == kPlainDot) {
        if (q + 1 < end_ && PlainAt(q + 1) == kPlainDigit) break;
        ++q;
      } else if (c == kPlainQuote) {
        const char* r = q == p_ && knownLiteralEnd_ ? knownLiteralEnd_ : StringEnd(q, end_);
        if (r == nullptr) break;
        lineEnds_ += OpenerHasLineEnd(q, r);
        q = r;
      } else if (c == kPlainSlash) {
        if (!TakeSlash(q)) break;
      } else {
        // The word rules include the file. A word starts at `from`, where the
        // engine's last word ended («2$_INCLUDE_FILE_$» is two words).
        if (*q == '$' && IncludeDirectiveAt(q, from_, end_)) break;
        if (*q == '<' && HtmlCommentAt(q, end_, false)) break;
        if (static_cast<unsigned char>(*q) >= 0x80 && UnicodeSpaceAt(q, end_) != 0) break;
        if constexpr (kCompact) {
          if (*q == '}') SettleSemicolonRightBefore(q);
        }
        ++q;  // an ordinary byte, past SkipOrdinary's reach, a "$" or a «}»
      }
    }
    return q;
  }

  // The "/" at q among words that stand together: a regular expression
  // where an operand is expected (rule 6), else a division; the token
  // before says, so its kind is settled here (or was found at the gap
  // before, where the rules allowed it). Moves q past it; false where the
  // loop stops before it.
  [[gnu::always_inline]] bool TakeSlash(const char*& q) {
    if (IsCommentAt(q, end_)) return false;
    const char* r = q == p_ ? knownLiteralEnd_ : nullptr;
    bool divides = divisionNext_;
    if (q != p_) {
      SettleLastToken(f_, p_, q, from_, afterDelimiter_, division_);
      settled_ = q;
      divides = !RegexAllowedInRun(f_, stage_, span_, q, false);
    } else if (r == nullptr && !divisionNext_) {  // at the run's start: the engine's token before
      divides = !RegexAllowedInRun(f_, stage_, span_, q, false);
    }
    if (divides) {
      // Written where the span goes out: the bytes from `span` wait.
      KeepRecent(f_.divisions, stage_.Size() + static_cast<std::size_t>(q - span_));
      division_ = q++;
      return true;
    }
    if (r == nullptr) r = RegexEnd(q, end_);
    if (r == nullptr) return false;
    lineEnds_ += OpenerHasLineEnd(q, r);
    q = r;
    return true;
  }

  // Compact, «;}»: the «;» before the «}» at q, the last byte of the
  // output, may go.
  [[gnu::always_inline]] void SettleSemicolonRightBefore(const char* q) {
    if (q == braceSettled_ || q < span_ || (q > span_ ? q[-1] : stage_.Back()) != ';') return;
    stage_.Put(span_, static_cast<std::size_t>(q - span_));
    span_ = q;
    stage_.Drain();
    DropSemicolonBeforeBrace(f_);
    if (f_.mapping) Mark(f_, stage_.Size(), static_cast<std::size_t>(q - begin_));
  }

  // Whether the loop goes on with the word after the gap `b`, whose class
  // it sets in `c`; a string or regular expression there it reads to its
  // end, and whether a "/" there divides it finds out.
  [[gnu::always_inline]] bool NextWordGoesOn(const Between& b, PlainClass& c) {
    const char* next = b.next;
    knownLiteralEnd_ = nullptr;
    divisionNext_ = false;
    if (b.open || next == end_) return false;
    c = PlainAt(next);
    if (c == kPlainStop) return false;
    if (c == kPlainQuote) {
      knownLiteralEnd_ = StringEnd(next, end_);
      return knownLiteralEnd_ != nullptr;
    }
    if (c == kPlainSlash) {  // comments were read before
      if (RegexAllowedInRun(f_, stage_, span_, taken_, b.gap == Gap::Break)) knownLiteralEnd_ = RegexEnd(next, end_);
      else divisionNext_ = true;
      return knownLiteralEnd_ != nullptr || divisionNext_;
    }
    if (c == kPlainDigit) return PlainIntegerAt(next, end_);
    if (c == kPlainDot) return next + 1 == end_ || PlainAt(next + 1) != kPlainDigit;
    if (*next == '$') return !IncludeDirectiveAt(next, from_, end_);
    if (*next == '<' || *next == '-') return !HtmlCommentAt(next, end_, b.gap == Gap::Break);
    return true;
  }

  // Takes the word before the gap `b` and its comments, as far as the loop
  // goes on (`goOn`): false where the engine goes on, right after the last
  // word taken or after the last comment, with what it left.
  [[gnu::always_inline]] bool TakeGap(const Between& b, bool goOn, bool tokenLineEnd) {
    if (!goOn && b.resume == nullptr) {
      lastLineEnd_ = tokenLineEnd;
      return false;
    }
    if (taken_ != from_) lineEnds_ += tokenLineEnd;
    lineEnds_ += b.lineEnds;
    f_.gap = b.gap;
    if (b.resume != nullptr) {
      resume_ = b.resume;
      afterDelimiter_ = true;  // the comment's "/" or "*"
    }
    if (!goOn) {
      f_.afterLineComment = b.lineComment;
      f_.lineCommentEndsWithDelimiter = b.lineCommentEndsWithDelimiter;
      return false;
    }
    return true;
  }

  // The separator of the gap `b` before `next`, a word of class `c`.
  [[gnu::always_inline]] void WriteSeparator(const Between& b, PlainClass c, const char* next) {
    if constexpr (kCompact) {
      // A «;» before the gap may go before a «}» after it, and the separator
      // then follows what stands before the «;».
      if (*next == '}') {
        stage_.Drain();
        DropSemicolonBeforeBrace(f_);
        braceSettled_ = next;
      }
    }
    const unsigned char tail = stage_.Back();
    // After a delimiter word that fuses with nothing, and where no line
    // break can end a statement, no separator is due: Separator would find
    // no fusion, and no plain space, which a delimiter word rules out. (The
    // "." that ends the number «1.» is no delimiter word: «1. 5» keeps its
    // space; «= >» keeps its own.) Half of all white space is of this kind
    // («= b», «,\n  c», «{\n»).
    if (!b.lineComment && afterDelimiter_ && kInertTail[tail] &&
        !PunctuatorsJoin(tail, static_cast<unsigned char>(*next)) && (f_.gap == Gap::Space || !EndsStatement(f_.last)))
      return;
    Next n;
    n.c0 = static_cast<unsigned char>(*next);
    n.c1 = next + 1 < end_ ? static_cast<unsigned char>(next[1]) : 0;
    n.number = c == kPlainDigit;
    n.regex = c == kPlainSlash && !divisionNext_;
    const bool word = c == kPlainName || c == kPlainDigit;
    // «1 .x», «<! --x», «.. .x», «\n-- >»: Fuses reads the output's end.
    if (c == kPlainDot || tail == '!' || (tail == '-' && *next == '>')) stage_.Drain();
    const bool plainSpace = word & !kCompact &
                            PlainSpace(stage_.Back(), true, b.lineComment ? b.lineCommentEndsWithDelimiter : afterDelimiter_);
    char sep = Separator(f_, stage_.Back(), n, plainSpace);
    if constexpr (kCompact) {
      if (sep == '\n' && f_.last == TokenKind::CloseBrace) {
        stage_.Drain();
        sep = CompactSeparator(f_, sep);
      }
    }
    if (sep) stage_.Put(sep);
  }

  // What is held goes out, and the engine goes on where the loop stopped,
  // with its state as the word-by-word run leaves it.
  [[gnu::always_inline]] void HandBack() {
    stage_.Put(span_, static_cast<std::size_t>(taken_ - span_));
    stage_.Drain();
    if (resume_ == from_) return;
    ScanSkipTo(*f_.scan, static_cast<std::size_t>(resume_ - begin_), afterDelimiter_,
               lineEnds_ + (resume_ == taken_ && lastLineEnd_));
  }

  recData& f_;
  const char* const begin_;
  const char* const end_;
  const char* const from_;
  Stage stage_;
  const char* span_;    // bytes from here to `taken_` go out as they stand
  const char* taken_;   // the end of the last word taken
  const char* resume_;  // where the engine goes on: `taken_`, or past a comment
  const char* p_;       // the start of the words being taken
  const char* knownLiteralEnd_ = nullptr;  // of a string or regular expression at p_, found before
  const char* settled_ = nullptr;          // where the kind of the last token was settled
  const char* division_ = nullptr;         // the last "/" taken as a division
  const char* braceSettled_ = nullptr;     // a «}» whose «;» before it the compact rules have settled
  const bool windows_;
  bool afterDelimiter_;
  bool divisionNext_ = false;  // the "/" at p_ divides, as found at the gap before
  bool lastIsLiteral_ = false;
  bool lastLineEnd_ = false;  // LineEnd of the last word taken, when the engine goes on at `taken_`
  std::int32_t lineEnds_ = 0;  // of the other words taken
};

// The loop with the compact rules, a function of its own: the default
// loop's function holds only the default loop.
[[gnu::noinline]] void TakeCompactPlainRun(recData& f, const char* from, bool afterDelimiter) {
  PlainRun<true>(f, from, afterDelimiter).Take();
}

// Takes the plain code from `from` on, right after a word of rule 7 or 8
// (`afterDelimiter` when that word was a delimiter word).
void TakePlainRun(recData& f, const char* from, bool afterDelimiter) {
  if (!PlainRunMayStart(f, from)) return;
  Flush(f);
  if (!afterDelimiter && f.last == TokenKind::Word && !f.lastContextual && f.Output.size() >= f.nextCheckpoint) {
    // Some 512 KB of output: a «(» further back goes to the context.
    KeepRecent(f.checkpoints, f.Output.size());
    f.nextCheckpoint = f.Output.size() + 128;
  }
  if (f.compact) [[unlikely]]
    TakeCompactPlainRun(f, from, afterDelimiter);
  else
    PlainRun<false>(f, from, afterDelimiter).Take();
}

}  // namespace

void AddDiagnostic(recData& frame, Diagnostic::Severity severity, DiagnosticCode code, std::size_t offset,
                   std::string message) {
  const TextPosition at = frame.lines.At(frame.Text, offset);
  // In an included file: where each include in the chain stands.
  std::vector<IncludeSite> chain;
  for (recData* f = frame.Parent; f != nullptr; f = f->Parent) {
    const TextPosition site = f->lines.At(f->Text, f->includeOffset);
    chain.insert(chain.begin(), IncludeSite{f->FileName, site.line, site.column});
  }
  frame.run->result.diagnostics.push_back(
      Diagnostic{severity, frame.FileName, at.line, at.column, std::move(message), code, std::move(chain)});
}

std::size_t IncludeOffset(const recData& frame) { return frame.includeOffset; }

// The comment that opens at f.literalStart, whose text has come as the
// closer-mode word: kept where it stands, or saved for the end of the
// output, when it is a legal one; false when it is not.
bool KeepLegalComment(recData& f) {
  const bool line = !IsBlockCommentCloser(f.Closer);
  // A line comment ends before its line break, the gap after it.
  const char* const text = f.Text.data();
  const char* const close = line ? nullptr : BlockCommentEnd(text + f.literalStart + 2, text + f.Text.size());
  std::size_t end = line ? FirstLineBreak(f.Text, f.literalStart + 2)
                         : close ? static_cast<std::size_t>(close + 2 - text) : std::string_view::npos;
  if (end == std::string_view::npos) end = f.Text.size();
  const std::string_view comment = f.Text.substr(f.literalStart, end - f.literalStart);
  if (!IsLegalComment(comment)) return false;
  f.Closer.clear();
  if (f.legal == LegalComments::Eof) {
    auto& kept = f.run->endComments;
    if (std::find(kept.begin(), kept.end(), comment) == kept.end()) kept.emplace_back(comment);
    // It leaves the gap it leaves where every comment goes: a line
    // comment's line break, a block comment's line break or space.
    f.gap = Wider(f.gap, line ? Gap::Break : BlockCommentGap(comment));
    if (line) f.afterLineComment = false;
    return true;
  }
  // Inline: after what was held back, apart from a "/" before it that would
  // make «//» (OpensComment); a line comment's line break goes with it.
  // Brackets and quotes in it would mislead the look back over the output:
  // the context reads the rest.
  Flush(f);
  if (OpensComment(Tail(f), static_cast<unsigned char>(comment[0]))) f.Output += ' ';
  if (f.mapping) Mark(f, f.Output.size(), f.literalStart);
  f.Output += comment;
  if (line) f.Output += '\n';
  f.gap = line ? Gap::None : Wider(f.gap, BlockCommentGap(comment));
  f.lookBack = false;
  return true;
}

void FinishFrame(recData& f) {
  Flush(f);
  // A piece's context reads all its output: the join checks the frames open
  // at its end (see Context::Edges).
  if (f.run->piece && f.Parent == nullptr) CatchUpContext(f, f.Output.size());
  if (f.InLiteral && f.literal != LiteralKind::Hashbang && f.literal != LiteralKind::HtmlComment)
    AddDiagnostic(f, Diagnostic::Error, LiteralCode(f.literal), f.literalStart, LiteralName(f.literal));
  if (f.InComment && IsBlockCommentCloser(f.Closer))
    AddDiagnostic(f, Diagnostic::Error, DiagnosticCode::UnterminatedComment, f.literalStart, "unterminated comment");
}

namespace {

// What stood between the last word and this one: white space right before
// a normal-mode word, with or without a line break.
void NoteGapBefore(recData& f, std::string_view w, WordInfo info) {
  if (w.data() != f.Text.data() &&
      (static_cast<unsigned char>(w.data()[-1]) <= 32 || UnicodeSpaceBefore(f.Text.data(), w.data())))
    f.gap = Wider(f.gap, info.BreakBefore ? Gap::Break : Gap::Space);
}

// A comment's text, which comes as one closer-mode word: a line comment's
// up to its line break, a block comment's up to its "*/". It leaves a gap,
// or stays where it is a legal one that is kept.
std::string_view CommentText(recData& f, std::string_view w) {
  f.InComment = false;
  if (f.legal != LegalComments::None && !ReachesEnd(f, w) && KeepLegalComment(f)) return {};
  if (!IsBlockCommentCloser(f.Closer)) {
    f.afterLineComment = true;
    f.lineCommentEndsWithDelimiter = EndsWithDelimiterWord(w);
    f.gap = Gap::Break;
  } else {
    f.gap = Wider(f.gap, BlockCommentGap(w));
    if (ReachesEnd(f, w))
      AddDiagnostic(f, Diagnostic::Error, DiagnosticCode::UnterminatedComment, f.literalStart,
                    "unterminated comment");
  }
  f.Closer.clear();
  return {};
}

// A control byte that is no white space: reported, and left out.
std::string_view ControlByte(recData& f, unsigned char c, std::size_t offset) {
  char message[64];
  std::snprintf(message, sizeof message, "unexpected byte 0x%02X (not JavaScript)", c);
  AddDiagnostic(f, Diagnostic::Error, DiagnosticCode::UnexpectedByte, offset, message);
  f.gap = Wider(f.gap, Gap::Space);
  // The output leaves the byte out, where the plain runs' looks back
  // would read it in the text: the rest goes word by word.
  f.plainRuns = f.gapWindows = false;
  return {};
}

// A quote or backtick opens a literal.
std::string_view OpenQuote(recData& f, std::string_view w, const Next& next, std::size_t offset) {
  const char c = w[0];
  Flush(f);
  Write(f, w, next);
  Open(f, c == '`' ? LiteralKind::Template : LiteralKind::String, w, offset);
  if (c == '`') {
    // The context reads up to the backtick only for a template whose
    // `yield` or `await` it must tell.
    f.templateEnd = TemplateLiteralEnd(f.scratch, f.Text, offset, [&f]() -> Context& {
      CatchUpContext(f, f.Output.size() + f.Pending.size() - 1);
      return f.context;
    });
  }
  return f.Closer;
}

// A slash: a comment when "/" or "*" follows it at once; otherwise a
// regular expression where an operand is expected, else a division.
std::string_view SlashWord(recData& f, std::string_view w, const Next& next, std::size_t offset) {
  const unsigned char after = next.c1;
  if (after == '/' || after == '*') {
    f.gap = Wider(f.gap, Gap::Space);
    f.literalStart = offset;
    if (after == '*') {
      f.blockCommentOpening = true;
      return {};
    }
    // The comment's text up to its line break comes as one word.
    f.InComment = true;
    f.Closer.assign(LineCommentCloser(f.Text, offset + 2));
    f.expectCloserWord = true;
    return f.Closer;
  }
  // A line break stands before it also where the output ends one: that
  // of a comment line that went out with it («var s\n-->\n/re/»).
  const unsigned char tail = Tail(f);
  if (RegexAllowed(f, f.gap == Gap::Break || tail == '\n' || tail == '\r')) {
    Flush(f);
    Next regex = next;
    regex.regex = true;
    Write(f, w, regex);
    f.regexInClass = false;
    Open(f, LiteralKind::Regex, "/", offset);
    return f.Closer;
  }
  Hold(f, w, next);
  f.last = TokenKind::Division;
  KeepRecent(f.divisions, f.Output.size() + f.Pending.size() - 1);
  if (f.plainRuns) TakePlainRun(f, w.data() + 1, true);
  return {};
}

// A delimiter word of one byte: a literal's opener, a slash, an HTML-like
// comment's start, or a punctuator, which waits in Pending.
std::string_view DelimiterWord(recData& f, std::string_view w, const Next& next, std::size_t offset,
                               bool adjacent) {
  const char c = w[0];
  if (static_cast<unsigned char>(c) < 32) return ControlByte(f, static_cast<unsigned char>(c), offset);
  // 5. A quote or backtick opens a literal.
  if (c == '"' || c == '\'' || c == '`') return OpenQuote(f, w, next, offset);
  // 6. A slash.
  if (c == '/') return SlashWord(f, w, next, offset);
  if (c == '<' || c == '-') {
    // At a line's start: after a line break, at the text's start, or where
    // the output ends a line (a comment's line break went out with it,
    // «<!--a\n-->b», or a hashbang's, or an include's).
    const unsigned char tail = Tail(f);
    const bool lineStart = f.gap == Gap::Break || (f.last == TokenKind::Start && tail == 0) || tail == '\n' ||
                           tail == '\r';
    const char* at = w.data();
    if (HtmlCommentAt(at, f.Text.data() + f.Text.size(), lineStart, f.Text.data()) && HtmlCommentsAllowed(f))
      return StartHtmlComment(f, w, next, offset, lineStart);
  }
  // 7. Other delimiters wait in Pending.
  Hold(f, w, next);
  f.last = PunctuatorKind(f, w.data(), adjacent);
  if (f.plainRuns) TakePlainRun(f, w.data() + 1, true);
  return {};
}

// Any other word: a name, a keyword, a number, the include directive, or a
// delimiter word of more than one byte. `start` is where the text's code
// starts; `afterLineComment`: a line comment stood right before the word.
std::string_view OtherWord(recData& f, std::string_view w, WordInfo info, const Next& next, std::size_t offset,
                           std::size_t start, bool afterLineComment, bool adjacent) {
  Flush(f);
  if (w.size() == kIncludeDirective.size() && Is(w, "$_INCLUDE_FILE_$") && DirectiveNamesFile(f, w)) {
    f.IncludeNext = true;
    return {};
  }
  // The plain rule's space: after white space, unless the last word was a
  // delimiter word. After a line comment that word is the comment's last
  // («a; // c\nb» keeps «a; b»), and the line break is the white space.
  const bool spaceBefore = afterLineComment || info.SpaceBefore;
  const bool afterDelimiter = afterLineComment ? f.lineCommentEndsWithDelimiter : info.AfterDelimiter;
  const bool plainSpace = PlainSpace(Tail(f), spaceBefore, afterDelimiter);
  // A "#" that the text's start is not would begin the output as a
  // hashbang («//\n#!\nthrow 1» would be «#!throw 1», a comment): what stood
  // before it keeps it off the start.
  if (!w.empty() && w[0] == '#' && offset != start && f.Output.empty() && f.Pending.empty()) {
    f.Output += f.gap == Gap::Break ? '\n' : ' ';
    f.gap = Gap::None;
  }
  Write(f, w, next, plainSpace);
  if (w.empty()) return {};
  NoteWord(f, w, info.IsNumber, adjacent);
  if (f.plainRuns) TakePlainRun(f, w.data() + w.size(), false);
  return {};
}

}  // namespace

std::string_view JsNextWord(std::string_view w, WordInfo info, CompileScriptData* scan) {
  recData& f = *static_cast<JsRun*>(scan->Context)->top;
  const bool closerWord = f.expectCloserWord;
  f.expectCloserWord = false;
  const bool afterLineComment = !closerWord && f.afterLineComment;
  if (!closerWord) {
    f.afterLineComment = false;
    NoteGapBefore(f, w, info);
  }

  // 1. Line-start flush.
  if (info.LineStart) Flush(f);
  // 2. The word after the include directive names the file.
  if (f.IncludeNext) return Include(f, w);
  // 3. A comment's text.
  if (f.InComment) return CommentText(f, w);
  // 4. A piece of a literal.
  if (f.InLiteral) return LiteralPiece(f, w);

  // The "*" of a "/*": the comment's body follows, up to the next "*/".
  if (f.blockCommentOpening) {
    f.blockCommentOpening = false;
    f.InComment = true;
    f.Closer = "*/";
    f.expectCloserWord = true;
    return f.Closer;
  }

  const std::size_t offset = OffsetOf(f, w);
  // The text's start is after a byte order mark, which decoders take off.
  const std::size_t start = f.Text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (offset == start && !w.empty() && w[0] == '#') return StartHashbang(f, w);

  const Next next = NextOf(f, w, info.IsNumber);
  // «-->» at the very start is a comment too; its "-" comes as a sign word
  // there, not as a delimiter (a sign at the text's start may begin a number).
  if (offset == 0 && w == "-" && HtmlCommentAt(w.data(), f.Text.data() + f.Text.size(), true) &&
      HtmlCommentsAllowed(f))
    return StartHtmlComment(f, w, next, offset, true);
  const bool adjacent = f.gap == Gap::None;
  if (info.IsDelimiter && w.size() == 1) return DelimiterWord(f, w, next, offset, adjacent);
  // 8. Other words.
  return OtherWord(f, w, info, next, offset, start, afterLineComment, adjacent);
}
