// The masks of a 64-byte window of plain code, computed once over the SIMD
// layer's blocks (simd/native.h): bit i stands for byte i.
#pragma once

#include <array>
#include <cstdint>

#include "tokenizer/lexical.h"

// Delimiters, and among them the special bytes, by a lookup of each nibble
// (one vector shuffle each): a byte is in a class bit's set when the bit is
// in both its low nibble's and its high nibble's entry. Each set of low
// nibbles that occurs in some row of the ASCII table gets a bit. Digits get
// the top bit, which a byte mask reads with no compare.
inline constexpr std::uint8_t kDigitBit = 0x80;

struct NibbleTables {
  std::array<std::uint8_t, 16> low{};
  std::array<std::uint8_t, 16> high{};
  std::uint8_t specialBits = 0;
  int bits = 0;
};

constexpr NibbleTables MakeNibbleTables() {
  NibbleTables t;
  std::array<std::uint16_t, 8> lowSetOf{};
  std::array<bool, 8> specialOf{};
  for (bool special : {false, true}) {
    for (int high = 0; high < 8; ++high) {
      std::uint16_t lows = 0;
      for (int low = 0; low < 16; ++low) {
        const auto c = static_cast<unsigned char>(high * 16 + low);
        if (IsDelimiter(static_cast<unsigned char>(c)) && IsSpecialDelimiter(c) == special) lows = static_cast<std::uint16_t>(lows | (1u << low));
      }
      if (lows == 0) continue;
      int bit = -1;
      for (int b = 0; b < t.bits; ++b)
        if (lowSetOf[b] == lows && specialOf[b] == special) bit = b;
      if (bit < 0) {
        bit = t.bits++;
        if (bit >= 7) return t;  // caught by the assertion below
        lowSetOf[bit] = lows;
        specialOf[bit] = special;
        if (special) t.specialBits = static_cast<std::uint8_t>(t.specialBits | (1u << bit));
      }
      t.high[high] = static_cast<std::uint8_t>(t.high[high] | (1u << bit));
      for (int low = 0; low < 16; ++low)
        if (lows & (1u << low)) t.low[low] = static_cast<std::uint8_t>(t.low[low] | (1u << bit));
    }
  }
  t.high['0' >> 4] = static_cast<std::uint8_t>(t.high['0' >> 4] | kDigitBit);
  for (int d = '0'; d <= '9'; ++d) t.low[d & 15] = static_cast<std::uint8_t>(t.low[d & 15] | kDigitBit);
  return t;
}
inline constexpr NibbleTables kNibbles = MakeNibbleTables();
static_assert(kNibbles.bits <= 7, "the delimiters need more than seven nibble classes");

constexpr bool NibblesMatch() {
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t bits = kNibbles.low[c & 15] & kNibbles.high[c >> 4];
    if (((bits & ~kDigitBit) != 0) != IsDelimiter(static_cast<unsigned char>(c))) return false;
    if (((bits & kDigitBit) != 0) != IsDigitByte(static_cast<unsigned char>(c))) return false;
    if (((bits & kNibbles.specialBits) != 0) != IsSpecialDelimiter(static_cast<unsigned char>(c))) return false;
  }
  return true;
}
static_assert(NibblesMatch(), "the nibble tables do not give the delimiters");

struct Masks {
  std::uint64_t white = 0;    // 0..32
  std::uint64_t breaks = 0;   // CR, LF
  std::uint64_t word = 0;     // word bytes: names, digits, UTF-8
  std::uint64_t digit = 0;
  std::uint64_t dot = 0;
  std::uint64_t special = 0;  // quotes, backtick, "/", "\"
  std::uint64_t dollarUnderscores = 0;  // «$_», with which the include directive starts
  std::uint64_t htmlOpeners = 0;  // «<!--», and any «<» too near the end to tell
  std::uint64_t utf8 = 0;  // bytes of 128 and more, which may be white space
  std::uint64_t control = 0;  // control bytes (IsControlByte), among the white ones

  friend bool operator==(const Masks&, const Masks&) = default;
};

// The masks of the 64 bytes from p on, with the blocks of one layer.
template <typename Block>
[[gnu::always_inline]] inline Masks Classify(const char* p) {
  const Block v = Block::Load(p);
  const Block c = v.Lookup(kNibbles.low.data(), kNibbles.high.data());
  Masks m;
  m.white = v.template AtMost<32>().Bits();
  m.control = v.template AtMost<31>().AndNot(v.template InRange<'\t', '\r'>()).Bits();
  m.breaks = (v.template Equal<'\n'>() | v.template Equal<'\r'>()).Bits();
  m.digit = c.Bits();  // kDigitBit
  m.dot = v.template Equal<'.'>().Bits();
  m.utf8 = v.Bits();
  const std::uint64_t notDelimiter = c.Zero().Bits() | m.digit;
  m.word = notDelimiter & ~m.white;
  m.special = ~c.template NoneOf<kNibbles.specialBits>().Bits();
  // Most windows have no «<» and no "$": one test for each. «<!--» opens
  // an HTML comment, which the loop reads; «$_» may start the include
  // directive.
  if (const std::uint64_t lesses = v.template Equal<'<'>().Bits()) {
    const std::uint64_t minuses = v.template Equal<'-'>().Bits();
    m.htmlOpeners = (lesses & (v.template Equal<'!'>().Bits() >> 1) & (minuses >> 2) & (minuses >> 3)) |
                    (lesses & (std::uint64_t{15} << 60));
  }
  if (const std::uint64_t dollars = v.template Equal<'$'>().Bits())
    m.dollarUnderscores = dollars & (v.template Equal<'_'>().Bits() >> 1);
  return m;
}
