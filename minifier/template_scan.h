// Finds the backtick that really closes a template literal. The word rules
// get a template's text in pieces, each ending just before a backtick; the
// scanner follows ${...} substitutions and, inside them, braces, strings,
// regular expressions, comments and nested templates, so it can tell whether
// a backtick closes the literal or belongs to something inside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TemplateScanner {
 public:
  // Starts a template literal whose opening backtick has been read.
  void Open();
  // Reads `piece` and the backtick that follows it; true when that backtick
  // closes the literal opened by Open().
  bool ReadPiece(std::string_view piece);

 private:
  enum class Code : std::uint8_t {
    Plain, SingleQuote, DoubleQuote, LineComment, BlockComment, Regex, RegexClass
  };
  struct Context {
    bool substitution;       // false: template text; true: code inside ${ }
    std::uint32_t braces;    // open braces inside the substitution
  };
  // Reads one byte; `next` is the byte after it, or -1 when unknown.
  // Returns true when the outermost template closed at this byte.
  bool Step(unsigned char c, int next, bool& skipNext);
  void EndIdentifier();

  std::vector<Context> stack_;
  Code code_ = Code::Plain;
  bool escape_ = false;
  bool regexAllowed_ = true;  // in code: a "/" here opens a regular expression
  bool afterDot_ = false;
  std::uint8_t lineSeparator_ = 0;  // in a line comment: how many bytes of E2 80 A8 were read
  std::string ident_;
};
