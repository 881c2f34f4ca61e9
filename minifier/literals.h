// The readers of JavaScript's literals and comments: where each ends, from
// where it opens. One definition each, for the word rules, the plain runs,
// the 64-byte windows and the context.
#pragma once

#include <cstddef>
#include <string_view>

#include "tokenizer/lexical.h"

// The length of the line break at text[i]: 1 for CR or LF, 3 for U+2028 or
// U+2029 (E2 80 A8, E2 80 A9), 0 when there is none.
std::size_t LineBreakAt(std::string_view text, std::size_t i);

// Where the first line break in `text` from `from` on stands, or npos.
std::size_t FirstLineBreak(std::string_view text, std::size_t from);

bool HasLineBreak(std::string_view s);

// The end of a line comment whose text starts at p: its line break (CR,
// LF, U+2028 or U+2029), or `end`.
const char* LineCommentEnd(const char* p, const char* end);

// The "*/" that closes a block comment whose text starts at p (after its
// "/*"), or null.
const char* BlockCommentEnd(const char* p, const char* end);

// The end (past the closing quote) of the string literal that opens at q, or
// null when it is not closed: the closing quote is the first one after q that
// an odd number of backslashes does not escape, and a line break that no
// backslash escapes leaves it unclosed.
const char* StringEnd(const char* q, const char* end);

// The end (past the closing quote) of the quoted text that opens at q, as
// the word rules take a string whatever it holds: the first quote that no
// backslash escapes closes it, line breaks (an error they report) and all;
// null when none does.
const char* QuotedEnd(const char* q, const char* end);

// Does [from, to), a string's text, hold a line break that no backslash
// escapes (as a line continuation does)? Such a string is unterminated.
// U+2028 and U+2029 may stand in strings.
bool StringHasLineBreak(const char* from, const char* to);

// The end (past the closing "/") of the regular expression that opens at q,
// or null when it is not closed: a backslash escapes the byte after it, and
// a "/" inside a class («[/]») does not close.
const char* RegexEnd(const char* q, const char* end);

// Where the template text from p on stops: at its closing backtick or at
// the "$" of a «${»; a backslash escapes the byte after it. Null when the
// text runs to `end`.
const char* TemplateTextEnd(const char* p, const char* end);

// Numbers. Are the bytes [s, e) a legacy octal integer («07»), which takes
// no decimal point?
bool IsLegacyOctal(const char* s, const char* e);

// Are the bytes [s, e) a decimal integer that a decimal point may follow:
// digits and separators («1_000»), no legacy octal?
bool IsDecimalInteger(const char* s, const char* e);

// The number that starts at p (a digit, or "." before one), read as far as
// its radix prefix («0x»), or its digits and separators, decimal point and
// exponent's «e» and sign go; the name bytes after that («n», the digits
// after «0x» or «e») are the caller's. A legacy octal integer takes no decimal point («07.x»).
// The sign after an exponent's «e» is the number's when a digit or white
// space follows it («2e+3», «1e- x», which no valid text has), not before
// another byte («2e+/re/»); `signAtEnd` says that it is the text's last
// byte, where the next text tells.
struct NumberRead {
  const char* end = nullptr;
  bool signAtEnd = false;
};
NumberRead ReadNumber(const char* p, const char* end);

// Does a plain integer start at p, as the plain runs and the windows take
// one: digits, then the end of the text or a byte that is neither a name
// byte nor "."? «10)» and «0;» are; «0x1F», «1.5», «1e3» and «10n» are not.
inline bool PlainIntegerAt(const char* p, const char* end) {
  while (p < end && IsDigitByte(static_cast<unsigned char>(*p))) ++p;
  return p == end || (!IsNameByte(static_cast<unsigned char>(*p)) && *p != '.');
}
