// Plain code 64 bytes at a time, for the loop of the word rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "minifier/map_marks.h"

// What TakeGapWindows did: where the loop goes on, and what it needs to know
// of the code taken.
struct GapWindowRun {
  // The start of the token after the last gap taken; the `from` passed in
  // when none was taken.
  const char* next = nullptr;
  // The end of what was written, at `next` or past it: the literals of the
  // token at `next` that were taken before the windows stopped.
  const char* written = nullptr;
  // The last byte of the token before that gap, or null when none was taken.
  const char* lastTail = nullptr;
  // The words taken up to `next` that end a line (see WordInfo::LineEnd).
  std::int32_t lineEnds = 0;
  // The token at `next` is a "/" that divides.
  bool nextDivides = false;
};

// Where TakeGapWindows marks, for a source map, each token after a gap it
// took (see AddMark): `outBase` is the output offset of `out` as passed.
struct GapMarks {
  std::vector<MapMark>* marks;
  std::size_t outBase;
  const char* text;
  std::uint32_t source;
};

// Appends an offset of the output to `offsets`, which keeps the last few
// thousand.
inline void KeepRecent(std::vector<std::size_t>& offsets, std::size_t offset) {
  if (offsets.size() == 4096) offsets.erase(offsets.begin(), offsets.begin() + 2048);
  offsets.push_back(offset);
}

// Where TakeGapWindows notes the output offset of each "/" it writes as a
// division (with KeepRecent): `outBase` is the output offset of `out` as passed.
struct GapDivisions {
  std::vector<std::size_t>* offsets;
  std::size_t outBase;
};

// The most TakeGapWindows writes beyond the bytes it takes.
inline constexpr std::int64_t kGapWindowSlack = 64;
// The text it needs from `from` to the end to take anything.
inline constexpr std::int64_t kGapWindowReach = 128;

// Can TakeGapWindows run here: does the processor have what the SIMD
// layer's blocks use (see simd/native.h)? When not, the loop goes token by
// token.
bool GapWindowsAvailable();

// Takes plain code from `from`, the start of a token right after a gap
// whose separator has been written, gap by gap for as long as each gap's
// separator follows from the bytes around it. Writes the tokens and
// separators to `out`, up to `outLimit` (it stops when less than 64 +
// kGapWindowSlack bytes of room are left). Closed strings, regular
// expressions after a delimiter that asks for an operand, and closed
// comments are read past, and a "/" that divides after a name, an integer,
// «]» or the «)» of a call or a group on its line. It stops before what needs the loop's own rules:
// a template, a "\", another division, a literal or comment that is not closed, a
// number other than a plain integer, the include directive, a control byte
// (IsControlByte) that no literal or comment holds, or a gap whose
// separator depends on more than the window shows; and when fewer than
// kGapWindowReach bytes are left. `compact`: with the compact rules, which
// decide otherwise at a «}» after a «;» (the «;» may go), at a line break
// after a «}» (it may go) and at a space that a comment left (it goes where
// the tokens do not need it): the windows stop before each of those for the
// loop, which asks the compact rules.
GapWindowRun TakeGapWindows(const char* from, const char* end, char*& out, const char* outLimit,
                            GapDivisions divisions, GapMarks* marks = nullptr, bool compact = false);

