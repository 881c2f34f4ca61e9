// Where a debugger or a stack trace can point in an output: the start of
// each name, keyword and literal, and each "(", "[", "." and "?.".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "minifier/source_map.h"

// A bit for each byte of `output` that may start such a token, 64 bytes a
// word: found from the bytes alone, with the byte before and after each
// block, so a bit also stands where such a byte sits within a literal or a
// comment (a mark there maps the byte to itself, as the stretch it lies in
// copies its source). No bit stands within a word, a number (the "5" and
// "." of "1.5"), a spread's later dots, the "." of "?." or the name after
// "#".
std::vector<std::uint64_t> TokenStartBits(std::string_view output);

// `marks` with a mark added at each token start (TokenStartBits) within the
// stretch of output that a mark begins, pointing where that stretch goes
// in its source; marks before the first and marks out of order stay as
// they are.
std::vector<MapMark> MarksAtTokenStarts(std::string_view output, const std::vector<MapMark>& marks);

// Whether TokenStartBits reads the bytes with SSE2 where the processor has
// it (the default); off, one byte at a time, the path the tests compare.
void UseSimdTokenStarts(bool allowed);
