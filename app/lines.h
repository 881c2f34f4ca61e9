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
