// The SIMD layers against byte-by-byte readings of the same masks: the
// scalar layer always, the vector layer that this build runs on where the
// processor has it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "minifier/simd/native.h"
#include "minifier/simd/scalar.h"
#include "minifier/simd/window_masks.h"

namespace {

// What each mask of a window means, byte by byte.
Masks MasksByBytes(const unsigned char* p) {
  Masks m;
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c <= 32) m.white |= bit;
    if (c == '\n' || c == '\r') m.breaks |= bit;
    if (IsNameByte(c)) m.word |= bit;
    if (c >= '0' && c <= '9') m.digit |= bit;
    if (c == '.') m.dot |= bit;
    if (IsSpecialDelimiter(c)) m.special |= bit;
    if (c == '$' && i < 63 && p[i + 1] == '_') m.dollarUnderscores |= bit;
    if (c == '<' && (i >= 60 || (p[i + 1] == '!' && p[i + 2] == '-' && p[i + 3] == '-'))) m.htmlOpeners |= bit;
    if (c >= 0x80) m.utf8 |= bit;
    if (c < 32 && (c < 9 || c > 13)) m.control |= bit;
  }
  return m;
}

// Bytes below 32 but tab, line feed, vertical tab, form feed and carriage return.
std::uint64_t ControlByBytes(const unsigned char* p) {
  std::uint64_t m = 0;
  for (int i = 0; i < 64; ++i)
    if (p[i] < 32 && (p[i] < 9 || p[i] > 13)) m |= std::uint64_t{1} << i;
  return m;
}

// What one layer's blocks give for the 64 bytes at p.
struct BlockReading {
  Masks masks;
  std::uint64_t control = 0;
  bool anyControl = false;
  std::uint64_t bothControlAndWhite = 0;
  std::string copy;
  unsigned lowestControl = 0;
};

template <typename Block, typename Copy, typename Lowest>
[[gnu::always_inline]] inline BlockReading ReadBlock(const char* p, Copy copy64, Lowest lowest) {
  BlockReading r;
  r.masks = Classify<Block>(p);
  const Block v = Block::Load(p);
  const Block control = v.template AtMost<31>().AndNot(v.template InRange<9, 13>());
  r.control = control.Bits();
  r.anyControl = control.Any();
  r.bothControlAndWhite = (control & v.template AtMost<32>()).Bits();
  r.lowestControl = lowest(r.control);
  char out[64];
  copy64(out, p);
  r.copy.assign(out, 64);
  return r;
}

BlockReading ReadScalarBlock(const char* p) {
  return ReadBlock<simd_scalar::Block>(p, simd_scalar::Copy64, simd_scalar::LowestBitOr64);
}

TRIMWELL_BLOCK_TARGET BlockReading ReadNativeBlock(const char* p) {
  return ReadBlock<simd_native::Block>(
      p, [](char* o, const char* q) TRIMWELL_BLOCK_TARGET { simd_native::Copy64(o, q); },
      [](std::uint64_t x) TRIMWELL_BLOCK_TARGET { return simd_native::LowestBitOr64(x); });
}

// The 16-byte chunks' compares, for each byte value as the one compared with.
struct ChunkReading {
  std::vector<unsigned> equal, atMost;
  unsigned range = 0, andNot = 0, both = 0, top = 0;
  friend bool operator==(const ChunkReading&, const ChunkReading&) = default;
};

template <typename Chunk>
ChunkReading ReadChunk(const char* p) {
  ChunkReading r;
  const Chunk v = Chunk::Load(p);
  for (int c = 0; c < 256; ++c) {
    r.equal.push_back(v.Equal(static_cast<char>(c)).Bits());
    r.atMost.push_back(v.AtMost(static_cast<std::uint8_t>(c)).Bits());
  }
  r.range = v.InRange(9, 13).Bits();
  r.andNot = v.AtMost(31).AndNot(v.InRange(9, 13)).Bits();
  r.both = (v.Equal('\n') | v.Equal('\r')).Bits() | (v.AtMost(32) & v.Equal(' ')).Bits();
  r.top = v.AtMost(255).AndNot(v.AtMost(127)).Bits();
  return r;
}

ChunkReading ChunkByBytes(const unsigned char* p) {
  ChunkReading r;
  for (int c = 0; c < 256; ++c) {
    unsigned equal = 0, atMost = 0;
    for (int i = 0; i < 16; ++i) {
      equal |= unsigned{p[i] == c} << i;
      atMost |= unsigned{p[i] <= c} << i;
    }
    r.equal.push_back(equal);
    r.atMost.push_back(atMost);
  }
  for (int i = 0; i < 16; ++i) {
    const unsigned char c = p[i];
    r.range |= unsigned{c >= 9 && c <= 13} << i;
    r.andNot |= unsigned{c < 9 || (c > 13 && c < 32)} << i;
    r.both |= unsigned{c == '\n' || c == '\r' || c == ' '} << i;
    r.top |= unsigned{c >= 128} << i;
  }
  return r;
}

// The blocks: every byte value at every place, the bytes that the masks
// single out next to each other and at the block's edges, and random ones
// drawn from bytes of code.
std::vector<std::string> Blocks() {
  std::vector<std::string> blocks;
  for (int shift = 0; shift < 64; ++shift)
    for (int first = 0; first < 256; first += 64) {
      std::string b(64, ' ');
      for (int i = 0; i < 64; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((first + i + shift) & 0xFF);
      blocks.push_back(b);
    }
  const std::vector<std::string> pieces = {
      "\r\n", "\n", "\r", "\t", "\v\f", std::string(1, '\0'), "\x01", "\x1F", " ",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF", "\xE1\x9A\x80", "\xE2\x80\x8B",
      "<!--", "<!-", "<", "-->", "$_", "$_INCLUDE_FILE_$", "$", "_", "0.5", "1e3", "..", "a1", "\"'`/\\", "//", "/*",
      "x", "\x7F", "\x80", "\xFF", "{}", "()", "+-", "=>"};
  for (const std::string& piece : pieces)
    for (int at = 0; at < 64; ++at) {
      std::string b = "  a = b.c + 1;\n  if (x) { return 'y'; }\n  z = /re/g; w++ <= v;\n\n";
      b.resize(64, ' ');
      for (std::size_t i = 0; i < piece.size() && at + i < 64; ++i) b[at + i] = piece[i];
      blocks.push_back(b);
    }
  std::mt19937 random(28);
  static constexpr char kAlphabet[] = "  \n\r\t\x01\x00" "az09_$.<!-=+\"'`/\\(){}[];,\xE2\x80\xA8\xC2\xA0\xFF";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int n = 0; n < 4000; ++n) {
    std::string b(64, ' ');
    for (char& c : b)
      c = n % 4 == 0 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
    blocks.push_back(b);
  }
  return blocks;
}

// Each block at the very end of a buffer of its own size, so that a read
// past its 64 bytes is one past the buffer (the sanitized build sees it).
std::unique_ptr<char[]> AtBufferEnd(const std::string& block) {
  auto buffer = std::make_unique<char[]>(64);
  std::memcpy(buffer.get(), block.data(), 64);
  return buffer;
}

TEST(SimdLayers, BlocksGiveTheMasksOfTheirBytes) {
  const bool native = simd_native::BlocksAvailable();
  for (const std::string& block : Blocks()) {
    const auto buffer = AtBufferEnd(block);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    const Masks expected = MasksByBytes(bytes);
    const std::uint64_t control = ControlByBytes(bytes);
    std::vector<BlockReading> readings = {ReadScalarBlock(buffer.get())};
    if (native) readings.push_back(ReadNativeBlock(buffer.get()));
    for (const BlockReading& r : readings) {
      EXPECT_EQ(r.masks, expected) << testing::PrintToString(block);
      EXPECT_EQ(r.control, control) << testing::PrintToString(block);
      EXPECT_EQ(r.anyControl, control != 0) << testing::PrintToString(block);
      EXPECT_EQ(r.bothControlAndWhite, control) << testing::PrintToString(block);
      EXPECT_EQ(r.lowestControl, control == 0 ? 64u : static_cast<unsigned>(__builtin_ctzll(control)));
      EXPECT_EQ(r.copy, block);
    }
  }
}

TEST(SimdLayers, ChunksGiveTheComparesOfTheirBytes) {
  for (const std::string& block : Blocks()) {
    const auto buffer = AtBufferEnd(block);
    for (int at = 0; at <= 48; at += 16) {
      const char* p = buffer.get() + at;
      const ChunkReading expected = ChunkByBytes(reinterpret_cast<const unsigned char*>(p));
      EXPECT_EQ(ReadChunk<simd_scalar::Chunk>(p), expected) << testing::PrintToString(block);
      EXPECT_EQ(ReadChunk<simd_native::Chunk>(p), expected) << testing::PrintToString(block);
    }
  }
}

}  // namespace
