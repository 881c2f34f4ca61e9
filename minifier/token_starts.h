// Where a debugger or a stack trace can point in an output: the start of
// each name, keyword and literal, and each "(", "[", "." and "?.".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "minifier/map_marks.h"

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

// How TokenStartBits reads the bytes: 32 at a time with AVX2, 16 with
// SSE2, or one at a time.
enum class ByteReads { Widest, Sse2, OneByOne };

// The marks of MarksAtTokenStarts made a few at a time, as the encoder
// takes them, rather than all at once.
class TokenStartMarks {
 public:
  TokenStartMarks(std::string_view output, const std::vector<MapMark>& marks);

  // The next marks, in order, in a buffer of the object's own that the
  // next call fills again; none only at the end.
  struct Span {
    const MapMark* first;
    const MapMark* last;
  };
  Span Next();

  // Bit masks of 64 bytes, a bit a byte, of the kinds of byte that the
  // starts are found from.
  struct Classes {
    std::uint64_t word = 0;          // A-Z a-z 0-9 _ $ \ and every byte of 0x80 or more
    std::uint64_t digit = 0;         // 0-9
    std::uint64_t continuation = 0;  // 0x80 to 0xBF, within a character
    std::uint64_t four = 0;          // 0xF0 on, the first of four bytes (two UTF-16 units)
    std::uint64_t dot = 0, question = 0, hash = 0;
    std::uint64_t opens = 0;  // ( [ ' " ` /: each starts what a debugger points at
    std::uint64_t lf = 0, cr = 0;
    std::uint64_t e2 = 0, x80 = 0, a8a9 = 0;  // the bytes of U+2028 and U+2029
    std::uint64_t high = 0;                   // every byte of 0x80 or more
  };
  // The classes of block `block` of a text; the starts of a block, from
  // its classes and those of the blocks beside it (TokenStartBits's too).
  static Classes Read(const unsigned char* base, std::size_t size, std::size_t block, ByteReads reads);
  static std::uint64_t Starts(const Classes& beforePrev, const Classes& prev, const Classes& cur, const Classes& next);

 private:
  static constexpr std::size_t kBuffer = 1024;
  const unsigned char* base_;
  std::size_t size_;
  std::size_t blocks_;
  ByteReads simd_;
  std::size_t block_ = 0;    // the next block to read starts from
  Classes beforePrev_, prev_, cur_;  // of the blocks before the next and the next
  const MapMark* mark_;  // the next mark that begins a stretch
  const MapMark* end_;
  std::size_t nextOut_;  // where it begins
  // The stretch that the starts are in: from source offset to output offset, and its source.
  bool active_ = false;
  std::size_t shift_ = 0;
  std::uint32_t source_ = 0;
  MapMark buffer_[kBuffer];
};

// The blocks of an output, 64 bytes each, one after another as a map's
// encoder takes them: the starts of each (those of TokenStartBits, from the
// same classes) with what its lines and columns are counted from, found in
// the same reads.
class TokenStartBlocks {
 public:
  explicit TokenStartBlocks(std::string_view output);

  struct Block {
    std::uint64_t starts;
    std::uint64_t lineEnds;       // the last byte of each line break (LF, CR, CR LF, U+2028, U+2029)
    std::uint64_t continuations;  // bytes within a character, of no UTF-16 unit
    std::uint64_t fours;          // first bytes of four, of two units
    std::uint64_t highs;          // every byte of 0x80 or more, for the check that the output is UTF-8
  };
  std::size_t count() const { return blocks_; }
  // The next block's; count() of them in all.
  Block Next();

 private:
  const unsigned char* base_;
  std::size_t size_;
  std::size_t blocks_;
  ByteReads simd_;
  std::size_t block_ = 0;
  TokenStartMarks::Classes beforePrev_, prev_, cur_;
};

// The widest reads that TokenStartBits may take, where the processor has
// them (Widest, the default); the narrower are the paths the tests compare.
void UseTokenStartReads(ByteReads widest);
