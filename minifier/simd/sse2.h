// The SIMD layer's 16-byte chunks with SSE2, which every x86-64 processor
// has: for the readers of strings, regular expressions and white space.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace simd_sse2 {

// 16 bytes; compares give 0xFF in each lane where they hold, 0 elsewhere,
// and Bits gives the top bit of each lane, the first lane in the lowest bit.
struct Chunk {
  static constexpr int kSize = 16;
  __m128i v;

  static Chunk Load(const char* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  Chunk Equal(char c) const { return {_mm_cmpeq_epi8(v, _mm_set1_epi8(c))}; }
  // Unsigned: the lanes whose maximum with c is c.
  Chunk AtMost(std::uint8_t c) const {
    const __m128i l = _mm_set1_epi8(static_cast<char>(c));
    return {_mm_cmpeq_epi8(_mm_max_epu8(v, l), l)};
  }
  // lo..hi: the lanes at most hi - lo above lo, with wrapping.
  Chunk InRange(std::uint8_t lo, std::uint8_t hi) const {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return {_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d)};
  }
  Chunk operator|(const Chunk& o) const { return {_mm_or_si128(v, o.v)}; }
  Chunk operator&(const Chunk& o) const { return {_mm_and_si128(v, o.v)}; }
  Chunk AndNot(const Chunk& o) const { return {_mm_andnot_si128(o.v, v)}; }
  unsigned Bits() const { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
};

}  // namespace simd_sse2
