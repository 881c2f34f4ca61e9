/*
 * Turns diagnostics into lines of text, tells whether a list holds an error, and finds the line
 * and column of a byte offset by counting on from the previous call.
 */
#include "minifier/diagnostics.h"

#include <algorithm>

std::string FormatPlace(std::string_view file, std::int64_t line, std::int64_t column) {
  std::string s = file.empty() ? std::string("<text>") : std::string(file);
  s += ':' + std::to_string(line) + ':' + std::to_string(column) + ": ";
  return s;
}

std::string Diagnostic::Format() const {
  std::string s;
  for (const IncludeSite& site : chain) s += FormatPlace(site.file, site.line, site.column) + "in ";
  s += FormatPlace(file, line, column);
  s += severity == Error ? "error: " : "warning: ";
  s += message;
  return s;
}

bool HasErrors(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Diagnostic::Error; });
}

TextPosition LineCounter::At(std::string_view text, std::size_t offset) {
  // Counting only goes forward: after offset 500, 800 scans 300 bytes more, but 200 starts again
  // from 0.
  if (offset < countedTo_) countedTo_ = 0, counted_ = LinePlace{};
  counted_ = LinePlaceAt(text, countedTo_, offset, counted_);
  countedTo_ = std::min(offset, text.size());
  return PositionAt(counted_, offset);
}
