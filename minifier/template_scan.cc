/*
 * Finds the backtick that ends a JavaScript template literal, passing over escaped ones and those
 * in nested templates, strings, comments and regexes. After Open, ReadPiece takes the text piece
 * by piece, feeding bytes to Step until one closes the outermost template. stack_ holds the
 * nesting of template texts and substitutions in place of recursion; the other state is shared by
 * all levels and carries over between pieces.
 */
#include "minifier/template_scan.h"

#include "minifier/keywords.h"

namespace {

// Digits count too, so a number ends through EndIdentifier as a value and the slash in "2 / x"
// divides.
inline bool IsIdentByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '\\' || c >= 128;
}

}  // namespace

void TemplateScanner::Open() {
  stack_.assign(1, Context{false, 0});
  code_ = Code::Plain;
  escape_ = false;
  regexAllowed_ = true;
  afterDot_ = false;
  ident_.clear();
}

// Each piece is read as if a backtick followed it (the step at i == n), so it must hold none
// itself. True means that this backtick closed the template; stack_ is then empty, and Open must
// run before the next call.
bool TemplateScanner::ReadPiece(std::string_view piece) {
  // Most templates hold neither escapes nor substitutions: nothing to follow.
  if (stack_.size() == 1 && !escape_ && piece.find_first_of("\\$") == std::string_view::npos) {
    stack_.clear();
    return true;
  }
  const std::size_t n = piece.size();
  for (std::size_t i = 0; i <= n; ++i) {
    const unsigned char c = i < n ? static_cast<unsigned char>(piece[i]) : '`';
    const int next = i + 1 < n ? static_cast<unsigned char>(piece[i + 1]) : (i + 1 == n ? '`' : -1);
    bool skipNext = false;
    if (Step(c, next, skipNext)) return true;
    if (skipNext) ++i;
  }
  return false;
}

// Decides whether a slash after the word begins a regex: only if IsRegexKeyword accepts the word
// and no dot came before it, since a property name is a value.
void TemplateScanner::EndIdentifier() {
  if (ident_.empty()) return;
  regexAllowed_ = !afterDot_ && IsRegexKeyword(ident_);
  afterDot_ = false;
  ident_.clear();
}

bool TemplateScanner::Step(unsigned char c, int next, bool& skipNext) {
  Context& top = stack_.back();
  if (!top.substitution) {  // template text
    if (escape_) {
      // The escaped byte is spent here: in "\${" the brace stays text, and a backtick after a
      // piece's final backslash closes nothing.
      escape_ = false;
    } else if (c == '\\') {
      escape_ = true;
    } else if (c == '`') {
      stack_.pop_back();
      if (stack_.empty()) return true;
      regexAllowed_ = false;  // a nested template is a value
    } else if (c == '$' && next == '{') {
      stack_.push_back(Context{true, 0});
      code_ = Code::Plain;
      regexAllowed_ = true;
      // Read again as code, the "{" would raise braces to 1, and the matching "}" would not leave
      // the substitution.
      skipNext = true;
    }
    return false;
  }

  switch (code_) {
    case Code::SingleQuote:
    case Code::DoubleQuote:
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == (code_ == Code::SingleQuote ? '\'' : '"')) {
        code_ = Code::Plain;
        regexAllowed_ = false;
      }
      return false;
    case Code::LineComment:
      // LF, CR, U+2028 or U+2029 (E2 80 A8, E2 80 A9) ends it.
      if (c == '\n' || c == '\r' || (lineSeparator_ == 2 && (c == 0xA8 || c == 0xA9))) {
        code_ = Code::Plain;
        lineSeparator_ = 0;
      } else {
        lineSeparator_ = c == 0xE2 ? 1 : lineSeparator_ == 1 && c == 0x80 ? 2 : 0;
      }
      return false;
    case Code::BlockComment:
      if (c == '*' && next == '/') {
        code_ = Code::Plain;
        skipNext = true;
      }
      return false;
    case Code::Regex:
    case Code::RegexClass:
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (code_ == Code::RegexClass) {
        if (c == ']') code_ = Code::Regex;
      } else if (c == '[') {
        code_ = Code::RegexClass;
      } else if (c == '/') {
        code_ = Code::Plain;
        regexAllowed_ = false;
      }
      return false;
    case Code::Plain:
      break;
  }

  if (IsIdentByte(c)) {
    ident_ += static_cast<char>(c);
    return false;
  }
  // Must come before the switch, whose slash case reads the regexAllowed_ that the finished word
  // sets.
  EndIdentifier();
  if (c <= 32) return false;
  switch (c) {
    case '\'':
      code_ = Code::SingleQuote;
      break;
    case '"':
      code_ = Code::DoubleQuote;
      break;
    case '`':
      stack_.push_back(Context{false, 0});
      break;
    case '/':
      if (next == '/') {
        code_ = Code::LineComment;
        skipNext = true;
      } else if (next == '*') {
        code_ = Code::BlockComment;
        skipNext = true;
      } else if (regexAllowed_) {
        code_ = Code::Regex;
      } else {
        regexAllowed_ = true;  // a division: an operand follows
      }
      break;
    case '{':
      ++top.braces;
      regexAllowed_ = true;
      break;
    case '}':
      // In "${ {a: 1}.a }" braces goes 0, 1, 0, so the last "}" finds 0 and ends the substitution.
      if (top.braces == 0) {
        stack_.pop_back();  // back to the template text
      } else {
        --top.braces;
        regexAllowed_ = true;
      }
      break;
    case ')':
    case ']':
      regexAllowed_ = false;
      break;
    case '.':
      afterDot_ = true;
      regexAllowed_ = true;
      break;
    case '+':
    case '-':
      // "++" and "--" leave the state as it was: "a++ / b" still divides.
      if (next == c) skipNext = true;
      else regexAllowed_ = true;
      break;
    default:
      regexAllowed_ = true;
  }
  return false;
}
