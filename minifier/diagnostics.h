// What a run finds wrong, and how it is told: the diagnostics of the
// command line, the library and the package alike, each at a line and
// column counted by the one definition of a line (see line_breaks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "minifier/line_breaks.h"

// What a diagnostic or a failure is about, for programs that act on it
// rather than show its message; the library's trimwell_diagnostic_code
// has the same values in the same order.
enum class DiagnosticCode {
  Other,
  BadOption,
  OutOfMemory,
  Unreadable,
  Unwritable,
  TargetIsSource,
  IncludesOff,
  IncludeUnreadable,
  IncludeCycle,
  IncludesTooDeep,
  BadIncludeName,
  OutputLimit,
  UnterminatedString,
  UnterminatedTemplate,
  UnterminatedRegex,
  UnterminatedComment,
  UnexpectedByte,
  Internal,
  BadInputMap,
};

// Where an include stands: the file that holds it and the place of the
// file name in it, 1-based.
struct IncludeSite {
  std::string file;
  std::int64_t line = 0;
  std::int64_t column = 0;
};

struct Diagnostic {
  enum Severity { Warning, Error } severity;
  std::string file;
  std::int64_t line = 0;  // 1-based, 0: none
  std::int64_t column = 0;  // 1-based, in bytes
  std::string message;
  DiagnosticCode code = DiagnosticCode::Other;
  // For a diagnostic in an included file: the includes that led to it,
  // outermost first.
  std::vector<IncludeSite> chain;
  // "app.js:10:5: error: unterminated string literal"; in an included file
  // "app.js:3:1: in lib.js:2:5: error: ...".
  std::string Format() const;
};

// "app.js:3:1: " for a place, "<text>" naming a text of no file.
std::string FormatPlace(std::string_view file, std::int64_t line, std::int64_t column);

bool HasErrors(const std::vector<Diagnostic>& diagnostics);

// The failures that end a file's minification: an include cycle, includes
// nested too deep, a source or target that cannot be read or written.
class MinifyError : public std::runtime_error {
 public:
  MinifyError(DiagnosticCode code, const std::string& message) : std::runtime_error(message), code(code) {}
  DiagnosticCode code;
};

// A failure that ends a run, of no place in a text.
inline Diagnostic Failure(DiagnosticCode code, std::string message) {
  return Diagnostic{Diagnostic::Error, {}, 0, 0, std::move(message), code, {}};
}

// Counts lines through one text for its diagnostics, which come mostly in
// order: each counts on from where the last was counted.
class LineCounter {
 public:
  // The line and column of byte `offset` of `text` (the same text at every call).
  TextPosition At(std::string_view text, std::size_t offset);

 private:
  std::size_t countedTo_ = 0;
  LinePlace counted_;
};
