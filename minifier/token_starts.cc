#include "minifier/token_starts.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRIMWELL_STARTS_AVX2 1
#include <immintrin.h>
#endif

namespace {

// The widest reads allowed (ByteReads), where the processor has them.
std::atomic<int> widestReads{static_cast<int>(ByteReads::Widest)};

using Classes = TokenStartMarks::Classes;

inline void ClassifyByte(unsigned char c, std::uint64_t bit, Classes& k) {
  const unsigned char lower = c | 0x20;
  const bool digit = c >= '0' && c <= '9';
  if ((lower >= 'a' && lower <= 'z') || digit || c == '_' || c == '$' || c == '\\' || c >= 0x80) k.word |= bit;
  if (digit) k.digit |= bit;
  if (c >= 0x80) k.high |= bit;
  if (c >= 0x80 && c < 0xC0) k.continuation |= bit;
  if (c >= 0xF0) k.four |= bit;
  if (c == '.') k.dot |= bit;
  if (c == '?') k.question |= bit;
  if (c == '#') k.hash |= bit;
  if (c == '(' || c == '[' || c == '\'' || c == '"' || c == '`' || c == '/') k.opens |= bit;
  if (c == '\n') k.lf |= bit;
  if (c == '\r') k.cr |= bit;
  if (c == 0xE2) k.e2 |= bit;
  if (c == 0x80) k.x80 |= bit;
  if (c == 0xA8 || c == 0xA9) k.a8a9 |= bit;
}

// The classes of the `n` bytes at p (64 at most); the rest read as NUL,
// which is of none.
Classes ClassifyBytes(const unsigned char* p, std::size_t n) {
  Classes k;
  for (std::size_t j = 0; j < n; ++j) ClassifyByte(p[j], std::uint64_t{1} << j, k);
  return k;
}

#if defined(__SSE2__)
// The classes of the 64 bytes at p, 16 a load.
Classes ClassifySse2(const unsigned char* p) {
  Classes k;
  const auto set = [](char c) { return _mm_set1_epi8(c); };
  // Unsigned `v` from lo to lo + span - 1, as signed comparisons tell it.
  const auto within = [&](__m128i v, char lo, int span) {
    const __m128i shifted = _mm_xor_si128(_mm_sub_epi8(v, set(lo)), set(static_cast<char>(0x80)));
    return _mm_cmplt_epi8(shifted, set(static_cast<char>(span - 128)));
  };
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
    const auto bits = [&](__m128i x) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(x))) << (part * 16);
    };
    const __m128i eq = _mm_setzero_si128();
    const auto is = [&](char c) { return _mm_cmpeq_epi8(v, set(c)); };
    const __m128i digit = within(v, '0', 10);
    const __m128i letter = within(_mm_or_si128(v, set(0x20)), 'a', 26);
    const __m128i word = _mm_or_si128(_mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(is('_'), is('$'))),
                                      _mm_or_si128(is('\\'), _mm_cmplt_epi8(v, eq)));
    k.word |= bits(word);
    k.digit |= bits(digit);
    k.high |= bits(v);
    k.continuation |= bits(_mm_cmplt_epi8(v, set(static_cast<char>(0xC0))));
    k.four |= bits(_mm_and_si128(_mm_cmpgt_epi8(v, set(static_cast<char>(0xEF))), _mm_cmplt_epi8(v, eq)));
    k.dot |= bits(is('.'));
    k.question |= bits(is('?'));
    k.hash |= bits(is('#'));
    k.opens |= bits(_mm_or_si128(_mm_or_si128(_mm_or_si128(is('('), is('[')), _mm_or_si128(is('\''), is('"'))),
                                 _mm_or_si128(is('`'), is('/'))));
    k.lf |= bits(is('\n'));
    k.cr |= bits(is('\r'));
    k.e2 |= bits(is(static_cast<char>(0xE2)));
    k.x80 |= bits(is(static_cast<char>(0x80)));
    k.a8a9 |= bits(_mm_cmpeq_epi8(_mm_or_si128(v, set(1)), set(static_cast<char>(0xA9))));
  }
  return k;
}
#endif

#if defined(TRIMWELL_STARTS_AVX2)
// Each of the 32 bytes `c`.
__attribute__((target("avx2"))) inline __m256i Splat32(char c) { return _mm256_set1_epi8(c); }

// The classes of the 64 bytes at p, 32 a load.
__attribute__((target("avx2"))) Classes ClassifyAvx2(const unsigned char* p) {
  Classes k;
  const auto within = [&](__m256i v, char lo, int span) __attribute__((target("avx2"))) {
    const __m256i shifted = _mm256_xor_si256(_mm256_sub_epi8(v, Splat32(lo)), Splat32(static_cast<char>(0x80)));
    return _mm256_cmpgt_epi8(Splat32(static_cast<char>(span - 128)), shifted);
  };
  for (unsigned part = 0; part < 2; ++part) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + part * 32));
    const auto bits = [&](__m256i x) __attribute__((target("avx2"))) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(x))) << (part * 32);
    };
    const auto is = [&](char c) __attribute__((target("avx2"))) { return _mm256_cmpeq_epi8(v, Splat32(c)); };
    const __m256i digit = within(v, '0', 10);
    const __m256i letter = within(_mm256_or_si256(v, Splat32(0x20)), 'a', 26);
    const __m256i high = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
    const __m256i word = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(letter, digit), _mm256_or_si256(is('_'), is('$'))),
                                         _mm256_or_si256(is('\\'), high));
    k.word |= bits(word);
    k.digit |= bits(digit);
    // The bytes beyond ASCII, where there are some.
    if (const std::uint64_t highs = bits(high); highs != 0) {
      k.high |= highs;
      k.continuation |= bits(_mm256_cmpgt_epi8(Splat32(static_cast<char>(0xC0)), v));
      k.four |= bits(_mm256_and_si256(_mm256_cmpgt_epi8(v, Splat32(static_cast<char>(0xEF))), high));
      k.e2 |= bits(is(static_cast<char>(0xE2)));
      k.x80 |= bits(is(static_cast<char>(0x80)));
      k.a8a9 |= bits(_mm256_cmpeq_epi8(_mm256_or_si256(v, Splat32(1)), Splat32(static_cast<char>(0xA9))));
    }
    k.dot |= bits(is('.'));
    k.question |= bits(is('?'));
    k.hash |= bits(is('#'));
    k.opens |= bits(_mm256_or_si256(_mm256_or_si256(_mm256_or_si256(is('('), is('[')), _mm256_or_si256(is('\''), is('"'))),
                                    _mm256_or_si256(is('`'), is('/'))));
    k.lf |= bits(is('\n'));
    k.cr |= bits(is('\r'));
  }
  return k;
}
#endif

// The reads that `wanted` allows and the processor and the build have.
ByteReads Usable(ByteReads wanted) {
#if defined(TRIMWELL_STARTS_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (wanted == ByteReads::Widest && avx2) return ByteReads::Widest;
#endif
#if defined(__SSE2__)
  if (wanted != ByteReads::OneByOne) return ByteReads::Sse2;
#endif
  return ByteReads::OneByOne;
}

// The classes of the 64 bytes at p, of which n are the text's.
[[gnu::always_inline]] inline Classes Classify(const unsigned char* p, std::size_t n, ByteReads reads) {
#if defined(TRIMWELL_STARTS_AVX2)
  if (reads == ByteReads::Widest) return ClassifyAvx2(p);
#endif
#if defined(__SSE2__)
  if (reads == ByteReads::Sse2) return ClassifySse2(p);
#endif
  return ClassifyBytes(p, n);
}

}  // namespace

// The classes of block b of the output.
Classes TokenStartMarks::Read(const unsigned char* base, std::size_t size, std::size_t b, ByteReads reads) {
  const std::size_t at = b * 64;
  const std::size_t n = size - at < 64 ? size - at : 64;
  if (n == 64 || reads == ByteReads::OneByOne) return Classify(base + at, n, reads);
  unsigned char padded[64] = {};
  std::memcpy(padded, base + at, n);
  return Classify(padded, n, reads);
}

namespace {

// Each mask of a block moved by one or two bytes, with the bits of the
// blocks before and after coming in.
inline std::uint64_t Before1(std::uint64_t cur, std::uint64_t prev) { return cur << 1 | prev >> 63; }
inline std::uint64_t Before2(std::uint64_t cur, std::uint64_t prev) { return cur << 2 | prev >> 62; }
inline std::uint64_t After1(std::uint64_t cur, std::uint64_t next) { return cur >> 1 | next << 63; }
inline std::uint64_t After2(std::uint64_t cur, std::uint64_t next) { return cur >> 2 | next << 62; }

// The "." of a number before its digits ("1.5", ".5"; not the last dot
// of "...5"), whose digits go on the token that the dot or the digits
// before it start.
inline std::uint64_t NumberDots(const Classes& prev, const Classes& cur, const Classes& next) {
  return cur.dot & After1(cur.digit, next.digit) & ~Before1(cur.dot, prev.dot);
}

// The last bytes of the line breaks of a block: an LF, a CR but one
// before an LF, and the third byte of U+2028 and U+2029 (E2 80 A8, E2 80
// A9), told from the first, whose two next bytes come from `next` at the
// block's end.
inline std::uint64_t BreakEnds(const Classes& prev, const Classes& cur, const Classes& next) {
  const std::uint64_t separators = Before2(cur.e2 & After1(cur.x80, next.x80) & After2(cur.a8a9, next.a8a9),
                                           prev.e2 & After1(prev.x80, cur.x80) & After2(prev.a8a9, cur.a8a9));
  return cur.lf | (cur.cr & ~After1(cur.lf, next.lf)) | separators;
}

// The starts of a block, from its classes and those of the blocks beside
// it (`beforePrev` the block before `prev`, for the decimal dots of prev).
}  // namespace

std::uint64_t TokenStartMarks::Starts(const Classes& beforePrev, const Classes& prev, const Classes& cur,
                                      const Classes& next) {
  const std::uint64_t numberDots = NumberDots(prev, cur, next);
  const std::uint64_t afterNumberDot = Before1(numberDots, NumberDots(beforePrev, prev, cur));
  const std::uint64_t afterWord = Before1(cur.word, prev.word);
  const std::uint64_t afterHash = Before1(cur.hash, prev.hash);
  const std::uint64_t words = cur.word & ~afterWord & ~cur.continuation & ~afterHash & ~afterNumberDot;
  // The dot after a number's digits ("1.5").
  const std::uint64_t decimal = numberDots & afterWord;
  const std::uint64_t dotBefore = Before1(cur.dot, prev.dot), dotBefore2 = Before2(cur.dot, prev.dot);
  const std::uint64_t dotAfter = After1(cur.dot, next.dot);
  const std::uint64_t digitAfter = After1(cur.digit, next.digit), digitAfter2 = After2(cur.digit, next.digit);
  const std::uint64_t questionBefore = Before1(cur.question, prev.question);
  // A dot, but a number's, the second and third of "...", and that of "?."
  // (not "?.5", where the dot starts a number).
  const std::uint64_t dots =
      cur.dot & ~decimal & ~(dotBefore & (dotAfter | dotBefore2)) & ~(questionBefore & ~digitAfter);
  const std::uint64_t optional = cur.question & dotAfter & ~digitAfter2;
  const std::uint64_t lines = Before1(BreakEnds(prev, cur, next), BreakEnds(beforePrev, prev, cur));
  return words | cur.opens | cur.hash | dots | optional | lines;
}

void UseTokenStartReads(ByteReads widest) { widestReads.store(static_cast<int>(widest), std::memory_order_relaxed); }

std::vector<std::uint64_t> TokenStartBits(std::string_view output) {
  const auto* const base = reinterpret_cast<const unsigned char*>(output.data());
  const std::size_t size = output.size(), blocks = (size + 63) / 64;
  const ByteReads simd = Usable(static_cast<ByteReads>(widestReads.load(std::memory_order_relaxed)));
  std::vector<std::uint64_t> bits(blocks);
  if (blocks == 0) return bits;
  Classes beforePrev, prev, cur = TokenStartMarks::Read(base, size, 0, simd);
  for (std::size_t b = 0; b < blocks; ++b) {
    const Classes next = b + 1 < blocks ? TokenStartMarks::Read(base, size, b + 1, simd) : Classes{};
    bits[b] = TokenStartMarks::Starts(beforePrev, prev, cur, next);
    beforePrev = prev;
    prev = cur;
    cur = next;
  }
  return bits;
}

TokenStartMarks::TokenStartMarks(std::string_view output, const std::vector<MapMark>& marks)
    : base_(reinterpret_cast<const unsigned char*>(output.data())),
      size_(output.size()),
      blocks_((output.size() + 63) / 64),
      simd_(Usable(static_cast<ByteReads>(widestReads.load(std::memory_order_relaxed)))),
      mark_(marks.data()),
      end_(marks.data() + marks.size()),
      nextOut_(marks.empty() ? SIZE_MAX : marks.front().out) {
  if (blocks_ != 0) cur_ = Read(base_, size_, 0, simd_);
}

TokenStartMarks::Span TokenStartMarks::Next() {
  MapMark* o = buffer_;
  // Whole blocks go in while a block's 64 starts have room.
  for (; block_ < blocks_ && buffer_ + kBuffer - o >= 64; ++block_) {
    const Classes next = block_ + 1 < blocks_ ? Read(base_, size_, block_ + 1, simd_) : Classes{};
    std::uint64_t word = Starts(beforePrev_, prev_, cur_, next);
    beforePrev_ = prev_;
    prev_ = cur_;
    cur_ = next;
    const std::size_t at = block_ * 64;
    for (; word != 0; word &= word - 1) {
      const std::size_t start = at + static_cast<std::size_t>(__builtin_ctzll(word));
      if (start >= nextOut_) [[unlikely]] {
        const MapMark* active = mark_;
        for (; mark_ != end_ && mark_->out <= start; ++mark_) active = mark_;
        nextOut_ = mark_ != end_ ? mark_->out : SIZE_MAX;
        shift_ = active->in - active->out;  // modulo 2^64, as it is added back
        source_ = active->source;
        active_ = true;
      }
      if (!active_) continue;
      *o++ = MapMark{start, start + shift_, source_};
    }
  }
  return {buffer_, o};
}

std::vector<MapMark> MarksAtTokenStarts(std::string_view output, const std::vector<MapMark>& marks) {
  std::vector<MapMark> starts;
  TokenStartMarks supply(output, marks);
  for (;;) {
    const TokenStartMarks::Span span = supply.Next();
    if (span.first == span.last) break;
    starts.insert(starts.end(), span.first, span.last);
  }
  return starts;
}

TokenStartBlocks::TokenStartBlocks(std::string_view output)
    : base_(reinterpret_cast<const unsigned char*>(output.data())),
      size_(output.size()),
      blocks_((output.size() + 63) / 64),
      simd_(Usable(static_cast<ByteReads>(widestReads.load(std::memory_order_relaxed)))) {
  if (blocks_ != 0) cur_ = TokenStartMarks::Read(base_, size_, 0, simd_);
}

TokenStartBlocks::Block TokenStartBlocks::Next() {
  const Classes next = block_ + 1 < blocks_ ? TokenStartMarks::Read(base_, size_, block_ + 1, simd_) : Classes{};
  Block b{TokenStartMarks::Starts(beforePrev_, prev_, cur_, next), BreakEnds(prev_, cur_, next), cur_.continuation,
          cur_.four, cur_.high};
  // No start past the output's end (the line after a break that ends it).
  if (const std::size_t rest = size_ - block_ * 64; rest < 64) b.starts &= (std::uint64_t{1} << rest) - 1;
  beforePrev_ = prev_;
  prev_ = cur_;
  cur_ = next;
  ++block_;
  return b;
}
