// The classes of a byte of JavaScript, one table for every reader: the
// scanner, the word rules, the plain runs, the 64-byte windows, the context
// and the piece cutter all ask these predicates (or tables generated from
// them at compile time).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tokenizer/unicode_space.h"

// The delimiters: ( ) - = + ! ~ % ^ & * [ ] { } : ; ' " \ | / ? , . < > and the
// backtick, so that every backtick is a word of its own and opens a template.
inline constexpr std::string_view kJavaScriptDelimiters = "()-=+!~%^&*[]{}:;'\"\\|/?,.<>`";

// The class bits of a byte.
enum ByteClassBit : std::uint16_t {
  kClassWhite = 1u << 0,         // 0..32: white space to the scanner and the rules
  kClassStrictSpace = 1u << 1,   // tab, LF, VT, FF, CR, space: JavaScript's own white space and breaks among them
  kClassLineBreak = 1u << 2,     // CR, LF
  kClassDigit = 1u << 3,         // 0..9
  kClassDelimiter = 1u << 4,     // one of kJavaScriptDelimiters, a word of its own
  kClassName = 1u << 5,          // a word byte, neither white space nor a delimiter: «a», «$», «#», «1», UTF-8
  kClassSpaceLead = 1u << 6,     // the first byte of a Unicode white space or line terminator (C2, E1, E2, E3, EF)
  kClassNumber = 1u << 7,        // «+», «-», «.», digits, «E», «e»: the bytes the scanner keeps in a number
  kClassSpecial = 1u << 8,       // a quote, the backtick, "/", "\": what opens a literal, a comment or an escape
  kClassQuote = 1u << 9,         // «"», «'»: opens a string
  kClassSign = 1u << 10,         // «+», «-»
  kClassAsciiNameStart = 1u << 11,  // «a»..«z», «A»..«Z», «_», «$»
  kClassContinuesName = 1u << 12,   // a word byte that starts no Unicode white space
};

constexpr std::array<std::uint16_t, 256> MakeByteClasses() {
  std::array<std::uint16_t, 256> t{};
  std::array<bool, 256> delimiter{};
  for (char c : kJavaScriptDelimiters) delimiter[static_cast<unsigned char>(c)] = true;
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(i);
    std::uint16_t k = 0;
    if (c <= 32) k |= kClassWhite;
    if (c == ' ' || (c >= '\t' && c <= '\r')) k |= kClassStrictSpace;
    if (c == '\r' || c == '\n') k |= kClassLineBreak;
    if (c >= '0' && c <= '9') k |= kClassDigit | kClassNumber;
    if (delimiter[c]) k |= kClassDelimiter;
    if (c > 32 && !delimiter[c]) k |= kClassName;
    if (IsUnicodeSpaceLead(c)) k |= kClassSpaceLead;
    if (c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e') k |= kClassNumber;
    if (c == '"' || c == '\'' || c == '`' || c == '/' || c == '\\') k |= kClassSpecial;
    if (c == '"' || c == '\'') k |= kClassQuote;
    if (c == '+' || c == '-') k |= kClassSign;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$') k |= kClassAsciiNameStart;
    if ((k & kClassName) && !(k & kClassSpaceLead)) k |= kClassContinuesName;
    t[i] = k;
  }
  return t;
}
inline constexpr std::array<std::uint16_t, 256> kByteClasses = MakeByteClasses();

constexpr bool HasByteClass(unsigned char c, std::uint16_t bits) { return (kByteClasses[c] & bits) != 0; }

// White space to the scanner: any byte 0..32.
constexpr bool IsWhiteByte(unsigned char c) { return HasByteClass(c, kClassWhite); }
// Tab, line feed, vertical tab, form feed, carriage return, space.
constexpr bool IsStrictSpaceByte(unsigned char c) { return HasByteClass(c, kClassStrictSpace); }
// A byte below 32 that JavaScript reads as no white space (a NUL, say).
constexpr bool IsControlByte(unsigned char c) { return IsWhiteByte(c) && !IsStrictSpaceByte(c); }
// CR or LF (U+2028 and U+2029 are three bytes: see line_breaks.h).
constexpr bool IsLineBreakByte(unsigned char c) { return HasByteClass(c, kClassLineBreak); }
constexpr bool IsDigitByte(unsigned char c) { return HasByteClass(c, kClassDigit); }
constexpr bool IsDelimiter(unsigned char c) { return HasByteClass(c, kClassDelimiter); }
// A word byte: letters, digits, "$", "_", "#", "@" and every byte of a UTF-8
// sequence, which may still start a Unicode white space (IsUnicodeSpaceLead).
constexpr bool IsNameByte(unsigned char c) { return HasByteClass(c, kClassName); }
// A word byte that goes on a name whatever follows it: any but the lead
// byte of a Unicode white space.
constexpr bool ContinuesName(unsigned char c) { return HasByteClass(c, kClassContinuesName); }
// A name byte that is no digit.
constexpr bool IsNameByteButDigit(unsigned char c) { return IsNameByte(c) && !IsDigitByte(c); }
// A byte the scanner keeps in a number word: signs, ".", digits, «E», «e».
constexpr bool IsNumberByte(unsigned char c) { return HasByteClass(c, kClassNumber); }
// A delimiter that starts what has a reader of its own: a string, a
// template, a comment, a regular expression or a division, an escape.
constexpr bool IsSpecialDelimiter(unsigned char c) { return HasByteClass(c, kClassSpecial); }
constexpr bool IsQuote(unsigned char c) { return HasByteClass(c, kClassQuote); }
constexpr bool IsSign(unsigned char c) { return HasByteClass(c, kClassSign); }
// An ASCII byte that may start an identifier.
constexpr bool IsAsciiNameStart(unsigned char c) { return HasByteClass(c, kClassAsciiNameStart); }
