// Reading plain code: where literals and comments end, white space, line
// breaks. Shared by the word rules' token loop and its 64-byte windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "minifier/javascript_text.h"
#include "minifier/literals.h"
#include "minifier/simd/native.h"
#include "tokenizer/lexical.h"
#include "tokenizer/unicode_space.h"

inline Gap Wider(Gap a, Gap b) { return a > b ? a : b; }

// Does the include directive stand at q, where the scanner starts a word:
// after white space (a Unicode space too, within the bytes from
// `wordStart` on: «a\u00A0$_INCLUDE_FILE_$») or a delimiter, or at
// `wordStart`, where a word is known to start (after a number the engine
// cut: «2$_INCLUDE_FILE_$» is two words)? Plain code stops there and leaves the directive to the word
// rules. A name that only contains it («x$_INCLUDE_FILE_$») is no
// directive; one that goes on after it («$_INCLUDE_FILE_$x») stops the loop
// all the same, which changes nothing but the speed.
inline bool IncludeDirectiveAt(const char* q, const char* wordStart, const char* end) {
  return static_cast<std::size_t>(end - q) >= kIncludeDirective.size() &&
         std::memcmp(q, kIncludeDirective.data(), kIncludeDirective.size()) == 0 &&
         (q == wordStart || IsWhiteByte(static_cast<unsigned char>(q[-1])) ||
          IsDelimiter(static_cast<unsigned char>(q[-1])) ||
          (static_cast<unsigned char>(q[-1]) >= 0x80 && UnicodeSpaceBefore(wordStart, q)));
}

// The gap a block comment leaves where it goes, whether it goes for good or
// to the end of the output: a line break when its text holds one («a /*\n*/
// b» is «a\nb»), else a space.
inline Gap BlockCommentGap(std::string_view comment) { return HasLineBreak(comment) ? Gap::Break : Gap::Space; }

// Would the scanner's last word of this comment text be a delimiter word?
// Its last byte tells, but for the sign or dot that ends a number («5.», «2e+»).
bool EndsWithDelimiterWord(std::string_view body);

// Is the comment `comment` («/*...*/» or «//...») a legal one: does it
// start with «/*!» or «//!», or hold «@license» or «@preserve»?
bool IsLegalComment(std::string_view comment);
// May `text` hold a legal comment (does it hold one of those marks at all)?
bool MayHoldLegalComment(std::string_view text);


// The scanner hands a string or a regular expression over as its opening
// quote or "/", a normal-mode word, then the text up to the closing one in
// closer mode (a block comment likewise after its "*"): only the opener at
// q can have LineEnd, when white space that holds a line break follows it
// before `literalEnd`. Inline: most literals' text starts with no white
// space, and the windows ask for each.
const char* SkipWhite(const char* p, const char* end, bool& lineBreak);

inline bool OpenerHasLineEnd(const char* q, const char* literalEnd) {
  const char* r = q + 1;
  for (; r < literalEnd && static_cast<unsigned char>(*r) <= 32 && !IsControlByte(static_cast<unsigned char>(*r)); ++r)
    if (*r == '\n' || *r == '\r') return true;
  if (r == literalEnd || static_cast<unsigned char>(*r) < 0x80) return false;
  bool lineBreak = false;  // Unicode white space goes on the run
  SkipWhite(r, literalEnd, lineBreak);
  return lineBreak;
}

// Skips the white space from p on, Unicode white space included (see
// tokenizer/unicode_space.h), up to a control byte; sets `lineBreak` when
// it holds CR, LF, U+2028 or U+2029.
const char* SkipWhite(const char* p, const char* end, bool& lineBreak);

// SkipWhite for the white space between two tokens, mostly a space or a line
// break and an indent of less than sixteen bytes: with vectors their length and
// whether they hold a line break come from two bit masks, without a branch
// per byte whose outcome the indent decides.
inline const char* SkipWhiteShort(const char* p, const char* end, bool& lineBreak) {
  if (simd_native::kVector && end - p >= 16) {
    const simd_native::Chunk v = simd_native::Chunk::Load(p);
    const unsigned white = (v.InRange('\t', '\r') | v.Equal(' ')).Bits();
    const unsigned breaks = (v.Equal('\n') | v.Equal('\r')).Bits();
    const unsigned run = static_cast<unsigned>(__builtin_ctz(~white));  // bit 16 of ~white is set
    lineBreak = (breaks & ((1u << run) - 1)) != 0;
    if (run < 16 && static_cast<unsigned char>(p[run]) < 0x80) return p + run;
    if (run < 16) return SkipWhite(p + run, end, lineBreak);
    return SkipWhite(p + 16, end, lineBreak);
  }
  return SkipWhite(p, end, lineBreak);
}

inline bool IsCommentAt(const char* q, const char* end) {
  return end - q >= 2 && q[0] == '/' && (q[1] == '/' || q[1] == '*');
}

// An HTML-like comment, which scripts read as a line comment: «<!--»
// anywhere, «-->» at the start of a line (only white space and comments
// since the last token, after a line break or at the text's start).
// Given the text's start `begin`, a «<» that ends «<<» («a<<!--b» is
// «a << !--b») begins none: an odd run of «<» stands right before it.
inline bool HtmlCommentAt(const char* q, const char* end, bool lineStart, const char* begin = nullptr) {
  if (q[0] == '<') {
    if (!(end - q >= 4 && q[1] == '!' && q[2] == '-' && q[3] == '-')) return false;
    std::size_t run = 0;
    while (begin != nullptr && q - run > begin && q[-1 - static_cast<std::ptrdiff_t>(run)] == '<') ++run;
    return run % 2 == 0;
  }
  return lineStart && q[0] == '-' && end - q >= 3 && q[1] == '-' && q[2] == '>';
}

// What stands between two tokens of plain code: white space and comments,
// read as the word rules read them (rules 3 and 6).
struct Between {
  const char* next = nullptr;    // where the next token starts, or the end of the text
  const char* resume = nullptr;  // past the last comment, or null when there was none
  bool open = false;             // a block comment that is not closed stands at `next`
  Gap gap = Gap::None;           // as f.gap reads before the next token
  bool tokenLineEnd = false;     // white space with a line break, or the end, right after the token
  // The last comment was a line comment, after which the plain rule's space
  // asks whether that comment's last word was a delimiter word (rule 8).
  bool lineComment = false;
  bool lineCommentEndsWithDelimiter = false;
  std::int32_t lineEnds = 0;  // of the comments' words
};

// Reads the comments from q on, and the white space between and after
// them, into `b`, which holds what came before the first. (In place: the
// token loop reads its fields right after, and a copy of the whole struct
// written field by field stalls on the stores.)
void ReadComments(std::string_view text, const char* q, Between& b);
