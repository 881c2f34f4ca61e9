#include "minifier/plain_text.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::size_t LineBreakAt(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c == '\n' || c == '\r') return 1;
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
    return 3;
  return 0;
}

// Comments are long and their breaks few: memchr for each kind of break
// reads them many times faster than a test of every byte.
std::size_t FirstLineBreak(std::string_view text, std::size_t from) {
  const char* const base = text.data();
  const char* p = base + from;
  const char* limit = base + text.size();
  if (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(limit - p))) limit = static_cast<const char*>(lf);
  if (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(limit - p))) limit = static_cast<const char*>(cr);
  // U+2028 and U+2029 start with E2, as do other characters.
  while (const void* hit = std::memchr(p, 0xE2, static_cast<std::size_t>(limit - p))) {
    const auto i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (LineBreakAt(text, i)) return i;
    p = static_cast<const char*>(hit) + 1;
  }
  return limit == base + text.size() ? std::string_view::npos : static_cast<std::size_t>(limit - base);
}

bool HasLineBreak(std::string_view s) { return FirstLineBreak(s, 0) != std::string_view::npos; }

bool EndsWithDelimiterWord(std::string_view body) {
  std::size_t i = body.size();
  while (i > 0 && static_cast<unsigned char>(body[i - 1]) <= 32) --i;
  if (i == 0) return true;
  const char c = body[i - 1];
  if (!kIsDelimiter[static_cast<unsigned char>(c)]) return false;
  if (i >= 2 && (c == '.' || c == '+' || c == '-')) {
    const char before = body[i - 2];
    if (before >= '0' && before <= '9') return false;
    if (c != '.' && (before == 'e' || before == 'E')) return false;
  }
  return true;
}

const char* StringEnd(const char* q, const char* end) {
  const char* p = q + 1;
  for (;;) {
    const void* hit = std::memchr(p, *q, static_cast<std::size_t>(end - p));
    if (hit == nullptr) return nullptr;
    const char* h = static_cast<const char*>(hit);
    const char* b = h;
    while (b > p && b[-1] == '\\') --b;
    if ((h - b) % 2 == 0) return h + 1;
    p = h + 1;
  }
}

bool OpenerHasLineEnd(const char* q, const char* literalEnd) {
  for (const char* r = q + 1; r < literalEnd && static_cast<unsigned char>(*r) <= 32; ++r)
    if (*r == '\n' || *r == '\r') return true;
  return false;
}

namespace {

// Skips the bytes of a regular expression from p on that are none of "\",
// "[", "]" and "/"; with SSE2 sixteen at a time: the patterns of syntax
// highlighters run to hundreds of bytes.
inline const char* SkipRegexBody(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('['))),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(']')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))));
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != '\\' && *p != '[' && *p != ']' && *p != '/') ++p;
  return p;
}

}  // namespace

const char* RegexEnd(const char* q, const char* end) {
  bool inClass = false;
  for (const char* p = q + 1; p < end; ++p) {
    p = SkipRegexBody(p, end);
    if (p == end) break;
    switch (*p) {
      case '\\': ++p; break;
      case '[': inClass = true; break;
      case ']': inClass = false; break;
      case '/': if (!inClass) return p + 1; break;
      default: break;
    }
  }
  return nullptr;
}

// Indents are runs of spaces: eight at a time, then one by one.
const char* SkipWhite(const char* p, const char* end, bool& lineBreak) {
  for (;;) {
    std::uint64_t eight;
    while (end - p >= 8 && (std::memcpy(&eight, p, 8), eight == 0x2020202020202020u)) p += 8;
    while (p < end && *p == ' ') ++p;
    if (p == end) return p;
    if (*p == '\n' || *p == '\r') {
      lineBreak = true;
    } else if (static_cast<unsigned char>(*p) > 32) {
      return p;
    }
    ++p;
  }
}

namespace {

// The "*/" that closes a block comment whose text starts at p, or null. Its
// "/" is looked for first: in a doc comment "*" starts every line.
const char* FindBlockCommentEnd(const char* p, const char* end) {
  for (const char* s = p + 1; s < end;) {
    const void* hit = std::memchr(s, '/', static_cast<std::size_t>(end - s));
    if (hit == nullptr) return nullptr;
    const char* slash = static_cast<const char*>(hit);
    if (slash[-1] == '*') return slash - 1;
    s = slash + 1;
  }
  return nullptr;
}

}  // namespace

Between ReadComments(std::string_view text, const char* q, Between b) {
  const char* const base = text.data();
  const char* const end = base + text.size();
  do {
    // The scanner hands over "/" and then, for a line comment, the text up
    // to its line break; for a block comment "*" and the text up to its
    // "*/". Each is white space to the rules.
    b.gap = Wider(b.gap, Gap::Space);
    if (q[1] == '/') {
      const std::size_t at = FirstLineBreak(text, static_cast<std::size_t>(q + 2 - base));
      const std::size_t closer = at == std::string_view::npos ? 0 : LineBreakAt(text, at);
      const char* after = closer == 0 ? end : base + at + closer;
      const char* bodyEnd = closer == 0 ? end : after - 1;
      // Its text has LineEnd when it ends at CR, LF or the end of the text.
      b.lineEnds += closer <= 1 || after == end;
      b.lineComment = true;
      b.lineCommentEndsWithDelimiter =
          EndsWithDelimiterWord(std::string_view(q + 1, static_cast<std::size_t>(bodyEnd - q - 1)));
      b.gap = Gap::Break;
      q = after;
    } else {
      const char* close = FindBlockCommentEnd(q + 2, end);
      if (close == nullptr) {
        b.open = true;
        break;
      }
      // The "*" has LineEnd when white space with a line break follows it.
      b.lineEnds += OpenerHasLineEnd(q + 1, end);
      // Its text has LineEnd when its "*/" ends the text.
      b.lineEnds += close + 2 == end;
      const std::string_view body(q + 2, static_cast<std::size_t>(close + 1 - (q + 2)));
      b.gap = Wider(b.gap, HasLineBreak(body) ? Gap::Break : Gap::Space);
      b.lineComment = false;
      q = close + 2;
    }
    b.resume = q;
    if (q < end && static_cast<unsigned char>(*q) <= 32) {
      bool lineBreak = false;
      q = SkipWhite(q, end, lineBreak);
      b.gap = Wider(b.gap, lineBreak ? Gap::Break : Gap::Space);
    }
  } while (IsCommentAt(q, end));
  b.next = q;
  return b;
}
