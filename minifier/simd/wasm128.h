// The SIMD layer with WebAssembly's 128-bit SIMD: 64 bytes as four vectors,
// 16 bytes as one.
#pragma once

#include <wasm_simd128.h>

#include <cstdint>
#include <cstring>

namespace simd_wasm128 {

inline constexpr bool kVector = true;

// Compares give 0xFF in each lane where they hold, 0 elsewhere, and Bits
// gives the top bit of each lane, the first lane in the lowest bit.
struct Chunk {
  static constexpr int kSize = 16;
  v128_t v;

  static Chunk Load(const char* p) { return {wasm_v128_load(p)}; }
  Chunk Equal(char c) const { return {wasm_i8x16_eq(v, wasm_i8x16_splat(static_cast<std::int8_t>(c)))}; }
  Chunk AtMost(std::uint8_t c) const { return {wasm_u8x16_le(v, wasm_i8x16_splat(static_cast<std::int8_t>(c)))}; }
  Chunk InRange(std::uint8_t lo, std::uint8_t hi) const {
    return {wasm_v128_and(wasm_u8x16_ge(v, wasm_i8x16_splat(static_cast<std::int8_t>(lo))),
                          wasm_u8x16_le(v, wasm_i8x16_splat(static_cast<std::int8_t>(hi))))};
  }
  Chunk Zero() const { return {wasm_i8x16_eq(v, wasm_i8x16_splat(0))}; }
  Chunk NoneOf(std::uint8_t bits) const {
    return {wasm_i8x16_eq(wasm_v128_and(v, wasm_i8x16_splat(static_cast<std::int8_t>(bits))), wasm_i8x16_splat(0))};
  }
  // low[x & 15] & high[x >> 4] for each lane x, by one swizzle of each
  // nibble.
  Chunk Lookup(const std::uint8_t* low, const std::uint8_t* high) const {
    const v128_t lo = wasm_v128_and(v, wasm_i8x16_splat(0x0F));
    const v128_t hi = wasm_u8x16_shr(v, 4);
    return {wasm_v128_and(wasm_i8x16_swizzle(wasm_v128_load(low), lo), wasm_i8x16_swizzle(wasm_v128_load(high), hi))};
  }
  Chunk operator|(const Chunk& o) const { return {wasm_v128_or(v, o.v)}; }
  Chunk operator&(const Chunk& o) const { return {wasm_v128_and(v, o.v)}; }
  Chunk AndNot(const Chunk& o) const { return {wasm_v128_andnot(v, o.v)}; }
  unsigned Bits() const { return static_cast<unsigned>(wasm_i8x16_bitmask(v)); }
};

// 64 bytes as four chunks, the first in the lowest bits.
struct Block {
  Chunk c[4];

  template <typename F>
  Block Each(F f) const {
    return {{f(c[0]), f(c[1]), f(c[2]), f(c[3])}};
  }
  template <typename F>
  Block With(const Block& o, F f) const {
    return {{f(c[0], o.c[0]), f(c[1], o.c[1]), f(c[2], o.c[2]), f(c[3], o.c[3])}};
  }

  static Block Load(const char* p) {
    return {{Chunk::Load(p), Chunk::Load(p + 16), Chunk::Load(p + 32), Chunk::Load(p + 48)}};
  }
  template <std::uint8_t C>
  Block Equal() const {
    return Each([](const Chunk& x) { return x.Equal(static_cast<char>(C)); });
  }
  template <std::uint8_t C>
  Block AtMost() const {
    return Each([](const Chunk& x) { return x.AtMost(C); });
  }
  template <std::uint8_t Lo, std::uint8_t Hi>
  Block InRange() const {
    return Each([](const Chunk& x) { return x.InRange(Lo, Hi); });
  }
  Block Zero() const {
    return Each([](const Chunk& x) { return x.Zero(); });
  }
  template <std::uint8_t B>
  Block NoneOf() const {
    return Each([](const Chunk& x) { return x.NoneOf(B); });
  }
  Block Lookup(const std::uint8_t* low, const std::uint8_t* high) const {
    return Each([&](const Chunk& x) { return x.Lookup(low, high); });
  }
  Block operator|(const Block& o) const {
    return With(o, [](const Chunk& x, const Chunk& y) { return x | y; });
  }
  Block operator&(const Block& o) const {
    return With(o, [](const Chunk& x, const Chunk& y) { return x & y; });
  }
  Block AndNot(const Block& o) const {
    return With(o, [](const Chunk& x, const Chunk& y) { return x.AndNot(y); });
  }
  std::uint64_t Bits() const {
    return std::uint64_t{c[0].Bits()} | std::uint64_t{c[1].Bits()} << 16 | std::uint64_t{c[2].Bits()} << 32 |
           std::uint64_t{c[3].Bits()} << 48;
  }
  bool Any() const {
    const v128_t all = wasm_v128_or(wasm_v128_or(c[0].v, c[1].v), wasm_v128_or(c[2].v, c[3].v));
    return wasm_v128_any_true(all);
  }
};

inline void Copy64(char* out, const char* p) { std::memcpy(out, p, 64); }

// The lowest set bit's place, 64 when there is none.
inline unsigned LowestBitOr64(std::uint64_t x) { return x == 0 ? 64 : static_cast<unsigned>(__builtin_ctzll(x)); }

}  // namespace simd_wasm128
