// JavaScript's line breaks, the one definition that every count of lines
// takes (diagnostics, source maps, the rules that look for a break): LF,
// CR, U+2028 and U+2029 each end a line, and CR LF ends one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The length of the line terminator at p, before `end`: 1 for LF or CR, 3
// for U+2028 or U+2029 (E2 80 A8, E2 80 A9), 0 when there is none.
inline std::size_t LineTerminatorAt(const char* p, const char* end) {
  if (*p == '\n' || *p == '\r') return 1;
  if (static_cast<unsigned char>(*p) == 0xE2 && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
      (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9))
    return 3;
  return 0;
}

// Whether byte i of a text of `size` bytes is the last of a line break: an
// LF, a CR but one before an LF (CR LF is one break, ended by the LF), the
// last byte of U+2028 or U+2029.
inline bool EndsLineAt(const unsigned char* text, std::size_t i, std::size_t size) {
  const unsigned char c = text[i];
  if (c == '\n') return true;
  if (c == '\r') return i + 1 >= size || text[i + 1] != '\n';
  return (c == 0xA8 || c == 0xA9) && i >= 2 && text[i - 1] == 0x80 && text[i - 2] == 0xE2;
}

// A place in a text: its line (0 the first) and the offset where that line
// starts, in 64 bits whatever the platform.
struct LinePlace {
  std::uint64_t line = 0;
  std::uint64_t lineStart = 0;
};

// `place`, the place of byte `from`, moved on over the bytes before `to`
// (at most the text's end).
inline LinePlace LinePlaceAt(std::string_view text, std::size_t from, std::size_t to, LinePlace place) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (to > text.size()) to = text.size();
  for (std::size_t i = from; i < to; ++i) {
    if (EndsLineAt(bytes, i, text.size())) {
      ++place.line;
      place.lineStart = i + 1;
    }
  }
  return place;
}

// The line and column of byte `offset` on the line of `place`, as
// diagnostics give them: 1-based, the column in bytes, in 64 bits.
struct TextPosition {
  std::int64_t line;
  std::int64_t column;
};
inline TextPosition PositionAt(LinePlace place, std::uint64_t offset) {
  return {static_cast<std::int64_t>(place.line + 1), static_cast<std::int64_t>(offset - place.lineStart + 1)};
}
