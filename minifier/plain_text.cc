#include "minifier/plain_text.h"

#include "minifier/line_breaks.h"

#include <cstring>

#include "minifier/simd/native.h"

namespace {

using Chunk = simd_native::Chunk;

}  // namespace


bool EndsWithDelimiterWord(std::string_view body) {
  std::size_t i = body.size();
  while (i > 0 && IsWhiteByte(static_cast<unsigned char>(body[i - 1]))) --i;
  if (i == 0) return true;
  const char c = body[i - 1];
  if (!IsDelimiter(static_cast<unsigned char>(c))) return false;
  if (i >= 2 && (c == '.' || c == '+' || c == '-')) {
    const char before = body[i - 2];
    if (IsDigitByte(static_cast<unsigned char>(before))) return false;
    if (c != '.' && (before == 'e' || before == 'E')) return false;
  }
  return true;
}

namespace {

// What makes a comment a legal one: how it starts, or a word anywhere in it.
constexpr std::string_view kLegalStarts[] = {"/*!", "//!"};
constexpr std::string_view kLegalWords[] = {"@license", "@preserve"};

}  // namespace

bool IsLegalComment(std::string_view comment) {
  for (std::string_view start : kLegalStarts)
    if (comment.starts_with(start)) return true;
  for (std::string_view word : kLegalWords)
    if (comment.find(word) != std::string_view::npos) return true;
  return false;
}

bool MayHoldLegalComment(std::string_view text) {
  for (std::string_view start : kLegalStarts)
    if (text.find(start) != std::string_view::npos) return true;
  for (std::string_view word : kLegalWords)
    if (text.find(word) != std::string_view::npos) return true;
  return false;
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
    } else if (static_cast<unsigned char>(*p) >= 0x80) {
      const std::size_t n = UnicodeSpaceAt(p, end, lineBreak);
      if (n == 0) return p;
      p += n;
      continue;
    } else if (static_cast<unsigned char>(*p) > 32 || IsControlByte(static_cast<unsigned char>(*p))) {
      return p;
    }
    ++p;
  }
}

void ReadComments(std::string_view text, const char* q, Between& b) {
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
      const char* close = BlockCommentEnd(q + 2, end);
      if (close == nullptr) {
        b.open = true;
        break;
      }
      // The "*" has LineEnd when white space with a line break follows it.
      b.lineEnds += OpenerHasLineEnd(q + 1, end);
      // Its text has LineEnd when its "*/" ends the text.
      b.lineEnds += close + 2 == end;
      const std::string_view body(q + 2, static_cast<std::size_t>(close + 1 - (q + 2)));
      b.gap = Wider(b.gap, BlockCommentGap(body));
      b.lineComment = false;
      q = close + 2;
    }
    b.resume = q;
    if (q < end && (static_cast<unsigned char>(*q) <= 32 || UnicodeSpaceAt(q, end) != 0)) {
      bool lineBreak = false;
      q = SkipWhiteShort(q, end, lineBreak);
      b.gap = Wider(b.gap, lineBreak ? Gap::Break : Gap::Space);
    }
  } while (IsCommentAt(q, end));
  b.next = q;
}
