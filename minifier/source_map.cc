#include "minifier/source_map.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "minifier/line_breaks.h"
#include "minifier/token_starts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRIMWELL_MAP_AVX2 1
#include <immintrin.h>
#define TRIMWELL_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#endif

namespace {

// Whether AVX2 may be used, where the processor has it (the processor is
// asked once).
std::atomic<bool> avx2Allowed{true};
// Whether sources may be read through their blocks (LineBlocks).
std::atomic<bool> blocksAllowed{true};

#if defined(TRIMWELL_MAP_AVX2)
bool HasAvx2() {
  static const bool available =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  return available && avx2Allowed.load(std::memory_order_relaxed);
}
#endif

// UTF-16 units of the UTF-8 byte c: a lead byte of four bytes makes two,
// continuation bytes none.
inline unsigned Units(unsigned char c) {
  if ((c & 0xC0) == 0x80) return 0;
  return c >= 0xF0 ? 2 : 1;
}

// Bit masks of the 64 bytes from p on: a bit for each line feed, each CR
// and each byte of 0x80 or more. 16 bytes a load, 32 with AVX2.
struct ByteMasks {
  std::uint64_t lfs;
  std::uint64_t crs;
  std::uint64_t highs;
};

// And of the bytes beyond ASCII: continuation bytes (no UTF-16 unit), lead
// bytes of four (two units), and 0xE2, which may begin U+2028 or U+2029.
struct WideMasks {
  std::uint64_t continuations;
  std::uint64_t fours;
  std::uint64_t e2s;
};

#if defined(__SSE2__)
struct Sse2 {
  static constexpr bool kBlocks = true;
  static ByteMasks Read(const unsigned char* p) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    ByteMasks m{0, 0, 0};
    for (unsigned part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
      const auto bits = [&](__m128i x) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(x))) << (part * 16);
      };
      m.lfs |= bits(_mm_cmpeq_epi8(v, lf));
      m.crs |= bits(_mm_cmpeq_epi8(v, cr));
      m.highs |= bits(v);
    }
    return m;
  }
  static WideMasks ReadWide(const unsigned char* p) {
    const __m128i below = _mm_set1_epi8(-64), above = _mm_set1_epi8(-17), e2 = _mm_set1_epi8('\xE2');
    WideMasks m{0, 0, 0};
    for (unsigned part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
      const auto bits = [&](__m128i x) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(x))) << (part * 16);
      };
      m.continuations |= bits(_mm_cmplt_epi8(v, below));  // 0x80 to 0xBF
      m.fours |= bits(_mm_and_si128(_mm_cmpgt_epi8(v, above), _mm_cmplt_epi8(v, _mm_setzero_si128())));  // 0xF0 on
      m.e2s |= bits(_mm_cmpeq_epi8(v, e2));
    }
    return m;
  }
};
#else
// No SIMD: the bytes are read one at a time.
struct Sse2 {
  static constexpr bool kBlocks = false;
  static ByteMasks Read(const unsigned char*) { return {0, 0, 0}; }
  static WideMasks ReadWide(const unsigned char*) { return {0, 0, 0}; }
};
#endif

#if defined(TRIMWELL_MAP_AVX2)
struct Avx2 {
  static constexpr bool kBlocks = true;
  TRIMWELL_AVX2 static std::uint64_t Bits(__m256i lo, __m256i hi) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  }
  TRIMWELL_AVX2 static ByteMasks Read(const unsigned char* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    return {Bits(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(hi, lf)),
            Bits(_mm256_cmpeq_epi8(lo, cr), _mm256_cmpeq_epi8(hi, cr)), Bits(lo, hi)};
  }
  TRIMWELL_AVX2 static WideMasks ReadWide(const unsigned char* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i below = _mm256_set1_epi8(-64), above = _mm256_set1_epi8(-17), zero = _mm256_setzero_si256();
    const __m256i e2 = _mm256_set1_epi8('\xE2');
    const auto four = [&](__m256i v) TRIMWELL_AVX2 {
      return _mm256_and_si256(_mm256_cmpgt_epi8(v, above), _mm256_cmpgt_epi8(zero, v));
    };
    return {Bits(_mm256_cmpgt_epi8(below, lo), _mm256_cmpgt_epi8(below, hi)), Bits(four(lo), four(hi)),
            Bits(_mm256_cmpeq_epi8(lo, e2), _mm256_cmpeq_epi8(hi, e2))};
  }
};
#endif

// The UTF-16 units of the bytes whose bits are set in `bytes`, of a block
// with the wide masks `w`.
inline std::int64_t UnitsOf(std::uint64_t bytes, const WideMasks& w) {
  return __builtin_popcountll(bytes) - __builtin_popcountll(bytes & w.continuations) +
         __builtin_popcountll(bytes & w.fours);
}

// Whether the bytes from i on, under `keep` in the masks `w` of their
// block, hold no part of U+2028 or U+2029: no 0xE2 among them, nor in the
// two bytes before.
inline bool NoWideBreak(const unsigned char* base, std::size_t i, std::uint64_t keep, const WideMasks& w) {
  return (w.e2s & keep) == 0 && !(i >= 1 && base[i - 1] == 0xE2) && !(i >= 2 && base[i - 2] == 0xE2);
}

// A line and column in a text, as JavaScript counts them (line breaks CR,
// LF, CR LF, U+2028, U+2029; columns in UTF-16 units), moved forward over
// the bytes between the offsets asked. The bytes go 64 at a time, and one
// at a time where a CR or a part of U+2028 or U+2029 is among them.
template <typename Bytes>
struct Cursor {
  const unsigned char* base = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;  // the bytes before it are counted
  std::size_t line = 0;
  std::int64_t column = 0;

  Cursor() = default;
  explicit Cursor(std::string_view text)
      : base(reinterpret_cast<const unsigned char*>(text.data())), size(text.size()) {}

  // Counts the byte at i, which may end a line (a CR before LF leaves it to
  // the LF, the first two bytes of U+2028 and U+2029 to the third).
  [[gnu::always_inline]] bool Count(std::size_t i) {
    const unsigned char c = base[i];
    const bool breaks = EndsLineAt(base, i, size);
    if (breaks) {
      ++line;
      column = 0;
    } else {
      column += c < 0x80 ? 1 : Units(c);
    }
    return breaks;
  }

  // Moves on to `to` (clamped to the text), or back to it, counted again
  // from the text's start.
  [[gnu::always_inline]] void MoveTo(std::size_t to) {
    if (to > size) to = size;
    if (to < offset) [[unlikely]] {
      offset = line = 0;
      column = 0;
    }
    std::size_t i = offset;
    if constexpr (Bytes::kBlocks) {
      while (to - i >= 1 && size - i >= 64) {
        const std::size_t n = to - i < 64 ? to - i : 64;
        const std::uint64_t keep = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
        const ByteMasks b = Bytes::Read(base + i);
        const std::uint64_t lfs = b.lfs & keep;
        if (((b.crs | b.highs) & keep) != 0) [[unlikely]] {
          const WideMasks w = Bytes::ReadWide(base + i);
          if ((b.crs & keep) != 0 || !NoWideBreak(base, i, keep, w)) {
            for (const std::size_t end = i + n; i < end; ++i) Count(i);
            continue;
          }
          // Wide characters, and line feeds alone: the units after the last.
          line += static_cast<std::size_t>(__builtin_popcountll(lfs));
          if (lfs != 0) {
            column = UnitsOf(keep & ~((std::uint64_t{2} << (63 - __builtin_clzll(lfs))) - 1), w);
          } else {
            column += UnitsOf(keep, w);
          }
          i += n;
          continue;
        }
        // With no branch on whether a line ends among them: the column
        // goes on, or starts again after the last line feed.
        line += static_cast<std::size_t>(__builtin_popcountll(lfs));
        const std::int64_t after = static_cast<std::int64_t>(n) - (64 - __builtin_clzll(lfs | 1));
        const std::int64_t ended = -static_cast<std::int64_t>(lfs != 0);  // all ones when a line ended: no branch
        column = (after & ended) | ((column + static_cast<std::int64_t>(n)) & ~ended);
        i += n;
      }
    }
    for (; i < to; ++i) Count(i);
    offset = to;
  }

  // How far the bytes from `offset` on stay on its line, as far as the
  // masks of their blocks tell: `ascii` is the first byte that is not
  // ASCII, or is a CR or LF (before it, each byte is a column); `line` the
  // first CR, LF or 0xE2, or `offset` itself within a character that 0xE2
  // begins (before it, the line goes on). Each is looked for up to
  // kStopsReach bytes on, so that a long line is read once in all, not
  // once for each time the encoder asks.
  static constexpr std::size_t kStopsReach = 1024;
  struct Stops {
    std::size_t ascii;
    std::size_t line;
  };
  [[gnu::always_inline]] Stops NextStops() const {
    const std::size_t reach = size - offset < kStopsReach ? size : offset + kStopsReach;
    Stops stops{reach, reach};
    // Within U+2028 or U+2029 already: its line ends ahead.
    if ((offset >= 1 && base[offset - 1] == 0xE2) || (offset >= 2 && base[offset - 2] == 0xE2))
      return {offset, offset};
    bool ascii = false;  // found
    std::size_t i = offset;
    if constexpr (Bytes::kBlocks) {
      for (; reach - i >= 64; i += 64) {
        const ByteMasks b = Bytes::Read(base + i);
        if (!ascii) {
          const std::uint64_t any = b.lfs | b.crs | b.highs;
          if (any == 0) continue;
          stops.ascii = i + static_cast<std::size_t>(__builtin_ctzll(any));
          ascii = true;
        }
        // The bits of `ends` are among those of `any`: none before `ascii`.
        std::uint64_t ends = b.lfs | b.crs;
        if (b.highs != 0) ends |= Bytes::ReadWide(base + i).e2s;
        if (ends != 0) {
          stops.line = i + static_cast<std::size_t>(__builtin_ctzll(ends));
          return stops;
        }
      }
    }
    for (; i < reach; ++i) {
      const unsigned char c = base[i];
      if (!ascii && (c == '\n' || c == '\r' || c >= 0x80)) {
        stops.ascii = i;
        ascii = true;
      }
      if (c == '\n' || c == '\r' || c == 0xE2) {
        stops.line = i;
        break;
      }
    }
    return stops;
  }

  // The UTF-16 units of the bytes from `from` to `to`, where that is fewer
  // than 64 bytes within a block read whole, and none of them ends a line.
  [[gnu::always_inline]] bool UnitsTo(std::size_t from, std::size_t to, std::int64_t& units) const {
    if constexpr (Bytes::kBlocks) {
      if (to - from <= 63 && size - from >= 64) {
        units = UnitsOf((std::uint64_t{1} << (to - from)) - 1, Bytes::ReadWide(base + from));
        return true;
      }
    }
    return false;
  }

  // Moves on towards `to` (at most the text's end), stopping after the
  // first line break; returns whether it stopped there, at a line's start.
  [[gnu::always_inline]] bool MoveToBreak(std::size_t to) {
    if (to > size) to = size;
    std::size_t i = offset;
    if constexpr (Bytes::kBlocks) {
      while (to - i >= 1 && size - i >= 64) {
        const std::size_t n = to - i < 64 ? to - i : 64;
        const std::uint64_t keep = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
        const ByteMasks b = Bytes::Read(base + i);
        if (((b.lfs | b.crs) & keep) != 0) break;  // byte by byte from here
        if ((b.highs & keep) != 0) {
          const WideMasks w = Bytes::ReadWide(base + i);
          if (!NoWideBreak(base, i, keep, w)) break;
          column += UnitsOf(keep, w);
        } else {
          column += static_cast<std::int64_t>(n);
        }
        i += n;
      }
    }
    for (; i < to; ++i) {
      if (Count(i)) {
        offset = i + 1;
        return true;
      }
    }
    offset = to;
    return false;
  }
};

// Lines and columns in a source whose lines all end with LF or CR LF, the
// usual case, found with no walk over the bytes between marks. Each 64-byte
// block has an entry of 48 bytes: the lines that end before it, where the
// line that runs into it starts, the end of the last byte beyond ASCII
// before it, how many bytes before it are more than their UTF-16 units,
// and its own line feeds and bytes beyond ASCII. A position's line and
// column come from its block's entry, and its block's wide characters
// where there are some. A text with another line break (a lone CR,
// U+2028, U+2029) is left to Cursor (`usable` is false).
template <typename Bytes>
class LineBlocks {
 public:
  explicit LineBlocks(std::string_view text)
      : base_(reinterpret_cast<const unsigned char*>(text.data())), size_(text.size()) {
    if constexpr (!Bytes::kBlocks) {
      usable_ = false;
      return;
    }
    blocks_.resize(size_ / 64 + 1);
    Block state{0, 0, 0, 0, 0, 0};
    std::size_t b = 0;
    for (; (b + 1) * 64 <= size_; ++b) {
      const std::size_t at = b * 64;
      const ByteMasks m = Bytes::Read(base_ + at);
      state.lfs = m.lfs;
      state.highs = m.highs;
      blocks_[b] = state;
      if ((m.crs | m.highs) != 0 && !Take(at, m, Bytes::ReadWide(base_ + at), state)) {
        usable_ = false;
        return;
      }
      state.lines += static_cast<std::size_t>(__builtin_popcountll(m.lfs));
      if (m.lfs != 0) state.start = at + 64 - static_cast<std::size_t>(__builtin_clzll(m.lfs));
      if (m.highs != 0) state.high = at + 64 - static_cast<std::size_t>(__builtin_clzll(m.highs));
    }
    const ByteMasks last = TailMasks(b * 64, size_);
    state.lfs = last.lfs;
    state.highs = last.highs;
    blocks_[b] = state;
    usable_ = (last.crs | last.highs) == 0 || Take(b * 64, last, TailWide(b * 64, size_), state);
  }

  bool usable() const { return usable_; }

  struct Block {
    std::size_t lines;  // that end before the block
    std::size_t start;  // of the line that runs into the block
    std::size_t high;   // the end of the last byte beyond ASCII before the block, or 0
    std::uint64_t lfs;    // the block's line feeds
    std::uint64_t highs;  // and its bytes beyond ASCII
    // The bytes before the block less their UTF-16 units: a continuation
    // byte has none, a lead byte of four two.
    std::size_t narrower;
  };
  // What FindPlain reads, held by the encoder in registers: the stores of
  // digits, which may alias any memory, would make it read fields again.
  struct View {
    const Block* blocks = nullptr;
    const unsigned char* base = nullptr;
    std::size_t size = 0;
  };
  View view() const { return {blocks_.data(), base_, size_}; }

  // The line and column at `to` where its block alone tells them: `to` in
  // a whole block, on a line of ASCII up to it. False where not (Find).
  [[gnu::always_inline]] static bool FindPlain(const View& v, std::size_t to, std::size_t& line, std::int64_t& column) {
    const std::size_t at = to & ~std::size_t{63};
    if (at + 64 > v.size) return false;  // the last block, or past the text
    const std::uint64_t below = (std::uint64_t{1} << (to - at)) - 1;
    const Block& before = v.blocks[at / 64];
    const std::uint64_t lfs = before.lfs & below;
    const std::size_t start = AfterLast(lfs, at, before.start);
    if ((before.highs & below) != 0 || before.high > start) return false;
    line = before.lines + static_cast<std::size_t>(__builtin_popcountll(lfs));
    column = static_cast<std::int64_t>(to - start);
    return true;
  }

  // The line and column at any `to` (clamped to the text). Out of line
  // (FindAnywhere), compiled for each kind of Bytes.
  [[gnu::always_inline]] void Find(std::size_t to, std::size_t& line, std::int64_t& column) const {
    if (to > size_) to = size_;
    const std::size_t at = to & ~std::size_t{63};
    const std::uint64_t below = (std::uint64_t{1} << (to - at)) - 1;
    const ByteMasks m = at + 64 <= size_ ? Bytes::Read(base_ + at) : TailMasks(at, to);
    const Block& before = blocks_[at / 64];
    const std::uint64_t lfs = m.lfs & below;
    line = before.lines + static_cast<std::size_t>(__builtin_popcountll(lfs));
    const std::size_t start = AfterLast(lfs, at, before.start), high = AfterLast(m.highs & below, at, before.high);
    if (high <= start) {  // ASCII alone since the line's start
      column = static_cast<std::int64_t>(to - start);
      return;
    }
    column = static_cast<std::int64_t>(to - start) - static_cast<std::int64_t>(Narrower(to) - Narrower(start));
  }

 private:
  const unsigned char* base_;
  std::size_t size_;
  std::vector<Block> blocks_;
  bool usable_ = true;

  // The bytes before `to` less their UTF-16 units.
  [[gnu::always_inline]] std::size_t Narrower(std::size_t to) const {
    const std::size_t at = to & ~std::size_t{63};
    const std::uint64_t below = (std::uint64_t{1} << (to - at)) - 1;
    const WideMasks w = at + 64 <= size_ ? Bytes::ReadWide(base_ + at) : TailWide(at, to);
    return blocks_[at / 64].narrower + static_cast<std::size_t>(__builtin_popcountll(w.continuations & below)) -
           static_cast<std::size_t>(__builtin_popcountll(w.fours & below));
  }

  // The offset after the last bit of `bits`, for the block at `at`, or
  // `otherwise` when there is none; with no branch, as whether there is one
  // does not follow a pattern.
  [[gnu::always_inline]] static std::size_t AfterLast(std::uint64_t bits, std::size_t at, std::size_t otherwise) {
    const std::size_t after = at + 64 - static_cast<std::size_t>(__builtin_clzll(bits | 1));
    const std::size_t some = 0 - static_cast<std::size_t>(bits != 0);  // all ones when there is one
    return (after & some) | (otherwise & ~some);
  }

  // The masks of the bytes from `at` to `to`, fewer than 64, one by one.
  [[gnu::always_inline]] ByteMasks TailMasks(std::size_t at, std::size_t to) const {
    ByteMasks m{0, 0, 0};
    for (std::size_t i = at; i < to; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << (i - at);
      if (base_[i] == '\n') m.lfs |= bit;
      if (base_[i] == '\r') m.crs |= bit;
      if (base_[i] >= 0x80) m.highs |= bit;
    }
    return m;
  }

  [[gnu::always_inline]] WideMasks TailWide(std::size_t at, std::size_t to) const {
    WideMasks w{0, 0, 0};
    for (std::size_t i = at; i < to; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << (i - at);
      if ((base_[i] & 0xC0) == 0x80) w.continuations |= bit;
      if (base_[i] >= 0xF0) w.fours |= bit;
      if (base_[i] == 0xE2) w.e2s |= bit;
    }
    return w;
  }

  // Whether every CR of the block at `at`, with the masks `m` and `w`,
  // comes before an LF and none of its bytes begins U+2028 or U+2029; if
  // so, its bytes beyond ASCII are counted into `state`.
  bool Take(std::size_t at, const ByteMasks& m, const WideMasks& w, Block& state) const {
    for (std::uint64_t crs = m.crs; crs != 0; crs &= crs - 1) {
      const std::size_t i = at + static_cast<std::size_t>(__builtin_ctzll(crs));
      if (EndsLineAt(base_, i, size_)) return false;
    }
    for (std::uint64_t e2s = w.e2s; e2s != 0; e2s &= e2s - 1) {
      const std::size_t i = at + static_cast<std::size_t>(__builtin_ctzll(e2s));
      if (i + 2 < size_ && EndsLineAt(base_, i + 2, size_)) return false;
    }
    state.narrower += static_cast<std::size_t>(__builtin_popcountll(w.continuations)) -
                      static_cast<std::size_t>(__builtin_popcountll(w.fours));
    return true;
  }
};

[[gnu::noinline]] void FindAnywhere(const LineBlocks<Sse2>& blocks, std::size_t to, std::size_t& line, std::int64_t& column) {
  blocks.Find(to, line, column);
}
#if defined(TRIMWELL_MAP_AVX2)
[[gnu::noinline]] TRIMWELL_AVX2 void FindAnywhere(const LineBlocks<Avx2>& blocks, std::size_t to, std::size_t& line,
                                                  std::int64_t& column) {
  blocks.Find(to, line, column);
}
#endif

// Where a source is read to: through its blocks where it may be, or else
// with a cursor.
template <typename Bytes>
struct SourcePosition {
  std::unique_ptr<LineBlocks<Bytes>> blocks;  // null where Cursor reads the source
  Cursor<Bytes> cursor;

  explicit SourcePosition(std::string_view text) : cursor(text) {
    if (!blocksAllowed.load(std::memory_order_relaxed)) return;
    blocks = std::make_unique<LineBlocks<Bytes>>(text);
    if (!blocks->usable()) blocks.reset();
  }
};

// The line and column of the source byte `in`, where `at` reads its source:
// through the blocks' registers `view` where the blocks `owner` (at's, held
// by the caller) have it, else through the blocks or the cursor.
template <typename Bytes>
[[gnu::always_inline]] inline void FindSource(const LineBlocks<Bytes>* owner,
                                              const typename LineBlocks<Bytes>::View& view, SourcePosition<Bytes>& at,
                                              std::size_t in, std::size_t& line, std::int64_t& column) {
  if (owner != nullptr) [[likely]] {
    if (!LineBlocks<Bytes>::FindPlain(view, in, line, column)) FindAnywhere(*owner, in, line, column);
    return;
  }
  at.cursor.MoveTo(in);
  line = at.cursor.line;
  column = at.cursor.column;
}

// The UTF-8 character at bytes[i], a byte of 0x80 or more, as a decoder
// reads it (WHATWG's, TextDecoder's): its length, or, where the bytes are
// no character, the length of the maximal part of one that they begin (at
// least 1), which the decoder turns into one U+FFFD.
struct Utf8Step {
  std::size_t length;
  bool valid;
};
inline Utf8Step Utf8At(const unsigned char* bytes, std::size_t i, std::size_t size) {
  const unsigned char c = bytes[i];
  std::size_t needed;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    needed = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    needed = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    needed = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // none past U+10FFFF
  } else {
    return {1, false};  // a continuation byte, C0, C1 or F5 on
  }
  std::size_t k = 1;
  for (; k <= needed; ++k) {
    if (i + k >= size || bytes[i + k] < low || bytes[i + k] > high) return {k, false};
    low = 0x80;
    high = 0xBF;
  }
  return {k, true};
}

// A text as a decoder reads it: where it is no UTF-8, a copy with U+FFFD
// for each maximal invalid part (the lines and columns of the map, and
// "sourcesContent", are those of the decoded text), and where each
// replacement stands; the text itself where it is UTF-8.
class DecodedText {
 public:
  explicit DecodedText(std::string_view raw) : raw_(raw) {
    const auto* const p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t size = raw.size();
    std::size_t i = 0, copied = 0;
    while (i < size) {
#if defined(__SSE2__)
      // ASCII 64 bytes at a time, then 16.
      const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
      while (size - i >= 64 &&
             _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)))) == 0)
        i += 64;
      while (size - i >= 16 && _mm_movemask_epi8(load(i)) == 0) i += 16;
      if (i == size) break;
#endif
      if (p[i] < 0x80) {
        ++i;
        continue;
      }
      const Utf8Step step = Utf8At(p, i, size);
      if (!step.valid) {
        repaired_.append(raw, copied, i - copied);
        fixes_.push_back(Fix{i, step.length, repaired_.size()});
        repaired_ += "\xEF\xBF\xBD";
        copied = i + step.length;
      }
      i += step.length;
    }
    if (!fixes_.empty()) repaired_.append(raw, copied);
  }

  // A text known to be UTF-8.
  struct Utf8 {};
  DecodedText(std::string_view raw, Utf8) : raw_(raw) {}

  bool Changed() const { return !fixes_.empty(); }
  std::string_view Text() const { return fixes_.empty() ? raw_ : std::string_view(repaired_); }

  // Where byte `raw` of the text stands in Text(): within an invalid part,
  // at its U+FFFD.
  std::size_t Offset(std::size_t raw) const {
    const auto after = std::upper_bound(fixes_.begin(), fixes_.end(), raw,
                                        [](std::size_t at, const Fix& f) { return at < f.raw; });
    if (after == fixes_.begin()) return raw;
    const Fix& f = after[-1];
    return raw < f.raw + f.length ? f.at : f.at + 3 + (raw - f.raw - f.length);
  }

 private:
  struct Fix {
    std::size_t raw, length;  // the invalid part
    std::size_t at;           // its U+FFFD in repaired_
  };
  std::string_view raw_;
  std::string repaired_;
  std::vector<Fix> fixes_;
};

// How far the bytes of a text beyond ASCII are read as UTF-8, block by
// block as JsonString escapes them, and whether all were UTF-8: the check
// that would be a pass of its own over each source.
struct Utf8Check {
  const unsigned char* text;
  std::size_t size;
  std::size_t to = 0;  // the characters that start before it are read
  bool valid = true;

  // The bytes of 0x80 or more among those from `at` on, a bit each in
  // `highs`.
  void Read(std::size_t at, std::uint64_t highs) {
    for (; highs != 0; highs &= highs - 1) {
      const std::size_t i = at + static_cast<std::size_t>(__builtin_ctzll(highs));
      if (i < to) continue;  // within a character read already
      const Utf8Step step = Utf8At(text, i, size);
      valid &= step.valid;
      to = i + step.length;
    }
  }
};

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Values from -kShortRange to kShortRange, whose VLQ takes one or two
// digits (a magnitude below 2^9, its sign in the low bit), come from a
// table: their digits in the low two bytes whether or not the value needs
// the second, and their count in the high byte.
constexpr std::int64_t kShortRange = 511;
constexpr std::array<std::uint32_t, 2 * kShortRange + 1> MakeShortVlq() {
  std::array<std::uint32_t, 2 * kShortRange + 1> t{};
  for (std::int64_t value = -kShortRange; value <= kShortRange; ++value) {
    // The magnitude shifted left, the sign in the low bit.
    const auto v = static_cast<unsigned>(value < 0 ? -value * 2 + 1 : value * 2);
    const auto first = static_cast<unsigned char>(kBase64Digits[(v & 31) | (v >= 32 ? 32 : 0)]);
    const auto second = static_cast<unsigned char>(kBase64Digits[v >> 5]);
    t[static_cast<std::size_t>(value + kShortRange)] = first | second << 8 | (v >= 32 ? 2u : 1u) << 24;
  }
  return t;
}
constexpr std::array<std::uint32_t, 2 * kShortRange + 1> kShortVlq = MakeShortVlq();
static_assert((2 * kShortRange + 1) >> 5 < 32, "the second digit of a value in the table ends it");

// Writes `value` in base-64 VLQ at o (at most 13 digits, and room for two
// more); returns the end.
[[gnu::always_inline]] inline char* Vlq(char* o, std::int64_t value) {
  const auto index = static_cast<std::uint64_t>(value + kShortRange);
  if (index <= 2 * kShortRange) [[likely]] {
    const std::uint32_t digits = kShortVlq[index];
    const auto two = static_cast<std::uint16_t>(digits);
    std::memcpy(o, &two, 2);
    return o + (digits >> 24);
  }
  const auto u = static_cast<std::uint64_t>(value);
  std::uint64_t v = value < 0 ? ((0 - u) << 1) | 1 : u << 1;
  do {
    unsigned digit = v & 31;
    v >>= 5;
    if (v != 0) digit |= 32;
    *o++ = kBase64Digits[digit];
  } while (v != 0);
  return o;
}

// How JSON writes each byte in a string: up to six bytes, and their count
// (0 for a byte that goes as it is); eight bytes in all, stored at once.
struct Escape {
  char bytes[7];
  std::uint8_t length;
};
static_assert(sizeof(Escape) == 8);

constexpr std::array<Escape, 256> MakeEscapes() {
  std::array<Escape, 256> t{};
  constexpr char hex[] = "0123456789abcdef";
  for (int c = 0; c < 0x20; ++c) t[c] = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]}, 6};
  t['\n'] = {{'\\', 'n'}, 2};
  t['\r'] = {{'\\', 'r'}, 2};
  t['\t'] = {{'\\', 't'}, 2};
  t['"'] = {{'\\', '"'}, 2};
  t['\\'] = {{'\\', '\\'}, 2};
  return t;
}
constexpr std::array<Escape, 256> kEscapes = MakeEscapes();

#if defined(TRIMWELL_MAP_AVX2)
// The 64 bytes at p to o.
TRIMWELL_AVX2 inline void Copy64(char* o, const char* p) {
  const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), v1);
}

// A bit for each of the 32 bytes at p that needs an escape.
TRIMWELL_AVX2 inline std::uint64_t Stops32(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(0x1F)), v);
  const __m256i quote = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('"'));
  const __m256i backslash = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(control, _mm256_or_si256(quote, backslash))));
}

// The bytes from `from` on to o, 64 at a time and escaped as JsonString
// does it, while at least 128 bytes are left: the block goes out whole, and
// after each byte that needs an escape the rest of the block goes out again
// behind it (it ends within the text). `room` keeps 512 bytes free at o;
// `check` reads the bytes beyond ASCII.
template <typename Room>
TRIMWELL_AVX2 char* EscapeBlocks(const char*& from, const char* end, char* o, Room room, Utf8Check& check) {
  const char* p = from;
  const auto highs = [](const char* at) TRIMWELL_AVX2 {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))));
  };
  for (; end - p >= 128; p += 64) {
    o = room(o);
    Copy64(o, p);
    if (const std::uint64_t wide = highs(p) | std::uint64_t{highs(p + 32)} << 32; wide != 0) [[unlikely]]
      check.Read(static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(p) - check.text), wide);
    std::uint64_t mask = Stops32(p) | Stops32(p + 32) << 32;
    const char* q = p;  // the bytes from q on stand at o
    for (; mask != 0; mask = _blsr_u64(mask)) {
      const char* const at = p + _tzcnt_u64(mask);
      o += at - q;
      const Escape& e = kEscapes[static_cast<unsigned char>(*at)];
      std::memcpy(o, &e, sizeof e);
      o += e.length;
      q = at + 1;
      Copy64(o, q);
    }
    o += p + 64 - q;
  }
  from = p;
  return o;
}
#endif

// Appends `s` as a JSON string. Each 16 bytes (64 with AVX2) go out whole;
// where some need an escape (a quote, a backslash, a control byte), it is
// written over them and the bytes after it go out again behind it. The
// steps depend on the bytes only through the output's position, not the
// input's. Returns whether `s` is UTF-8 (where it is not, what was appended
// is no JSON: see JsonText).
[[nodiscard]] bool JsonString(std::string& out, std::string_view s) {
  Utf8Check check{reinterpret_cast<const unsigned char*>(s.data()), s.size()};
  std::size_t used = out.size();
  out.resize(used + s.size() + s.size() / 8 + 256);
  char* o = out.data() + used;
  char* limit = out.data() + out.size();
  const char* p = s.data();
  const char* const end = p + s.size();
  // Room for what 16 bytes may become, and a store of 16 past it.
  const auto room = [&] {
    if (limit - o >= 128) return;
    const std::size_t at = static_cast<std::size_t>(o - out.data());
    out.resize(out.size() * 2 + 256);
    o = out.data() + at;
    limit = out.data() + out.size();
  };
  const auto escape = [&](unsigned char c) {
    std::memcpy(o, kEscapes[c].bytes, 6);
    o += kEscapes[c].length;
  };
  room();
  *o++ = '"';
#if defined(TRIMWELL_MAP_AVX2)
  if (HasAvx2())
    o = EscapeBlocks(p, end, o, [&](char* at) {
      if (limit - at >= 512) return at;
      const std::size_t used = static_cast<std::size_t>(at - out.data());
      out.resize(out.size() * 2 + 512);
      limit = out.data() + out.size();
      return out.data() + used;
    }, check);
#endif
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
  const auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  for (; end - p >= 32; p += 16) {
    room();
    const __m128i v = load(p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, control), v),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    if (const auto wide = static_cast<unsigned>(_mm_movemask_epi8(v)); wide != 0) [[unlikely]]
      check.Read(static_cast<std::size_t>(p - s.data()), wide);
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    const char* q = p;  // the bytes from q on stand at o
    for (; mask != 0; mask &= mask - 1) {
      const char* const at = p + __builtin_ctz(mask);
      o += at - q;
      escape(static_cast<unsigned char>(*at));
      q = at + 1;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), load(q));  // q + 16 is within the text
    }
    o += p + 16 - q;
  }
#endif
  for (; p < end; ++p) {
    room();
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80) check.Read(static_cast<std::size_t>(p - s.data()), 1);
    if (kEscapes[c].length != 0) escape(c);
    else *o++ = static_cast<char>(c);
  }
  room();
  *o++ = '"';
  out.resize(static_cast<std::size_t>(o - out.data()));
  return check.valid;
}

// Whether the first `n` (1 to 16) of the 16 bytes at a and at b are the
// same, read 8 at a time.
[[gnu::always_inline]] inline bool SameBytes(const unsigned char* a, const unsigned char* b, std::size_t n) {
  std::uint64_t x0, y0, x1, y1;
  std::memcpy(&x0, a, 8);
  std::memcpy(&y0, b, 8);
  std::memcpy(&x1, a + 8, 8);
  std::memcpy(&y1, b + 8, 8);
  const auto keep = [](std::size_t bytes) {
    return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;  // none for 0
  };
  return ((x0 ^ y0) & keep(n)) == 0 && ((x1 ^ y1) & keep(n > 8 ? n - 8 : 0)) == 0;
}

// The marks of a vector, all at once.
struct AllMarks {
  const std::vector<MapMark>& marks;
  bool given = false;
  TokenStartMarks::Span Next() {
    if (given) return {nullptr, nullptr};
    given = true;
    return {marks.data(), marks.data() + marks.size()};
  }
};

// The body of EncodeMappings, compiled once for any processor and once for
// those with AVX2, whose bit counts are one instruction. The marks come in
// spans from `supply` (AllMarks, TokenStartMarks), `expected` of them in
// all as far as is known. Each step is a member inlined into Run: every
// field lives in a register there, so that the stores of digits, which may
// alias anything in memory, make nothing be read again.
template <typename Bytes>
class MarksEncoder {
 public:
  [[gnu::always_inline]] MarksEncoder(std::string& text, std::string_view output, std::size_t expected,
                                      const std::vector<MapSource>& sources,
                                      std::vector<std::unique_ptr<SourcePosition<Bytes>>>& positions)
      : text_(text), output_(output), sources_(sources), positions_(positions), out_(output) {
    // Appended to `text`. Each segment is at most a comma and four fields
    // of 13 digits and two more; Room keeps space for one, or a ";".
    const std::size_t used = text.size();
    text.resize(used + expected * 8 + 128);
    o_ = text.data() + used;
    limit_ = text.data() + text.size() - 64;
    stops_ = out_.NextStops();
  }

  // The segments of the marks of every span, and of the lines after the
  // last; then the text cut to what was written.
  template <typename Supply>
  [[gnu::always_inline]] void Run(Supply& supply) {
    // The mark whose stretch the output is in, kept as its span is replaced.
    MapMark activeMark{};
    for (TokenStartMarks::Span span = supply.Next(); span.first != span.last; span = supply.Next()) {
      const MapMark* const last = span.last;
      for (const MapMark* m = span.first; m != last; ++m) {
        m = UsualRun(m, last);
        const std::size_t markAt = m->out;
        if (m + 1 != last && m[1].out == markAt) continue;  // the last of those stands
        if (markAt < reached_) {  // marks come in order; one that does not only takes over
          active_ = m;
          continue;
        }
        LinesTo(markAt, markAt, active_);
        active_ = m;
        reached_ = markAt;
        Segment(markAt, active_);
      }
      if (active_ != nullptr) {
        activeMark = *active_;
        active_ = &activeMark;
      }
    }
    LinesTo(output_.size(), output_.size(), active_);
    text_.resize(static_cast<std::size_t>(o_ - text_.data()));
  }

 private:
  [[gnu::always_inline]] void Room() {
    if (o_ < limit_) [[likely]]
      return;
    Grow();
  }
  [[gnu::noinline]] void Grow() {
    const std::size_t used = static_cast<std::size_t>(o_ - text_.data());
    text_.resize(text_.size() * 2);
    o_ = text_.data() + used;
    limit_ = text_.data() + text_.size() - 64;
  }

  // The source of mark `m` as the current one.
  [[gnu::always_inline]] void Switch(std::uint32_t source) {
    current_ = source;
    if (!positions_[current_]) positions_[current_] = std::make_unique<SourcePosition<Bytes>>(sources_[current_].text);
    at_ = positions_[current_].get();
    owner_ = at_->blocks.get();
    view_ = owner_ != nullptr ? owner_->view() : typename LineBlocks<Bytes>::View{};
  }

  // The segment at output offset i, where `out_` stands, from the mark `m`.
  [[gnu::always_inline]] void Segment(std::size_t i, const MapMark* m) {
    if (m == nullptr || m->source >= sources_.size() || i >= output_.size()) return;
    const std::size_t in = m->in + (i - m->out);
    lastIn_ = in;
    if (m->source != current_) [[unlikely]] Switch(m->source);
    std::size_t sourceLine;
    std::int64_t sourceColumn;
    FindSource(owner_, view_, *at_, in, sourceLine, sourceColumn);
    const std::int64_t line = static_cast<std::int64_t>(sourceLine), source = static_cast<std::int64_t>(current_);
    Room();
    *o_ = ',';
    o_ += comma_;
    comma_ = true;
    o_ = Vlq(o_, out_.column - lastColumn_);
    o_ = Vlq(o_, source - lastSource_);
    o_ = Vlq(o_, line - lastLine_);
    o_ = Vlq(o_, sourceColumn - lastSourceColumn_);
    lastColumn_ = out_.column;
    lastSource_ = source;
    lastLine_ = line;
    lastSourceColumn_ = sourceColumn;
  }

  // The output read on to `to`: each line that starts up to it gets a ";"
  // and, unless a mark stands at its start (`markAt`), a segment of its own
  // from `m`.
  [[gnu::always_inline]] void LinesTo(std::size_t to, std::size_t markAt, const MapMark* m) {
    std::int64_t units;
    if (to < stops_.ascii) [[likely]] {
      out_.column += static_cast<std::int64_t>(to - out_.offset);
      out_.offset = to;
      return;
    }
    if (to < stops_.line && out_.UnitsTo(out_.offset, to, units)) {
      out_.column += units;
      out_.offset = to;
      return;
    }
    while (out_.MoveToBreak(to)) {
      Room();
      *o_++ = ';';
      lastColumn_ = 0;
      comma_ = false;
      if (out_.offset != markAt) Segment(out_.offset, m);
    }
    stops_ = out_.NextStops();
  }

  // A run of usual marks from `m` on: each where the output has gone on
  // along one line of plain bytes, into the source of the last segment,
  // read through its blocks, on a line of ASCII, with the next mark
  // elsewhere. Their segments are written in a loop of their own, with
  // what it needs in registers; returns the first mark that is not so,
  // which goes the general way.
  [[gnu::always_inline]] const MapMark* UsualRun(const MapMark* m, const MapMark* last) {
    if (!comma_ || view_.blocks == nullptr || lastColumn_ != out_.column ||
        lastSource_ != static_cast<std::int64_t>(current_))
      return m;
    const MapMark* const stop = last - 1;  // the last mark goes the general way
    const std::uint32_t source = current_;
    const std::size_t ascii = stops_.ascii, unbroken = stops_.line;
    std::size_t offset = out_.offset;
    std::int64_t column = out_.column, line = lastLine_, sourceColumn = lastSourceColumn_;
    std::size_t in = lastIn_;
    const auto* const outBytes = reinterpret_cast<const unsigned char*>(output_.data());
    const std::size_t outputSize = output_.size();
    const typename LineBlocks<Bytes>::View view = view_;
    char* p = o_;
    const MapMark* const from = m;
    for (; m < stop && p < limit_; ++m) {
      const std::size_t to = m->out;
      if (to < offset || to >= unbroken || m->source != source || m[1].out == to) break;
      std::int64_t units = static_cast<std::int64_t>(to - offset);
      if (to >= ascii && !out_.UnitsTo(offset, to, units)) break;
      std::size_t newLine;
      std::int64_t newColumn;
      // Where the source holds the same bytes as the output since the
      // last segment (up to 16, read at once), none of which ends a line,
      // the source's column has gone on as the output's.
      const std::size_t distance = to - offset;
      if (m->in - in == distance && distance <= 16 && offset + 16 <= outputSize && in + 16 <= view.size &&
          SameBytes(outBytes + offset, view.base + in, distance)) {
        newLine = static_cast<std::size_t>(line);
        newColumn = sourceColumn + units;
      } else if (!LineBlocks<Bytes>::FindPlain(view, m->in, newLine, newColumn)) {
        FindAnywhere(*owner_, m->in, newLine, newColumn);
      }
      in = m->in;
      *p++ = ',';
      p = Vlq(p, units);
      *p++ = 'A';  // the same source
      p = Vlq(p, static_cast<std::int64_t>(newLine) - line);
      p = Vlq(p, newColumn - sourceColumn);
      offset = to;
      column += units;
      line = static_cast<std::int64_t>(newLine);
      sourceColumn = newColumn;
    }
    if (m != from) {
      o_ = p;
      out_.column = lastColumn_ = column;
      out_.offset = reached_ = offset;
      lastLine_ = line;
      lastSourceColumn_ = sourceColumn;
      lastIn_ = in;
      active_ = m - 1;
    }
    return m;
  }

  std::string& text_;
  const std::string_view output_;
  const std::vector<MapSource>& sources_;
  std::vector<std::unique_ptr<SourcePosition<Bytes>>>& positions_;
  char* o_;
  char* limit_;
  Cursor<Bytes> out_;  // where the output is read to
  typename Cursor<Bytes>::Stops stops_;  // how far the output stays on its line
  // The current source: where it is read to, and what its blocks' lookup
  // reads (none where its cursor reads it).
  std::uint32_t current_ = ~std::uint32_t{0};
  SourcePosition<Bytes>* at_ = nullptr;
  LineBlocks<Bytes>* owner_ = nullptr;
  typename LineBlocks<Bytes>::View view_;
  // The last segment's fields, as the next is written from them.
  std::int64_t lastColumn_ = 0, lastSource_ = 0, lastLine_ = 0, lastSourceColumn_ = 0;
  std::size_t lastIn_ = 0;  // the source offset of the last segment
  bool comma_ = false;
  const MapMark* active_ = nullptr;  // the mark whose stretch the output is in
  std::size_t reached_ = 0;          // the output offset of the last mark taken
};

template <typename Bytes, typename Supply>
[[gnu::always_inline]] inline void Encode(std::string& text, std::string_view output, Supply& supply,
                                          std::size_t expected, const std::vector<MapSource>& sources) {
  std::vector<std::unique_ptr<SourcePosition<Bytes>>> positions(sources.size());
  MarksEncoder<Bytes> encoder(text, output, expected, sources, positions);
  encoder.Run(supply);
}

// The usual segment within a stretch: the output and its source gone on
// along one line by the same `d` columns, from 0 to kStepRange - 1: «,dAAd»,
// comma included; its bytes and their count.
constexpr std::int64_t kStepRange = 512;
struct Step {
  char bytes[7];
  std::uint8_t length;
};
static_assert(sizeof(Step) == 8);
constexpr std::array<Step, kStepRange> MakeSteps() {
  std::array<Step, kStepRange> t{};
  for (std::int64_t d = 0; d < kStepRange; ++d) {
    const std::uint32_t digits = kShortVlq[static_cast<std::size_t>(d + kShortRange)];
    const auto count = static_cast<std::uint8_t>(digits >> 24);
    Step& step = t[static_cast<std::size_t>(d)];
    std::uint8_t n = 0;
    step.bytes[n++] = ',';
    for (int twice = 0; twice < 2; ++twice) {
      for (std::uint8_t k = 0; k < count; ++k) step.bytes[n++] = static_cast<char>(digits >> (8 * k) & 0xFF);
      if (twice == 0) step.bytes[n++] = 'A', step.bytes[n++] = 'A';
    }
    step.length = n;
  }
  return t;
}
constexpr std::array<Step, kStepRange> kSteps = MakeSteps();

// The mappings of segments at the output's token starts, appended to
// `text`, of texts that are UTF-8: one pass over the output's blocks
// (TokenStartBlocks) that places each start from the stretch of the mark
// at or before it, as MarksAtTokenStarts does, and writes its segment at
// once. Its output column comes from the block's masks. Its source's line
// and column are looked up (LineBlocks, or the source's cursor) at the
// first start of each stretch and after each line break; at the starts
// after it on the same line, where the stretch is the same bytes as its
// source (compared once, at its second start), they go on as the
// output's, and the segment is one of kSteps. Each step is a member
// inlined into Run, where the state lives in registers: the object is
// never seen from outside, so the stores of digits make nothing be read
// again.
template <typename Bytes>
class StartsEncoder {
 public:
  // Room for a block's worth: 64 segments of a comma and four fields of 13
  // digits and two more, or a ";" each.
  static constexpr std::size_t kBlockRoom = 64 * 64;

  [[gnu::always_inline]] StartsEncoder(std::string& text, std::string_view output, const std::vector<MapMark>& marks,
                                       const std::vector<MapSource>& sources,
                                       std::vector<std::unique_ptr<SourcePosition<Bytes>>>& positions)
      : text_(text),
        sources_(sources),
        positions_(positions),
        mark_(marks.data()),
        end_(marks.data() + marks.size()),
        nextOut_(marks.empty() ? SIZE_MAX : marks.front().out),
        outBytes_(reinterpret_cast<const unsigned char*>(output.data())),
        outputSize_(output.size()),
        outputCheck_{outBytes_, output.size()} {
    const std::size_t used = text.size();
    text.resize(used + output.size() + output.size() / 4 + 2 * kBlockRoom);
    o_ = text.data() + used;
    limit_ = text.data() + text.size() - kBlockRoom;
  }

  // The segments of every block, then the text cut to what was written.
  // Returns whether the output is UTF-8, read as its blocks go by (where it
  // is not, the segments are of no use: see AppendMappings).
  [[gnu::always_inline]] bool Run(std::string_view output) {
    TokenStartBlocks blocks(output);
    for (std::size_t b = 0, count = blocks.count(); b < count; ++b) {
      const TokenStartBlocks::Block k = blocks.Next();
      if (o_ >= limit_) [[unlikely]] Grow();
      if (k.highs != 0) [[unlikely]] outputCheck_.Read(b * 64, k.highs);
      const std::size_t blockAt = b * 64;
      const bool wide = (k.continuations | k.fours) != 0;
      if (k.lineEnds == 0 && !wide && placed_ && blockAt + 64 <= nextOut_) [[likely]] {
        PlainBlock(k, blockAt);
      } else {
        MixedBlock(k, blockAt, wide);
      }
      narrowerAtBlock_ += __builtin_popcountll(k.continuations) - __builtin_popcountll(k.fours);
    }
    text_.resize(static_cast<std::size_t>(o_ - text_.data()));
    return outputCheck_.valid;
  }

 private:
  // Twice the room, where a block's worth may not fit.
  [[gnu::noinline]] void Grow() {
    const std::size_t written = static_cast<std::size_t>(o_ - text_.data());
    text_.resize(text_.size() * 2);
    o_ = text_.data() + written;
    limit_ = text_.data() + text_.size() - kBlockRoom;
  }

  // A block all in one stretch, on one line, of ASCII: the column goes on
  // as the offset.
  [[gnu::always_inline]] void PlainBlock(const TokenStartBlocks::Block& k, std::size_t blockAt) {
    const std::size_t base = lineStart_ + static_cast<std::size_t>(narrowerAtBlock_ - narrowerAtLine_);
    for (std::uint64_t w = k.starts; w != 0; w &= w - 1) {
      const std::size_t s = blockAt + static_cast<std::size_t>(__builtin_ctzll(w));
      Segment(static_cast<std::int64_t>(s - base), s + shift_);
    }
  }

  // The bytes of block `k` before bit `i` less their UTF-16 units.
  [[gnu::always_inline]] std::int64_t NarrowerBefore(const TokenStartBlocks::Block& k, unsigned i) const {
    const std::uint64_t below = (std::uint64_t{1} << i) - 1;
    return narrowerAtBlock_ + __builtin_popcountll(k.continuations & below) - __builtin_popcountll(k.fours & below);
  }

  // Any other block: start by start and line end by line end, each start
  // placed in its stretch.
  [[gnu::always_inline]] void MixedBlock(const TokenStartBlocks::Block& k, std::size_t blockAt, bool wide) {
    for (std::uint64_t w = k.starts | k.lineEnds; w != 0; w &= w - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(w));
      const std::size_t p = blockAt + i;
      const std::uint64_t bit = std::uint64_t{1} << i;
      if ((k.starts & bit) != 0) {
        if (p >= nextOut_) Enter(p);
        if (placed_) {
          const std::int64_t narrower = wide ? NarrowerBefore(k, i) : narrowerAtBlock_;
          Segment(static_cast<std::int64_t>(p - lineStart_) - (narrower - narrowerAtLine_), p + shift_);
        }
      }
      // A start may end its line too: an empty line's line feed.
      if ((k.lineEnds & bit) != 0) {
        *o_++ = ';';
        lastColumn_ = 0;
        comma_ = false;
        lineStart_ = p + 1;
        narrowerAtLine_ = i == 63 ? narrowerAtBlock_ + __builtin_popcountll(k.continuations) -
                                        __builtin_popcountll(k.fours)
                                  : NarrowerBefore(k, i + 1);
      }
    }
  }

  // The stretch of the start at `s`, when it goes past the last mark's.
  [[gnu::always_inline]] void Enter(std::size_t s) {
    const MapMark* taken = mark_;
    for (; mark_ != end_ && mark_->out <= s; ++mark_) taken = mark_;
    nextOut_ = mark_ != end_ ? mark_->out : SIZE_MAX;
    shift_ = taken->in - taken->out;
    placed_ = taken->source < sources_.size();
    inStep_ = false;
    if (!placed_) return;
    if (taken->source != current_ || at_ == nullptr) {
      current_ = taken->source;
      if (!positions_[current_])
        positions_[current_] = std::make_unique<SourcePosition<Bytes>>(sources_[current_].text);
      at_ = positions_[current_].get();
      owner_ = at_->blocks.get();
      view_ = owner_ != nullptr ? owner_->view() : typename LineBlocks<Bytes>::View{};
    }
    firstStart_ = s;
    asked_ = false;
  }

  // Whether the stretch from its first start on is its source's bytes.
  [[gnu::always_inline]] bool Copies() const {
    const std::string_view text = sources_[current_].text;
    const std::size_t s = firstStart_, in = s + shift_;
    const std::size_t length = (nextOut_ < outputSize_ ? nextOut_ : outputSize_) - s;
    if (in > text.size() || length > text.size() - in) return false;
    const auto* const source = reinterpret_cast<const unsigned char*>(text.data()) + in;
    if (length <= 16 && s + 16 <= outputSize_ && in + 16 <= text.size()) [[likely]]
      return SameBytes(outBytes_ + s, source, length);
    return std::memcmp(outBytes_ + s, source, length) == 0;
  }

  // The usual segment, `d` columns on in both (kSteps).
  [[gnu::always_inline]] void WriteStep(std::int64_t d) {
    std::memcpy(o_, &kSteps[static_cast<std::size_t>(d)], sizeof(Step));
    o_ += kSteps[static_cast<std::size_t>(d)].length;
  }

  // The segment at output column `column`, of source offset `in`.
  [[gnu::always_inline]] void Segment(std::int64_t column, std::size_t in) {
    const std::int64_t d = column - lastColumn_;
    const bool stepping = static_cast<std::uint64_t>(d) < static_cast<std::uint64_t>(kStepRange);
    if (inStep_ && comma_ && stepping) {
      if (!asked_) {
        copied_ = Copies();
        asked_ = true;
      }
      if (copied_) [[likely]] {
        WriteStep(d);
        lastColumn_ = column;
        lastSourceColumn_ += d;
        return;
      }
    }
    inStep_ = true;
    std::size_t sourceLine;
    std::int64_t sourceColumn;
    FindSource(owner_, view_, *at_, in, sourceLine, sourceColumn);
    const auto line = static_cast<std::int64_t>(sourceLine), source = static_cast<std::int64_t>(current_);
    if (comma_ && source == lastSource_ && line == lastLine_ && sourceColumn - lastSourceColumn_ == d && stepping)
        [[likely]] {
      WriteStep(d);
    } else {
      *o_ = ',';
      o_ += comma_;
      comma_ = true;
      o_ = Vlq(o_, d);
      o_ = Vlq(o_, source - lastSource_);
      o_ = Vlq(o_, line - lastLine_);
      o_ = Vlq(o_, sourceColumn - lastSourceColumn_);
      lastSource_ = source;
      lastLine_ = line;
    }
    lastColumn_ = column;
    lastSourceColumn_ = sourceColumn;
  }

  std::string& text_;
  const std::vector<MapSource>& sources_;
  std::vector<std::unique_ptr<SourcePosition<Bytes>>>& positions_;
  char* o_;
  char* limit_;
  // The current source: where it is read to, and what its blocks' lookup
  // reads (none where its cursor reads it).
  SourcePosition<Bytes>* at_ = nullptr;
  LineBlocks<Bytes>* owner_ = nullptr;
  typename LineBlocks<Bytes>::View view_;

  // The stretch the next start is in (as TokenStartMarks::Next finds it).
  const MapMark* mark_;
  const MapMark* const end_;
  std::size_t nextOut_;
  bool placed_ = false;        // a mark at or before the start, of one of `sources`
  std::size_t shift_ = 0;      // from output offset to source offset, modulo 2^64
  std::uint32_t current_ = 0;  // its source
  // Whether the last segment is of the stretch, and whether the output
  // from the stretch's first start to its end is the same bytes as its
  // source there (asked at its second start): then on the same line the
  // source's line and column have gone on as the output's since.
  bool inStep_ = false, asked_ = false, copied_ = false;
  std::size_t firstStart_ = 0;  // the stretch's
  const unsigned char* const outBytes_;
  const std::size_t outputSize_;
  Utf8Check outputCheck_;  // how far the output is read as UTF-8

  // The last segment's fields, as the next is written from them.
  std::int64_t lastColumn_ = 0, lastSource_ = 0, lastLine_ = 0, lastSourceColumn_ = 0;
  bool comma_ = false;
  // Where the output's line starts, and the bytes before it less their
  // UTF-16 units (continuation bytes none, first bytes of four two): the
  // output column at p is p - lineStart less that count from lineStart to p.
  std::size_t lineStart_ = 0;
  std::int64_t narrowerAtLine_ = 0, narrowerAtBlock_ = 0;
};

// Returns whether the output is UTF-8.
template <typename Bytes>
[[gnu::always_inline]] inline bool EncodeAtStarts(std::string& text, std::string_view output,
                                                  const std::vector<MapMark>& marks,
                                                  const std::vector<MapSource>& sources) {
  std::vector<std::unique_ptr<SourcePosition<Bytes>>> positions(sources.size());
  StartsEncoder<Bytes> encoder(text, output, marks, sources, positions);
  return encoder.Run(output);
}

// Which marks the segments stand at: those given, or a mark at each token
// start and line start within the stretches of those given
// (TokenStartMarks).
enum class Segments { AtMarks, AtTokenStarts };

// The segments appended to `text`; false where those at the token starts
// found the output no UTF-8 (it is read with them), true otherwise.
template <typename Bytes>
[[gnu::always_inline]] inline bool EncodeSegments(std::string& text, std::string_view output,
                                                  const std::vector<MapMark>& marks, Segments at,
                                                  const std::vector<MapSource>& sources) {
  if (at == Segments::AtTokenStarts) return EncodeAtStarts<Bytes>(text, output, marks, sources);
  AllMarks supply{marks};
  Encode<Bytes>(text, output, supply, marks.size(), sources);
  return true;
}

#if defined(TRIMWELL_MAP_AVX2)
TRIMWELL_AVX2 __attribute__((flatten)) bool EncodeWithAvx2(std::string& text, std::string_view output,
                                                           const std::vector<MapMark>& marks, Segments at,
                                                           const std::vector<MapSource>& sources) {
  return EncodeSegments<Avx2>(text, output, marks, at, sources);
}
#endif

// The mappings appended to `text`, of sources that are UTF-8, and of an
// output that is, as far as EncodeSegments reads it (its result).
bool AppendDecodedMappings(std::string& text, std::string_view output, const std::vector<MapMark>& marks,
                           Segments at, const std::vector<MapSource>& sources) {
#if defined(TRIMWELL_MAP_AVX2)
  if (HasAvx2()) return EncodeWithAvx2(text, output, marks, at, sources);
#endif
  return EncodeSegments<Sse2>(text, output, marks, at, sources);
}

// The mappings appended to `text`, of the output and sources as a decoder
// reads them (`decoded`, one for each source): where any is no UTF-8, of
// their decoded texts, the marks (those at the token starts of the output
// as it is, where asked) moved to the same places in them. The segments at
// token starts read the output as UTF-8 as they go: only where it is not
// is it read again, to be decoded.
void AppendMappings(std::string& text, std::string_view output, const std::vector<MapMark>& given, Segments at,
                    const std::vector<MapSource>& sources, const std::vector<DecodedText>& decoded) {
  const bool sourcesChanged =
      std::any_of(decoded.begin(), decoded.end(), [](const DecodedText& d) { return d.Changed(); });
  if (!sourcesChanged && at == Segments::AtTokenStarts) {
    const std::size_t before = text.size();
    if (AppendDecodedMappings(text, output, given, at, sources)) return;
    text.resize(before);
  }
  const DecodedText out(output);
  if (!out.Changed() && !sourcesChanged) {
    AppendDecodedMappings(text, output, given, at, sources);
    return;
  }
  std::vector<MapSource> views;
  views.reserve(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) views.push_back(MapSource{sources[i].name, decoded[i].Text()});
  const std::vector<MapMark> marks = at == Segments::AtTokenStarts ? MarksAtTokenStarts(output, given) : given;
  std::vector<MapMark> moved;
  moved.reserve(marks.size());
  for (const MapMark& m : marks)
    moved.push_back(MapMark{out.Offset(m.out), m.source < decoded.size() ? decoded[m.source].Offset(m.in) : m.in, m.source});
  AppendDecodedMappings(text, out.Text(), moved, Segments::AtMarks, views);
}

std::vector<DecodedText> DecodedSources(const std::vector<MapSource>& sources) {
  std::vector<DecodedText> decoded;
  decoded.reserve(sources.size());
  for (const MapSource& source : sources) decoded.emplace_back(source.text);
  return decoded;
}

// Appends `s` as a JSON string of the text a decoder reads, with U+FFFD
// where it is no UTF-8; returns it as decoded.
DecodedText JsonText(std::string& out, std::string_view s) {
  const std::size_t before = out.size();
  if (JsonString(out, s)) return DecodedText(s, DecodedText::Utf8{});
  out.resize(before);
  DecodedText decoded(s);
  [[maybe_unused]] const bool valid = JsonString(out, decoded.Text());
  return decoded;
}

}  // namespace

std::string EncodeMappings(std::string_view output, const std::vector<MapMark>& marks,
                           const std::vector<MapSource>& sources) {
  std::string text;
  AppendMappings(text, output, marks, Segments::AtMarks, sources, DecodedSources(sources));
  return text;
}

std::string SourceMapJson(std::string_view output, const std::vector<MapMark>& marks,
                          const std::vector<MapSource>& sources, std::string_view file,
                          const std::vector<std::string>& paths, bool withContent) {
  // The mappings take about a byte for each byte of output; the encoder
  // asks for a quarter more, and room for its last blocks.
  std::size_t size = output.size() + output.size() / 4 + 16384 + file.size() + 256;
  for (const std::string& path : paths) size += path.size() + 8;
  if (withContent)
    for (const MapSource& source : sources) size += source.text.size() + source.text.size() / 8 + 256;
  std::string json;
  json.reserve(size);
  json = "{\"version\":3,\"file\":";
  JsonText(json, file);
  json += ",\"sources\":[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) json += ',';
    JsonText(json, paths[i]);
  }
  json += ']';
  // The sources are read as UTF-8 as they are escaped, or on their own
  // without their content.
  std::vector<DecodedText> decoded;
  if (withContent) {
    decoded.reserve(sources.size());
    json += ",\"sourcesContent\":[";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (i) json += ',';
      decoded.push_back(JsonText(json, sources[i].text));
    }
    json += ']';
  } else {
    decoded = DecodedSources(sources);
  }
  json += ",\"names\":[],\"mappings\":\"";
  AppendMappings(json, output, marks, Segments::AtTokenStarts, sources, decoded);
  json += "\"}\n";
  return json;
}

void UseAvx2InSourceMaps(bool allowed) { avx2Allowed.store(allowed, std::memory_order_relaxed); }

void UseLineBlocksInSourceMaps(bool allowed) { blocksAllowed.store(allowed, std::memory_order_relaxed); }

std::string UrlReference(std::string_view path) {
  std::string url;
  url.reserve(path.size() + 2);
  const std::size_t colon = path.find(':');
  if (colon != std::string_view::npos && colon < path.find('/')) url = "./";
  const auto* const bytes = reinterpret_cast<const unsigned char*>(path.data());
  const std::size_t size = path.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    std::size_t length = 1;  // of the bytes that stand as they are
    bool encode;
    if (c < 0x80) {
      encode = c <= 0x20 || c == 0x7F || std::string_view("\"#%<>?`{}\\").find(static_cast<char>(c)) != std::string_view::npos;
    } else {
      const Utf8Step step = Utf8At(bytes, i, size);
      length = step.length;
      encode = !step.valid || (c == 0xE2 && bytes[i + 1] == 0x80 && (bytes[i + 2] & 0xFE) == 0xA8);
    }
    if (encode) {
      for (std::size_t k = i; k < i + length; ++k) {
        url += '%';
        url += "0123456789ABCDEF"[bytes[k] >> 4];
        url += "0123456789ABCDEF"[bytes[k] & 15];
      }
    } else {
      url.append(path.data() + i, length);
    }
    i += length;
  }
  return url;
}

std::string VlqDigits(std::int64_t value) {
  char digits[16];
  return std::string(digits, Vlq(digits, value));
}

std::string Base64(std::string_view bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (const std::size_t rest = bytes.size() - i) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += rest == 2 ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}
