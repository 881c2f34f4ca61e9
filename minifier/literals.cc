#include "minifier/literals.h"

#include <cstdint>
#include <cstring>

#include "minifier/line_breaks.h"

#include "minifier/simd/native.h"

namespace {

using Chunk = simd_native::Chunk;

}  // namespace

std::size_t LineBreakAt(std::string_view text, std::size_t i) {
  return LineTerminatorAt(text.data() + i, text.data() + text.size());
}

// Line comments are short, and most end at the first LF: one pass of
// sixteen bytes at a time for CR, LF and E2 (the lead byte of U+2028 and
// U+2029, and of other characters) costs less than a memchr for each.
std::size_t FirstLineBreak(std::string_view text, std::size_t from) {
  std::size_t i = from;
  const char* const base = text.data();
  for (; simd_native::kVector && i + Chunk::kSize <= text.size(); i += Chunk::kSize) {
    const Chunk v = Chunk::Load(base + i);
    auto hits = (v.Equal('\n') | v.Equal('\r') | v.Equal(static_cast<char>(0xE2))).Bits();
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t at = i + static_cast<unsigned>(__builtin_ctz(hits));
      if (LineBreakAt(text, at)) return at;
    }
  }
  for (; i < text.size(); ++i)
    if (LineBreakAt(text, i)) return i;
  return std::string_view::npos;
}

bool HasLineBreak(std::string_view s) { return FirstLineBreak(s, 0) != std::string_view::npos; }

const char* LineCommentEnd(const char* p, const char* end) {
  const std::string_view text(p, static_cast<std::size_t>(end - p));
  const std::size_t at = FirstLineBreak(text, 0);
  return at == std::string_view::npos ? end : p + at;
}

namespace {

// The first byte from p on that is `quote`, a backslash or a line break, or end.
inline const char* StringStop(const char* p, const char* end, char quote) {
  for (; simd_native::kVector && end - p >= Chunk::kSize; p += Chunk::kSize) {
    const Chunk v = Chunk::Load(p);
    const unsigned stops = ((v.Equal(quote) | v.Equal('\\')) | (v.Equal('\n') | v.Equal('\r'))).Bits();
    if (stops != 0) return p + __builtin_ctz(stops);
  }
  while (p < end && *p != quote && *p != '\\' && *p != '\n' && *p != '\r') ++p;
  return p;
}

// Past the escape at p (a backslash): the byte it escapes, a CR LF line
// continuation as one; never past end.
inline const char* PastEscape(const char* p, const char* end) {
  if (end - p < 2) return end;
  return p + (end - p >= 3 && p[1] == '\r' && p[2] == '\n' ? 3 : 2);
}

}  // namespace

// One pass to the closing quote: an escape is passed with what it escapes
// (a line break too, with CR LF as one), and a line break that no
// backslash escapes ends the search.
const char* StringEnd(const char* q, const char* end) {
  const char quote = *q;
  for (const char* p = q + 1;;) {
    p = StringStop(p, end, quote);
    if (p == end) return nullptr;
    if (*p == quote) return p + 1;
    if (*p != '\\') return nullptr;  // a line break
    if (end - p < 2) return nullptr;
    p = PastEscape(p, end);
  }
}

bool StringHasLineBreak(const char* from, const char* to) {
  // The same pass, with no quote to stop at: LF stands in for it.
  for (const char* p = from;;) {
    p = StringStop(p, to, '\n');
    if (p == to) return false;
    if (*p != '\\') return true;  // a line break
    p = PastEscape(p, to);
  }
}

namespace {

// The bytes of p[0..31] equal to c.
inline std::uint64_t Equal32(const char* p, char c) {
  return Chunk::Load(p).Equal(c).Bits() | std::uint64_t{Chunk::Load(p + 16).Equal(c).Bits()} << 16;
}

constexpr std::uint64_t kEvenBits = 0x5555555555555555u;
constexpr std::uint64_t kOddBits = ~kEvenBits;

// The bytes that a backslash escapes, among 32 whose backslashes are
// `backslashes` (without one escaped from before): in a run of them each
// second one escapes the next byte, so the byte after a run of odd length
// is escaped. Adding a run's first bit to the run carries into the byte
// after it; the runs that start on even bits and end on odd ones, and the
// other way round, are the odd ones. Bit 32 is the first byte after the 32.
inline std::uint64_t Escaped(std::uint64_t backslashes) {
  const std::uint64_t starts = backslashes & ~(backslashes << 1);
  const std::uint64_t fromEven = ((starts & kEvenBits) + backslashes) & ~backslashes;
  const std::uint64_t fromOdd = ((starts & kOddBits) + backslashes) & ~backslashes;
  return (fromEven & kOddBits) | (fromOdd & kEvenBits);
}

}  // namespace

// Syntax highlighters' patterns run to hundreds of bytes, thick with
// escapes and classes: 32 bytes at a time, the escapes found with masks,
// and only the "[", "]" and "/" that no backslash escapes looked at one by
// one.
const char* RegexEnd(const char* q, const char* end) {
  const char* p = q + 1;
  bool inClass = false;
  bool escaped = false;  // *p is escaped by the backslash before it
  for (; simd_native::kVector && end - p >= 32; p += 32) {
    std::uint64_t backslashes = Equal32(p, '\\');
    std::uint64_t escapes = escaped ? 1 : 0;
    backslashes &= ~escapes;  // an escaped backslash escapes nothing
    escapes |= Escaped(backslashes);
    const std::uint64_t opens = Equal32(p, '[') & ~escapes;
    const std::uint64_t closes = Equal32(p, ']') & ~escapes;
    const std::uint64_t slashes = Equal32(p, '/') & ~escapes;
    for (std::uint64_t rest = opens | closes | slashes; rest != 0;) {
      // Inside a class only its "]" counts; outside, "[" or the closing "/".
      const std::uint64_t next = rest & (inClass ? closes : opens | slashes);
      if (next == 0) break;
      const unsigned i = static_cast<unsigned>(__builtin_ctzll(next));
      if (!inClass && ((slashes >> i) & 1)) return p + i + 1;
      inClass = !inClass;
      rest &= ~((std::uint64_t{2} << i) - 1);
    }
    escaped = (escapes >> 32) & 1;
  }
  for (; p < end; ++p) {
    if (escaped) {
      escaped = false;
      continue;
    }
    switch (*p) {
      case '\\': escaped = true; break;
      case '[': inClass = true; break;
      case ']': inClass = false; break;
      case '/': if (!inClass) return p + 1; break;
      default: break;
    }
  }
  return nullptr;
}

// The "/" is looked for first: in a doc comment "*" starts every line.
const char* BlockCommentEnd(const char* p, const char* end) {
  for (const char* s = p + 1; s < end;) {
    const void* hit = std::memchr(s, '/', static_cast<std::size_t>(end - s));
    if (hit == nullptr) return nullptr;
    const char* slash = static_cast<const char*>(hit);
    if (slash[-1] == '*') return slash - 1;
    s = slash + 1;
  }
  return nullptr;
}


const char* QuotedEnd(const char* q, const char* end) {
  const char quote = *q;
  for (const char* p = q + 1; p < end; ++p) {
    if (*p == quote) return p + 1;
    if (*p == '\\') ++p;
  }
  return nullptr;
}

const char* TemplateTextEnd(const char* p, const char* end) {
  while (p < end) {
    if (*p == '\\') {
      p += 2;
    } else if (*p == '`' || (*p == '$' && p + 1 < end && p[1] == '{')) {
      return p;
    } else {
      ++p;
    }
  }
  return nullptr;
}

bool IsLegacyOctal(const char* s, const char* e) {
  if (e - s < 2 || *s != '0') return false;
  for (const char* q = s + 1; q < e; ++q)
    if (*q < '0' || *q > '7') return false;
  return true;
}

bool IsDecimalInteger(const char* s, const char* e) {
  if (s == e) return false;
  for (const char* q = s; q < e; ++q)
    if (!IsDigitByte(static_cast<unsigned char>(*q)) && *q != '_') return false;
  return !IsLegacyOctal(s, e);
}

NumberRead ReadNumber(const char* p, const char* end) {
  const auto digits = [end](const char* q) {
    while (q < end && (IsDigitByte(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
    return q;
  };
  const char* const start = p;
  NumberRead r;
  const unsigned char c1 = p + 1 < end ? static_cast<unsigned char>(p[1]) : 0;
  if (*p == '0' && ((c1 | 0x20) == 'x' || (c1 | 0x20) == 'o' || (c1 | 0x20) == 'b')) {
    r.end = p + 2;
    return r;
  }
  p = digits(p);
  if (p < end && *p == '.' && !IsLegacyOctal(start, p)) p = digits(p + 1);
  if (p < end && (*p | 0x20) == 'e') {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) {
      if (end - p == 1) {
        r.end = end;
        r.signAtEnd = true;
        return r;
      }
      const auto after = static_cast<unsigned char>(p[1]);
      if (IsDigitByte(after) || IsWhiteByte(after)) ++p;
    }
  }
  r.end = p;
  return r;
}
