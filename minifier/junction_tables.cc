/*
 * Turns one gap between two tokens into a line of readable text for the table walks' reports. The
 * byte and token-kind helpers supply the pieces, and the flags are appended only when set.
 */
#include "minifier/junction_tables.h"

#include <cstdio>

namespace {

const char* KindName(TokenKind k) {
  switch (k) {
    case TokenKind::Start: return "Start";
    case TokenKind::Word: return "Word";
    case TokenKind::Keyword: return "Keyword";
    case TokenKind::Number: return "Number";
    case TokenKind::Literal: return "Literal";
    case TokenKind::Regex: return "Regex";
    case TokenKind::CloseParen: return "CloseParen";
    case TokenKind::CloseBracket: return "CloseBracket";
    case TokenKind::CloseBrace: return "CloseBrace";
    case TokenKind::IncDec: return "IncDec";
    case TokenKind::Plus: return "Plus";
    case TokenKind::Minus: return "Minus";
    case TokenKind::Dot: return "Dot";
    case TokenKind::Division: return "Division";
    case TokenKind::Other: return "Other";
  }
  return "?";
}

std::string Byte(unsigned char c) {
  char s[8];
  // The range starts above the space, so 0x20 prints as \x20 and not as a blank in quotes; control
  // bytes and those from 0x7F up also print as two hex digits.
  if (c >= 0x21 && c <= 0x7E)
    std::snprintf(s, sizeof s, "'%c'", c);
  else
    std::snprintf(s, sizeof s, "\\x%02X", c);
  return s;
}

}  // namespace

std::string DescribeGap(unsigned char tail, TokenKind last, const TokenHead& n, bool lineBreak) {
  std::string s = "tail " + Byte(tail) + " (" + KindName(last) + ") head " + Byte(n.c0) + " " + Byte(n.c1);
  if (n.number) s += " (number)";
  if (n.regex) s += " (regex)";
  if (lineBreak) s += " line break";
  return s;
}
