// The SIMD layer with AVX2 (x86-64): 64 bytes as two 32-byte vectors. Its
// functions carry the target attribute, and so must their callers; a
// program calls them only where the processor has AVX2, BMI1 and BMI2
// (CpuHasAvx2).
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

#define TRIMWELL_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace simd_avx2 {

inline constexpr bool kVector = true;

inline bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2");
  return has;
}

// A byte in all 32 lanes, kept in memory: the compiler would otherwise
// build each such constant anew in every window (three instructions),
// where a compare can read it from memory in the same instruction.
struct alignas(32) Splat {
  std::array<std::uint8_t, 32> bytes{};
};
constexpr Splat SplatOf(std::uint8_t c) {
  Splat s;
  for (auto& b : s.bytes) b = c;
  return s;
}
template <std::uint8_t C>
inline constinit const Splat kSplat = SplatOf(C);

template <std::uint8_t C>
TRIMWELL_AVX2_TARGET inline __m256i Lanes() {
  const Splat* at = &kSplat<C>;
  asm("" : "+r"(at));  // hides the value, which the compiler would build again
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(at->bytes.data()));
}

// 64 bytes; compares give 0xFF in each lane where they hold, 0 elsewhere,
// and Bits gives the top bit of each lane, the first lane in the lowest bit.
struct Block {
  __m256i lo, hi;

  TRIMWELL_AVX2_TARGET static Block Load(const char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
  }
  template <std::uint8_t C>
  TRIMWELL_AVX2_TARGET Block Equal() const {
    const __m256i c = Lanes<C>();
    return {_mm256_cmpeq_epi8(lo, c), _mm256_cmpeq_epi8(hi, c)};
  }
  // Unsigned: the lanes whose maximum with C is C.
  template <std::uint8_t C>
  TRIMWELL_AVX2_TARGET Block AtMost() const {
    const __m256i c = Lanes<C>();
    return {_mm256_cmpeq_epi8(_mm256_max_epu8(lo, c), c), _mm256_cmpeq_epi8(_mm256_max_epu8(hi, c), c)};
  }
  // Lo..Hi: the lanes at most Hi - Lo above Lo, with wrapping.
  template <std::uint8_t Lo, std::uint8_t Hi>
  TRIMWELL_AVX2_TARGET Block InRange() const {
    const __m256i from = Lanes<Lo>(), width = Lanes<static_cast<std::uint8_t>(Hi - Lo)>();
    const __m256i a = _mm256_sub_epi8(lo, from), b = _mm256_sub_epi8(hi, from);
    return {_mm256_cmpeq_epi8(_mm256_min_epu8(a, width), a), _mm256_cmpeq_epi8(_mm256_min_epu8(b, width), b)};
  }
  TRIMWELL_AVX2_TARGET Block Zero() const {
    const __m256i none = _mm256_setzero_si256();
    return {_mm256_cmpeq_epi8(lo, none), _mm256_cmpeq_epi8(hi, none)};
  }
  template <std::uint8_t B>
  TRIMWELL_AVX2_TARGET Block NoneOf() const {
    const __m256i bits = Lanes<B>(), none = _mm256_setzero_si256();
    return {_mm256_cmpeq_epi8(_mm256_and_si256(lo, bits), none), _mm256_cmpeq_epi8(_mm256_and_si256(hi, bits), none)};
  }
  // low[x & 15] & high[x >> 4] for each lane x, by one shuffle of each
  // nibble.
  TRIMWELL_AVX2_TARGET Block Lookup(const std::uint8_t* low, const std::uint8_t* high) const {
    const __m256i lowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)));
    const __m256i highTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high)));
    const __m256i nibble = Lanes<0x0F>();
    const auto one = [&](__m256i v) TRIMWELL_AVX2_TARGET {
      return _mm256_and_si256(_mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble)),
                              _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
    };
    return {one(lo), one(hi)};
  }
  TRIMWELL_AVX2_TARGET Block operator|(const Block& o) const {
    return {_mm256_or_si256(lo, o.lo), _mm256_or_si256(hi, o.hi)};
  }
  TRIMWELL_AVX2_TARGET Block operator&(const Block& o) const {
    return {_mm256_and_si256(lo, o.lo), _mm256_and_si256(hi, o.hi)};
  }
  TRIMWELL_AVX2_TARGET Block AndNot(const Block& o) const {
    return {_mm256_andnot_si256(o.lo, lo), _mm256_andnot_si256(o.hi, hi)};
  }
  TRIMWELL_AVX2_TARGET std::uint64_t Bits() const {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  }
  TRIMWELL_AVX2_TARGET bool Any() const {
    const __m256i both = _mm256_or_si256(lo, hi);
    return !_mm256_testz_si256(both, both);
  }
};

TRIMWELL_AVX2_TARGET inline void Copy64(char* out, const char* p) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
}

// The lowest set bit's place, 64 when there is none: one instruction.
TRIMWELL_AVX2_TARGET inline unsigned LowestBitOr64(std::uint64_t x) { return static_cast<unsigned>(_tzcnt_u64(x)); }

}  // namespace simd_avx2
