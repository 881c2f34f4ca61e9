// Texts as an editor's lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The platform's line ending: LF, or CR LF on Windows.
#ifdef _WIN32
inline constexpr std::string_view kLineEnding = "\r\n";
#else
inline constexpr std::string_view kLineEnding = "\n";
#endif

// Cuts a text into lines at CR, LF, CR LF and LF CR (each pair one break;
// CR CR and LF LF are two). The text after the last break is the last line; a
// break at the very end adds no empty line. "" gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Every line followed by `ending`, the last one included; no lines give "".
std::string JoinLines(const std::vector<std::string_view>& lines, std::string_view ending);

// "12,345"
std::string WithThousands(std::size_t n);

// "12,345 → 6,789 bytes (−45.0%)"
std::string SizeReport(std::size_t in, std::size_t out);

// The line `line` (1-based) of `text`, lines ending where JavaScript's do
// (LF, CR LF, a CR alone, U+2028, U+2029), as diagnostics count them; ""
// past the end.
std::string_view LineOf(std::string_view text, long long line);

// A diagnostic's place in its source line, for a terminal: the line (at
// most about 120 bytes of it around the place, "..." for what is cut) and
// the line below it that puts "^" under byte `column` (1-based), with a
// tab where the line has one and one space for each other character.
struct Excerpt {
  std::string line, caret;
};
Excerpt ExcerptAt(std::string_view line, long long column);
