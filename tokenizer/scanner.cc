// The word scanner, ScanNextWord: normal mode (white space separates, each
// delimiter is a word, numbers stay whole) and closer mode (everything up to
// a closer is one word).
#include <cstring>

#include "tokenizer/language.h"
#include "tokenizer/unicode_space.h"

namespace {

// The length of the white space at text[i]: 1 for a byte 0..32, 2 or 3 for
// a Unicode white space where the language has them, 0 for none.
// `lineBreak` is set for CR, LF, U+2028 and U+2029.
inline std::size_t WhiteAt(const CompileScriptData& run, std::string_view text, std::size_t i, bool& lineBreak) {
  const std::uint8_t k = run.ByteClass[static_cast<unsigned char>(text[i])];
  if (k & kByteSpace) {
    if (k & kByteBreak) lineBreak = true;
    return 1;
  }
  if (k & kByteUnicode) return UnicodeSpaceAt(text.data() + i, text.data() + text.size(), lineBreak);
  return 0;
}

inline bool UnicodeSpaceAtIndex(const CompileScriptData& run, std::string_view text, std::size_t i) {
  return (run.ByteClass[static_cast<unsigned char>(text[i])] & kByteUnicode) &&
         UnicodeSpaceAt(text.data() + i, text.data() + text.size()) != 0;
}

inline bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

inline bool IsSignOrDot(unsigned char c) { return c == '+' || c == '-' || c == '.'; }

// The first occurrence of `needle` in `text` at or after `from`, or npos.
// One-byte closers (quotes, "/") go straight to memchr. Longer ones look for
// their last byte with memchr and compare the rest: in a doc comment "/" is
// far rarer than the "*" that starts every line, so «*/» is found in few steps.
std::size_t FindCloser(std::string_view text, std::size_t from, std::string_view needle) {
  const char* base = text.data();
  const char* end = base + text.size();
  if (needle.size() == 1) {
    const char* p = base + from;
    const void* hit = std::memchr(p, needle[0], static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char*>(hit) - base : std::string_view::npos;
  }
  const std::size_t rest = needle.size() - 1;
  if (text.size() - from < needle.size()) return std::string_view::npos;
  const char* p = base + from + rest;  // where the closer's last byte can first stand
  while (p < end) {
    const void* hit = std::memchr(p, needle.back(), static_cast<std::size_t>(end - p));
    if (!hit) break;
    const char* last = static_cast<const char*>(hit);
    if (std::memcmp(last - rest, needle.data(), rest) == 0) return (last - rest) - base;
    p = last + 1;
  }
  return std::string_view::npos;
}

// Closer mode: the word is the text from the cursor up to, not including, the
// closer's last byte; the cursor moves past the closer. Without a closer in
// the rest of the text the word is the rest.
std::string_view ScanToCloser(FindScriptCompile& cur, std::string_view closer, WordInfo& info) {
  if (cur.Position == 0) cur.Position = 1;  // a closer on the very first step
  const std::size_t start = cur.Position - 1;  // 0-based
  const std::size_t found = FindCloser(cur.Text, start, closer);
  std::string_view word;
  if (found != std::string_view::npos) {
    const std::size_t last = found + closer.size() - 1;  // 0-based index of the closer's last byte
    word = cur.Text.substr(start, last - start);
    cur.Position = last + 2;
  } else {
    word = cur.Text.substr(start);
    cur.Position = cur.TextLength + 1;
  }
  info.LineEnd = cur.Position > cur.TextLength ||
                 IsLineBreak(static_cast<unsigned char>(cur.Text[cur.Position - 2]));
  return word;
}

// Where a number candidate stands while its bytes are taken.
struct NumberMarks {
  bool digit = false;
  bool dot = false;
  bool exponent = false;
};

// The number rule: may byte c at 0-based index i keep the word a number?
// Sets the mark that c brings.
bool AcceptNumberByte(std::string_view text, std::size_t i, unsigned char c, NumberMarks& m) {
  if (c == '+' || c == '-') {
    // A sign only at the very start of the text or right after the exponent letter.
    return i == 0 || (m.exponent && (text[i - 1] == 'E' || text[i - 1] == 'e'));
  }
  if (c == '.') {
    if (m.dot || m.exponent) return false;  // one dot, before the exponent
    m.dot = true;
    return true;
  }
  if (c == 'E' || c == 'e') {
    if (m.exponent || !m.digit) return false;  // the exponent needs a digit before it
    m.exponent = true;
    return true;
  }
  m.digit = true;
  return true;
}

// Cuts a word that starts as a number candidate at text[s]; the general case
// of the normal-mode rules. Returns the end of the word (0-based, exclusive).
std::size_t CutNumberCandidate(const CompileScriptData& run, std::size_t s, NumberMarks& marks,
                               bool& isDelimiter) {
  const std::string_view text = run.Cursor.Text;
  const std::size_t len = text.size();
  const auto& cls = run.ByteClass;
  std::size_t i = s;
  bool candidate = true;
  while (i < len) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((cls[c] & kByteSpace) || UnicodeSpaceAtIndex(run, text, i)) break;  // white space ends the word
    if (candidate) {
      if (cls[c] & kByteNumber) {  // a number byte: the number's own rule decides
        if (AcceptNumberByte(text, i, c, marks)) {
          ++i;
          continue;
        }
        candidate = false;
        if (i == s) goto delimiter_rule;
        // A number that stops on a trailing sign or dot gives that byte back.
        if (i - s > 1 && IsSignOrDot(static_cast<unsigned char>(text[i - 1]))) --i;
        break;
      }
      // A byte that is no number byte ends the candidate.
      candidate = false;
      if (i == s) goto delimiter_rule;
      if (IsSignOrDot(static_cast<unsigned char>(text[i - 1]))) {
        if (i - s > 1) {
          --i;
          break;
        }
        if (cls[static_cast<unsigned char>(text[i - 1])] & kByteDelimiter) {
          isDelimiter = true;  // a lone "+", "-" or "." before an ordinary byte
          break;
        }
        ++i;  // a lone sign that is no delimiter joins the word
        continue;
      }
      break;
    }
  delimiter_rule:  // a delimiter ends the word, or at its start is one; any other byte joins it
    if (cls[c] & kByteDelimiter) {
      if (i == s) {
        isDelimiter = true;
        ++i;
      }
      break;
    }
    ++i;
  }
  return i;
}

// Looks ahead over the white space after a normal-mode word that ends at
// `end` (0-based), without moving the cursor, and keeps what it found for the
// next step. Returns whether the word is followed by a line break or the end
// of the text (its LineEnd).
bool LookAhead(CompileScriptData& run, std::size_t end) {
  FindScriptCompile& cur = run.Cursor;
  const std::string_view text = cur.Text;
  const std::size_t len = cur.TextLength;
  std::size_t j = end;
  bool lookBreak = false;
  unsigned lookIndent = 0;
  while (j < len) {
    bool lineBreak = false;
    const std::size_t n = WhiteAt(run, text, j, lineBreak);
    if (n == 0) break;
    if (lineBreak) {
      lookBreak = true;
      lookIndent = 0;
    } else {
      cur.CarrySpaceBefore = true;
      lookIndent += static_cast<unsigned>(n);
    }
    j += n;
  }
  cur.LookFrom = end;
  cur.LookTo = j;
  cur.LookBreak = lookBreak;
  cur.LookIndent = static_cast<std::uint16_t>(lookIndent);
  cur.CarryLineStart = lookBreak || j >= len;
  return cur.CarryLineStart;
}

// Normal mode: skips white space, then cuts one word.
std::string_view ScanNormal(CompileScriptData& run, WordInfo& info) {
  FindScriptCompile& cur = run.Cursor;
  const std::string_view text = cur.Text;
  const std::size_t len = cur.TextLength;
  const auto& cls = run.ByteClass;

  if (cur.Position == 0) {
    info.LineStart = true;
    cur.Position = 1;
  } else {
    info.AfterDelimiter = cur.CarryAfterDelimiter;
    info.SpaceBefore = cur.CarrySpaceBefore;
    info.LineStart = cur.CarryLineStart;
  }

  // Skip the white space before the word, counting the indent of its last
  // line. Right after a normal-mode word the look-ahead has walked it already.
  std::size_t i = cur.Position - 1;
  if (i == cur.LookFrom) {
    if (cur.LookTo > i) info.SpaceBefore = true;
    i = cur.LookTo;
    info.BreakBefore = cur.LookBreak;
    info.Indent = cur.LookIndent;
  } else {
    unsigned indent = 0;
    while (i < len) {
      bool lineBreak = false;
      const std::size_t n = WhiteAt(run, text, i, lineBreak);
      if (n == 0) break;
      info.SpaceBefore = true;
      if (lineBreak) {
        indent = 0;
        info.BreakBefore = true;
      } else {
        indent += static_cast<unsigned>(n);
      }
      i += n;
    }
    info.Indent = static_cast<std::uint16_t>(indent);
  }

  cur.CarryAfterDelimiter = cur.CarryLineStart = cur.CarrySpaceBefore = false;
  const std::size_t s = i;
  NumberMarks marks;
  bool isDelimiter = false;
  if (s < len) {
    const std::uint8_t first = cls[static_cast<unsigned char>(text[s])];
    if (first & kByteNumber) {
      i = CutNumberCandidate(run, s, marks, isDelimiter);
    } else if (first & kByteDelimiter) {
      // Fast path: a delimiter that cannot start a number is a word of its own.
      isDelimiter = true;
      i = s + 1;
    } else {
      // Fast path: a word that starts with an ordinary byte runs up to the next
      // white space or delimiter; digits in it do not make it a number.
      i = s + 1;
      for (;;) {
        while (i < len && !(cls[static_cast<unsigned char>(text[i])] & (kByteSpace | kByteDelimiter | kByteUnicode))) ++i;
        if (i < len && !(cls[static_cast<unsigned char>(text[i])] & (kByteSpace | kByteDelimiter)) &&
            !UnicodeSpaceAtIndex(run, text, i)) {
          ++i;  // a UTF-8 byte of a name
          continue;
        }
        break;
      }
    }
  }
  const std::size_t end = i;
  std::string_view word = text.substr(s < len ? s : len, end - s);

  // A lone "." is a delimiter word even when it was taken as a number start.
  if (word.size() == 1 && word[0] == '.' && (cls['.'] & kByteDelimiter)) isDelimiter = true;
  if (isDelimiter) {
    info.IsDelimiter = true;
    cur.CarryAfterDelimiter = true;
  }

  cur.Position = end + 1;
  info.LineEnd = LookAhead(run, end);
  info.IsNumber = marks.digit;
  return word;
}

}  // namespace

std::string_view ScanNextWord(CompileScriptData& Run, std::string_view Closer, WordInfo& Info) {
  CompileScriptData* run = &Run;
  if (run->Cursor.Position > run->Cursor.TextLength) return {};
  Info = WordInfo{};
  if (!Closer.empty()) return ScanToCloser(run->Cursor, Closer, Info);
  return ScanNormal(*run, Info);
}

void ScanSkipTo(CompileScriptData& Run, std::size_t End, bool LastIsDelimiter, std::int32_t LineEnds) {
  CompileScriptData* run = &Run;
  if (End > run->Cursor.TextLength) return;
  FindScriptCompile& cur = run->Cursor;
  cur.Position = End + 1;
  cur.CarryAfterDelimiter = LastIsDelimiter;
  cur.CarrySpaceBefore = false;
  LookAhead(*run, End);
  run->LineEnds += LineEnds;
}
