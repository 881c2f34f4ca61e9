// White space and line terminators beyond ASCII, as JavaScript has them, in
// UTF-8: U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000 and
// U+FEFF are white space; U+2028 and U+2029 end a line.
#pragma once

#include <cstddef>

// The first bytes of those sequences: C2, E1, E2, E3, EF.
constexpr bool IsUnicodeSpaceLead(unsigned char c) {
  return c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3 || c == 0xEF;
}

// The length of the white space or line terminator at p (2 or 3), or 0;
// `lineBreak` is set for U+2028 and U+2029.
inline std::size_t UnicodeSpaceAt(const char* p, const char* end, bool& lineBreak) {
  const std::ptrdiff_t n = end - p;
  if (n < 2) return 0;
  const auto b0 = static_cast<unsigned char>(p[0]);
  const auto b1 = static_cast<unsigned char>(p[1]);
  if (b0 == 0xC2) return b1 == 0xA0 ? 2 : 0;
  if (n < 3) return 0;
  const auto b2 = static_cast<unsigned char>(p[2]);
  switch (b0) {
    case 0xE1: return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
    case 0xE2:
      if (b1 == 0x81) return b2 == 0x9F ? 3 : 0;
      if (b1 != 0x80) return 0;
      if (b2 == 0xA8 || b2 == 0xA9) {
        lineBreak = true;
        return 3;
      }
      return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xAF ? 3 : 0;
    case 0xE3: return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
    case 0xEF: return b1 == 0xBB && b2 == 0xBF ? 3 : 0;
    default: return 0;
  }
}

inline std::size_t UnicodeSpaceAt(const char* p, const char* end) {
  bool lineBreak = false;
  return UnicodeSpaceAt(p, end, lineBreak);
}

// Does a Unicode white space or line terminator end right before `at`?
inline bool UnicodeSpaceBefore(const char* begin, const char* at) {
  if (at - begin >= 2 && UnicodeSpaceAt(at - 2, at) == 2) return true;
  return at - begin >= 3 && UnicodeSpaceAt(at - 3, at) == 3;
}
