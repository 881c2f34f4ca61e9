// The SIMD layer in plain C++, for targets with neither AVX2 nor
// WebAssembly SIMD: the same operations as simd/avx2.h and simd/wasm128.h,
// a byte at a time. Also the reference that the tests hold the vector
// layers to.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace simd_scalar {

// Whether the operations are vector instructions or loops over the bytes.
inline constexpr bool kVector = false;

// Lanes of bytes, and the operations that the readers of plain code use on
// them: compares give 0xFF in each lane where they hold, 0 elsewhere, and
// Bits gives the top bit of each lane, the first lane in the lowest bit.
template <int N>
struct Lanes {
  using Mask = std::conditional_t<(N > 32), std::uint64_t, unsigned>;
  static constexpr int kSize = N;
  std::array<std::uint8_t, N> b{};

  static Lanes Load(const char* p) {
    Lanes l;
    std::memcpy(l.b.data(), p, N);
    return l;
  }
  template <typename F>
  Lanes Where(F f) const {
    Lanes l;
    for (int i = 0; i < N; ++i) l.b[i] = f(b[i]) ? 0xFF : 0;
    return l;
  }
  Lanes Equal(char c) const {
    return Where([c](std::uint8_t x) { return x == static_cast<std::uint8_t>(c); });
  }
  Lanes AtMost(std::uint8_t c) const {
    return Where([c](std::uint8_t x) { return x <= c; });
  }
  Lanes InRange(std::uint8_t lo, std::uint8_t hi) const {
    return Where([lo, hi](std::uint8_t x) { return x >= lo && x <= hi; });
  }
  // The same with the byte as a template argument, as the 64-byte blocks
  // of the vector layers take it.
  template <std::uint8_t C>
  Lanes Equal() const {
    return Equal(static_cast<char>(C));
  }
  template <std::uint8_t C>
  Lanes AtMost() const {
    return AtMost(C);
  }
  template <std::uint8_t Lo, std::uint8_t Hi>
  Lanes InRange() const {
    return InRange(Lo, Hi);
  }
  // Lanes that are 0.
  Lanes Zero() const {
    return Where([](std::uint8_t x) { return x == 0; });
  }
  // Lanes that have none of the bits B.
  template <std::uint8_t B>
  Lanes NoneOf() const {
    return Where([](std::uint8_t x) { return (x & B) == 0; });
  }
  // low[x & 15] & high[x >> 4] for each lane x.
  Lanes Lookup(const std::uint8_t* low, const std::uint8_t* high) const {
    Lanes l;
    for (int i = 0; i < N; ++i) l.b[i] = static_cast<std::uint8_t>(low[b[i] & 15] & high[b[i] >> 4]);
    return l;
  }
  Lanes operator|(const Lanes& o) const {
    Lanes l;
    for (int i = 0; i < N; ++i) l.b[i] = static_cast<std::uint8_t>(b[i] | o.b[i]);
    return l;
  }
  Lanes operator&(const Lanes& o) const {
    Lanes l;
    for (int i = 0; i < N; ++i) l.b[i] = static_cast<std::uint8_t>(b[i] & o.b[i]);
    return l;
  }
  // The lanes of this that are not in `o`.
  Lanes AndNot(const Lanes& o) const {
    Lanes l;
    for (int i = 0; i < N; ++i) l.b[i] = static_cast<std::uint8_t>(b[i] & ~o.b[i]);
    return l;
  }
  Mask Bits() const {
    Mask m = 0;
    for (int i = 0; i < N; ++i) m |= static_cast<Mask>(Mask{b[i]} >> 7) << i;
    return m;
  }
  bool Any() const { return Bits() != 0; }
};

// 64 bytes, a window of plain code; 16 bytes, a chunk.
using Block = Lanes<64>;
using Chunk = Lanes<16>;

inline void Copy64(char* out, const char* p) { std::memcpy(out, p, 64); }

// The lowest set bit's place, 64 when there is none.
inline unsigned LowestBitOr64(std::uint64_t x) { return x == 0 ? 64 : static_cast<unsigned>(__builtin_ctzll(x)); }

}  // namespace simd_scalar
