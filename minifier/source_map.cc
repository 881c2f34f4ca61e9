#include "minifier/source_map.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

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

// The UTF-16 units of the UTF-8 bytes from p to end; the text goes on to
// `last`, so that a short stretch is read in one load when it may be.
[[gnu::always_inline]] inline long UnitsOf(const char* p, const char* end, const char* last) {
  long units = 0;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(-64), above = _mm_set1_epi8(-17), zero = _mm_setzero_si128();
  while (last - p >= 16 && end > p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Continuation bytes (0x80 to 0xBF) make none, lead bytes of four (0xF0 on) two.
    auto continuation = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, below)));
    auto four =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, above), _mm_cmplt_epi8(v, zero))));
    unsigned n = 16;
    if (end - p < 16) {
      n = static_cast<unsigned>(end - p);
      continuation &= (1u << n) - 1;
      four &= (1u << n) - 1;
    }
    units += n - __builtin_popcount(continuation) + __builtin_popcount(four);
    p += n;
  }
#endif
  for (; p < end; ++p) units += Units(static_cast<unsigned char>(*p));
  return units;
}

// Bit masks of 64 bytes from p on: a bit for each byte that equals c, or
// that is 0x80 or more; 16 bytes a load, 32 with AVX2.
#if defined(__SSE2__)
struct Bytes16 {
  static constexpr bool kBlocks = true;
  static std::uint64_t Equal(const unsigned char* p, char c) {
    std::uint64_t bits = 0;
    for (unsigned part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))))
              << (part * 16);
    }
    return bits;
  }
  static std::uint64_t High(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (unsigned part = 0; part < 4; ++part)
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(
                  _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16)))))
              << (part * 16);
    return bits;
  }
};
#else
// No SIMD: the bytes are read one at a time, with no blocks.
struct Bytes16 {
  static constexpr bool kBlocks = false;
  static std::uint64_t Equal(const unsigned char*, char) { return 0; }
  static std::uint64_t High(const unsigned char*) { return 0; }
};
#endif

#if defined(TRIMWELL_MAP_AVX2)
struct Bytes32 {
  static constexpr bool kBlocks = true;
  TRIMWELL_AVX2 static std::uint64_t Equal(const unsigned char* p, char c) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i all = _mm256_set1_epi8(c);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, all))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, all))))
               << 32;
  }
  TRIMWELL_AVX2 static std::uint64_t High(const unsigned char* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  }
};
#endif

// The lines of a text, as JavaScript breaks them (CR, LF, CR LF, U+2028,
// U+2029): where each starts, and whether it may hold a byte beyond ASCII.
// On a line of ASCII alone a column is the distance from the line's start;
// on any other line its UTF-16 units are counted.
class LineTable {
 public:
  explicit LineTable(std::string_view text) {
#if defined(TRIMWELL_MAP_AVX2)
    if (HasAvx2()) {
      ReadWithAvx2(text);
      return;
    }
#endif
    Read<Bytes16>(text);
  }

  // Each line's key: its start, shifted left, with the low bit set when it
  // may hold a byte beyond ASCII; a last key past every offset follows.
  // An offset `to` is on a line whose key is at most Key(to).
  static std::uint64_t Key(std::size_t to) { return static_cast<std::uint64_t>(to) << 1 | 1; }
  const std::vector<std::uint64_t>& Keys() const { return keys_; }

 private:
  std::vector<std::uint64_t> keys_;

#if defined(TRIMWELL_MAP_AVX2)
  // The same, 32 bytes a load, with bit counts of one instruction: all that
  // Read calls is compiled into it for AVX2.
  TRIMWELL_AVX2 __attribute__((flatten)) void ReadWithAvx2(std::string_view text) { Read<Bytes32>(text); }
#endif

  template <typename Bytes>
  void Read(std::string_view text) {
    const auto* const base = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    keys_.resize(n / 32 + 64);
    std::uint64_t* k = keys_.data();
    std::uint64_t* limit = k + keys_.size() - 1;  // room for the end's key
    *k = 0;
    // Room for the lines that `bytes` bytes may start.
    const auto room = [&](std::size_t bytes) {
      if (limit - k > static_cast<std::ptrdiff_t>(bytes) + 4) return;
      const std::size_t used = static_cast<std::size_t>(k - keys_.data());
      keys_.resize(keys_.size() * 2);
      k = keys_.data() + used;
      limit = keys_.data() + keys_.size() - 1;
    };
    // The byte at i is CR, LF or beyond ASCII.
    const auto stop = [&](std::size_t i) __attribute__((always_inline)) {
      const unsigned char c = base[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= n || base[i + 1] != '\n'))) {  // a CR before LF leaves it to the LF
        *++k = static_cast<std::uint64_t>(i + 1) << 1;
      } else if (c >= 0x80) {
        *k |= 1;
        if (c == 0xE2 && i + 2 < n && base[i + 1] == 0x80 && (base[i + 2] == 0xA8 || base[i + 2] == 0xA9))
          *++k = static_cast<std::uint64_t>(i + 3) << 1;
      }
    };
    std::size_t i = 0;
    for (; Bytes::kBlocks && n - i >= 64; i += 64) {
      const unsigned char* const p = base + i;
      std::uint64_t lfs = Bytes::Equal(p, '\n');
      const std::uint64_t others = Bytes::High(p) | Bytes::Equal(p, '\r');  // CR or beyond ASCII
      if ((lfs | others) == 0) continue;
      if (limit - k <= 64) room(64);
      if (others != 0) {
        // Bytes beyond ASCII, CR, and the bytes of U+2028 and U+2029.
        const std::uint64_t high = Bytes::High(p), crs = Bytes::Equal(p, '\r'), e2 = Bytes::Equal(p, '\xE2');
        if ((e2 >> 62) != 0) {  // a character that may go on into the next block: byte by byte
          for (std::uint64_t stops = lfs | others; stops != 0; stops &= stops - 1)
            stop(i + static_cast<std::size_t>(__builtin_ctzll(stops)));
          continue;
        }
        // The last byte of each line break: LF, CR but before LF, the third
        // byte of U+2028 and U+2029.
        std::uint64_t breaks = lfs | (crs & ~(lfs >> 1));
        if (e2 != 0)
          breaks |= (e2 << 2) & (Bytes::Equal(p, '\x80') << 1) & (Bytes::Equal(p, '\xA8') | Bytes::Equal(p, '\xA9'));
        if ((crs >> 63) != 0 && i + 64 < n && base[i + 64] == '\n') breaks &= ~(std::uint64_t{1} << 63);
        // Each line's key is marked when its bytes in the block go beyond ASCII.
        std::uint64_t rest = ~std::uint64_t{0};  // the bits of the line that starts last
        for (; breaks != 0; breaks &= breaks - 1) {
          const auto b = static_cast<unsigned>(__builtin_ctzll(breaks));
          const std::uint64_t through = b == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << b) - 1;
          *k |= (high & rest & through) != 0;
          *++k = static_cast<std::uint64_t>(i + b + 1) << 1;
          rest = ~through;
        }
        *k |= (high & rest) != 0;
        continue;
      }
      // LF alone: the line starts written four at a time, with no branch on
      // how many there are among them.
      const auto count = static_cast<unsigned>(__builtin_popcountll(lfs));
      const std::uint64_t at = static_cast<std::uint64_t>(i + 1) << 1;
      for (std::uint64_t* w = k + 1; lfs != 0; w += 4) {
        for (unsigned j = 0; j < 4; ++j) {
          w[j] = at + (static_cast<std::uint64_t>(__builtin_ctzll(lfs | (std::uint64_t{1} << 63))) << 1);
          lfs &= lfs - 1;
        }
      }
      k += count;
    }
    for (; i < n; ++i) {
      room(1);
      if (base[i] == '\n' || base[i] == '\r' || base[i] >= 0x80) stop(i);
    }
    *++k = ~std::uint64_t{0};  // past every offset
    keys_.resize(static_cast<std::size_t>(k - keys_.data()) + 1);
  }
};

// A line and column in a text, moved on to the offsets asked.
struct Position {
  // The text and its line table, held here so that they stay in registers
  // while digits are stored (a store of a char may alias any memory).
  const std::uint64_t* keys = nullptr;
  std::size_t keyCount = 0;
  const char* base = nullptr;
  std::size_t size = 0;
  std::size_t line = 0;
  std::size_t offset = 0;  // of the text, on `line`
  long column = 0;

  Position() = default;
  Position(const LineTable& lines, std::string_view text)
      : keys(lines.Keys().data()), keyCount(lines.Keys().size()), base(text.data()), size(text.size()) {}

  [[gnu::always_inline]] void MoveTo(std::size_t to) {
    if (to > size) to = size;
    const std::uint64_t key = LineTable::Key(to);
    if (to < offset) [[unlikely]] {  // back: counted again from its line's start
      line = static_cast<std::size_t>(std::upper_bound(keys, keys + keyCount, key) - keys) - 1;
      offset = static_cast<std::size_t>(keys[line] >> 1);
      column = 0;
    } else if (keys[line + 1] <= key) {
      do ++line;
      while (keys[line + 1] <= key);
      offset = static_cast<std::size_t>(keys[line] >> 1);
      column = 0;
    }
    column += (keys[line] & 1) == 0 ? static_cast<long>(to - offset) : UnitsOf(base + offset, base + to, base + size);
    offset = to;
  }
};

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The base-64 VLQ digits of each value below 1024 (sign bit included), in
// the low two bytes whether or not the value needs the second, and their
// count in the high byte.
constexpr std::array<std::uint32_t, 1024> MakeShortVlq() {
  std::array<std::uint32_t, 1024> t{};
  for (unsigned v = 0; v < 1024; ++v) {
    const auto first = static_cast<unsigned char>(kBase64Digits[(v & 31) | (v >= 32 ? 32 : 0)]);
    const auto second = static_cast<unsigned char>(kBase64Digits[v >> 5]);
    t[v] = first | second << 8 | (v >= 32 ? 2u : 1u) << 24;
  }
  return t;
}
constexpr std::array<std::uint32_t, 1024> kShortVlq = MakeShortVlq();

// Writes `value` in base-64 VLQ at o (at most 13 digits, and room for two
// more); returns the end. Values below 512 either way, almost all of them,
// come from a table, with no branch on their length.
[[gnu::always_inline]] inline char* Vlq(char* o, long value) {
  // The magnitude shifted left, the sign in the low bit.
  const auto u = static_cast<std::uint64_t>(value);
  std::uint64_t v = value < 0 ? ((0 - u) << 1) | 1 : u << 1;
  if (v < 1024) [[likely]] {
    const std::uint32_t digits = kShortVlq[v];
    o[0] = static_cast<char>(digits);
    o[1] = static_cast<char>(digits >> 8);
    return o + (digits >> 24);
  }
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
// behind it (it ends within the text). `room` keeps 512 bytes free at o.
template <typename Room>
TRIMWELL_AVX2 char* EscapeBlocks(const char*& from, const char* end, char* o, Room room) {
  const char* p = from;
  for (; end - p >= 128; p += 64) {
    o = room(o);
    Copy64(o, p);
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
// input's.
void JsonString(std::string& out, std::string_view s) {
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
    });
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
    if (kEscapes[c].length != 0) escape(c);
    else *o++ = static_cast<char>(c);
  }
  room();
  *o++ = '"';
  out.resize(static_cast<std::size_t>(o - out.data()));
}

// The body of EncodeMappings, compiled once for any processor and once for
// those with AVX2, whose bit counts are one instruction.
[[gnu::always_inline]] inline std::string Encode(std::string_view output, const std::vector<MapMark>& marks,
                                                 const std::vector<MapSource>& sources) {
  // Each segment is at most a comma and four fields of 13 digits and two
  // more; each output line adds a ";".
  const LineTable outLines(output);
  const std::uint64_t* const outKeys = outLines.Keys().data();
  std::string text;
  text.resize(marks.size() * 8 + outLines.Keys().size() * 9 + 128);
  char* o = text.data();
  char* limit = text.data() + text.size() - 64;
  const auto room = [&]() __attribute__((always_inline)) {
    if (o < limit) [[likely]]
      return;
    const std::size_t used = static_cast<std::size_t>(o - text.data());
    text.resize(text.size() * 2);
    o = text.data() + used;
    limit = text.data() + text.size() - 64;
  };

  // Every field lives in a local, so that the stores of digits, which may
  // alias anything in memory, make nothing be read again.
  std::size_t outLine = 0;          // of the next segment
  Position out(outLines, output);  // where the output is read to
  std::vector<std::unique_ptr<const LineTable>> tables(sources.size());  // of each source, made when first asked
  std::vector<Position> positions(sources.size());
  std::uint32_t current = ~std::uint32_t{0};  // the source whose position `at` holds
  Position at;
  long lastColumn = 0, lastSource = 0, lastLine = 0, lastSourceColumn = 0;
  bool comma = false;

  const std::size_t sourceCount = sources.size(), outputSize = output.size();
  // The segment at output offset i, from the mark `m`.
  const auto segment = [&](std::size_t i, const MapMark* m) __attribute__((always_inline)) {
    if (m == nullptr || m->source >= sourceCount || i >= outputSize) return;
    const std::size_t in = m->in + (i - m->out);
    if (m->source != current) [[unlikely]] {
      if (current < sourceCount) positions[current] = at;
      current = m->source;
      if (!tables[current]) {
        tables[current] = std::make_unique<const LineTable>(sources[current].text);
        positions[current] = Position(*tables[current], sources[current].text);
      }
      at = positions[current];
    }
    at.MoveTo(in);
    out.MoveTo(i);
    const long line = static_cast<long>(at.line), source = static_cast<long>(current);
    room();
    *o = ',';
    o += comma;
    comma = true;
    o = Vlq(o, out.column - lastColumn);
    o = Vlq(o, source - lastSource);
    o = Vlq(o, line - lastLine);
    o = Vlq(o, at.column - lastSourceColumn);
    lastColumn = out.column;
    lastSource = source;
    lastLine = line;
    lastSourceColumn = at.column;
  };
  // The output lines that start up to `to`: each gets a ";" and, unless a
  // mark stands at its start (`markAt`), a segment of its own from `m`.
  const auto linesTo = [&](std::size_t to, std::size_t markAt, const MapMark* m) __attribute__((always_inline)) {
    const std::uint64_t key = LineTable::Key(to);
    while (outKeys[outLine + 1] <= key) {
      const auto start = static_cast<std::size_t>(outKeys[++outLine] >> 1);
      room();
      *o++ = ';';
      lastColumn = 0;
      comma = false;
      if (start != markAt) segment(start, m);
    }
  };

  const MapMark* active = nullptr;
  std::size_t reached = 0;  // the output offset of the last mark taken
  const MapMark* const first = marks.data();
  const MapMark* const last = first + marks.size();
  for (const MapMark* m = first; m != last; ++m) {
    if (m + 1 != last && m[1].out == m->out) continue;  // the last of those stands
    const std::size_t markAt = m->out;
    if (markAt < reached) {  // marks come in order; one that does not only takes over
      active = m;
      continue;
    }
    linesTo(markAt, markAt, active);
    active = m;
    reached = markAt;
    segment(markAt, active);
  }
  linesTo(output.size(), output.size(), active);
  text.resize(static_cast<std::size_t>(o - text.data()));
  return text;
}

#if defined(TRIMWELL_MAP_AVX2)
TRIMWELL_AVX2 std::string EncodeWithAvx2(std::string_view output, const std::vector<MapMark>& marks,
                                         const std::vector<MapSource>& sources) {
  return Encode(output, marks, sources);
}
#endif

}  // namespace

std::string EncodeMappings(std::string_view output, const std::vector<MapMark>& marks,
                           const std::vector<MapSource>& sources) {
#if defined(TRIMWELL_MAP_AVX2)
  if (HasAvx2()) return EncodeWithAvx2(output, marks, sources);
#endif
  return Encode(output, marks, sources);
}

std::string SourceMapJson(std::string_view output, const std::vector<MapMark>& marks,
                          const std::vector<MapSource>& sources, std::string_view file,
                          const std::vector<std::string>& paths, bool withContent) {
  const std::string mappings = EncodeMappings(output, marks, sources);
  std::size_t size = mappings.size() + file.size() + 128;
  for (const std::string& path : paths) size += path.size() + 8;
  if (withContent)
    for (const MapSource& source : sources) size += source.text.size() + source.text.size() / 8 + 256;
  std::string json;
  json.reserve(size);
  json = "{\"version\":3,\"file\":";
  JsonString(json, file);
  json += ",\"sources\":[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) json += ',';
    JsonString(json, paths[i]);
  }
  json += ']';
  if (withContent) {
    json += ",\"sourcesContent\":[";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (i) json += ',';
      JsonString(json, sources[i].text);
    }
    json += ']';
  }
  json += ",\"names\":[],\"mappings\":\"";
  json += mappings;
  json += "\"}\n";
  return json;
}

void UseAvx2InSourceMaps(bool allowed) { avx2Allowed.store(allowed, std::memory_order_relaxed); }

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
