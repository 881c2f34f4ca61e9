// Where a debugger or a stack trace can point in an output: the start of
// each name, keyword and literal, and each "(", "[", "." and "?.".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "minifier/source_map.h"

// A bit for each byte of `output` that may start such a token, and for
// the first byte of each line but the first, 64 bytes a word. Found from
// the bytes alone, with those beside each block, so a bit also stands
// where such a byte sits within a literal or a comment. No bit stands
// within a word, within a number (the "." and "5" of "1.5"), at the later
// dots of "...", the "." of "?." or the name after "#".
std::vector<std::uint64_t> TokenStartBits(std::string_view output);

// The marks of a map's segments: one at each start of TokenStartBits from
// the first mark on, pointing where the stretch of output that holds it
// (from the last mark at or before it, in the order of `marks`) goes in
// its source. The bytes between two starts, which no debugger points at,
// take the segment of the first.
std::vector<MapMark> MarksAtTokenStarts(std::string_view output, const std::vector<MapMark>& marks);

// Whether TokenStartBits reads the bytes with SSE2 where the processor has
// it (the default); off, one byte at a time, the path the tests compare.
void UseSimdTokenStarts(bool allowed);
