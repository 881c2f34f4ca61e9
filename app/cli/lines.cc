/*
 * Cuts texts into lines, joins them again, and formats sizes and source excerpts for people to
 * read. SplitLines and LineOf return views into the text they are given, so it must outlive them.
 * The two break lines by different rules, so a line number for LineOf is not an index into what
 * SplitLines returns.
 */
#include "app/cli/lines.h"

#include "minifier/line_breaks.h"

#include <algorithm>
#include <cstdio>

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    const char other = c == '\r' ? '\n' : '\r';
    // After the pair in "a\r\n\nb" the second LF has no CR behind it and counts alone, giving "a",
    // "" and "b".
    i += (i + 1 < text.size() && text[i + 1] == other) ? 2 : 1;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string_view>& lines, std::string_view ending) {
  std::size_t size = 0;
  for (std::string_view l : lines) size += l.size() + ending.size();
  std::string text;
  text.reserve(size);
  for (std::string_view l : lines) {
    text += l;
    text += ending;
  }
  return text;
}

std::string WithThousands(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string s;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits is left: in "12345" before the "3". `i > 0`
    // keeps one from leading "123".
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

std::string SizeReport(std::size_t in, std::size_t out) {
  std::string s = WithThousands(in) + " \u2192 " + WithThousands(out) + " bytes";
  if (in > 0) {
    // Cast before subtracting, as the unsigned difference would wrap when the output is smaller.
    const double change = (static_cast<double>(out) - static_cast<double>(in)) * 100.0 /
                          static_cast<double>(in);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", change < 0 ? -change : change);
    s += std::string(" (") + (change < 0 ? "\u2212" : "+") + buf + ")";
  }
  return s;
}

std::string_view LineOf(std::string_view text, long long line) {
  const char* const end = text.data() + text.size();
  const char* start = text.data();
  long long n = 1;
  for (const char* p = start; p < end;) {
    const std::size_t terminator = LineTerminatorAt(p, end);
    if (terminator == 0) {
      ++p;
      continue;
    }
    if (n == line) return {start, static_cast<std::size_t>(p - start)};
    p += terminator;
    if (p[-1] == '\r' && p < end && *p == '\n') ++p;  // CR LF ends one line
    start = p;
    ++n;
  }
  return n == line ? std::string_view(start, static_cast<std::size_t>(end - start)) : std::string_view();
}

namespace {

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

Excerpt ExcerptAt(std::string_view line, long long column) {
  constexpr std::size_t kBefore = 60, kWidth = 120;
  std::size_t at = column > 0 ? static_cast<std::size_t>(column - 1) : 0;
  if (at > line.size()) at = line.size();
  std::size_t from = at > kBefore ? at - kBefore : 0;
  while (from > 0 && from < line.size() && Continues(line[from])) --from;
  // Both ends move to character borders, so the slice can run a little past 120 bytes. Column 100
  // of a 300-byte ASCII line shows bytes 39 to 158, counted from 0.
  std::size_t to = std::min(line.size(), from + kWidth);
  while (to < line.size() && Continues(line[to])) ++to;
  Excerpt e;
  // The caret line gets the same dots, so that "^" stays under its byte.
  if (from > 0) e.line = e.caret = "...";
  e.line.append(line.substr(from, to - from));
  if (to < line.size()) e.line += "...";
  for (std::size_t i = from; i < at; ++i) {
    if (line[i] == '\t') e.caret += '\t';
    else if (!Continues(line[i])) e.caret += ' ';
  }
  e.caret += '^';
  return e;
}
