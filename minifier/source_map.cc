#include "minifier/source_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The length of the line break at text[i] (CR LF is one), 0 for none.
std::size_t BreakAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == '\n') return 1;
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
    return 3;
  return 0;
}

// UTF-16 units of the UTF-8 byte c: a lead byte of four bytes makes two,
// continuation bytes none.
unsigned Units(unsigned char c) {
  if ((c & 0xC0) == 0x80) return 0;
  return c >= 0xF0 ? 2 : 1;
}

// The first byte from p on that is CR, LF or not ASCII, or end: the bytes
// before it are one column each.
const char* PlainRun(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))))));
    if (stops != 0) return p + __builtin_ctz(stops);
  }
#endif
  while (p < end && *p != '\n' && *p != '\r' && static_cast<unsigned char>(*p) < 0x80) ++p;
  return p;
}

// Line and column of offsets in one text, read on from the last asked. The
// next byte that is not plain ASCII (CR, LF or beyond) is kept: up to it, a
// column is an offset's distance from the line's start.
struct Cursor {
  std::size_t offset = 0;
  std::size_t special = 0;  // the first CR, LF or non-ASCII byte at or after `offset`
  long line = 0, column = 0;
  // Moves to `to`, calling atLine with the offset of each line start passed.
  template <typename AtLine>
  void MoveTo(std::string_view text, std::size_t to, AtLine atLine) {
    if (to < offset) *this = Cursor{};
    if (to > text.size()) to = text.size();
    const char* const base = text.data();
    for (;;) {
      if (special < offset) special = static_cast<std::size_t>(PlainRun(base + offset, base + text.size()) - base);
      if (to <= special) {
        column += static_cast<long>(to - offset);
        offset = to;
        return;
      }
      column += static_cast<long>(special - offset);
      offset = special;
      if (const std::size_t n = BreakAt(text, offset)) {
        offset += n;
        ++line;
        column = 0;
        atLine(offset);
      } else {
        column += Units(static_cast<unsigned char>(text[offset]));
        ++offset;
      }
    }
  }
  void MoveTo(std::string_view text, std::size_t to) {
    MoveTo(text, to, [](std::size_t) {});
  }
};

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes `value` in base-64 VLQ at o (at most 13 digits); returns the end.
inline char* Vlq(char* o, long value) {
  unsigned long v = value < 0 ? (static_cast<unsigned long>(-value) << 1) | 1 : static_cast<unsigned long>(value) << 1;
  do {
    unsigned digit = v & 31;
    v >>= 5;
    if (v != 0) digit |= 32;
    *o++ = kBase64Digits[digit];
  } while (v != 0);
  return o;
}

// The first byte at or after i that JSON must escape (a quote, a backslash,
// a control byte), or the end.
std::size_t EscapeAt(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
  for (; s.size() - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, special)));
    if (stops != 0) return i + static_cast<std::size_t>(__builtin_ctz(stops));
  }
#endif
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == '"' || c == '\\') break;
  }
  return i;
}

// Appends `s` as a JSON string: runs that need no escape are copied whole,
// into room made ahead.
void JsonString(std::string& out, std::string_view s) {
  std::size_t used = out.size();
  out.resize(used + s.size() + s.size() / 8 + 16);
  const auto room = [&](std::size_t n) {
    if (out.size() - used < n) out.resize(std::max(out.size() * 2, used + n));
  };
  out[used++] = '"';
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t stop = EscapeAt(s, i);
    room(stop - i + 8);
    std::memcpy(out.data() + used, s.data() + i, stop - i);
    used += stop - i;
    if (stop == s.size()) break;
    const auto c = static_cast<unsigned char>(s[stop]);
    char* o = out.data() + used;
    switch (c) {
      case '"': o[0] = '\\', o[1] = '"', used += 2; break;
      case '\\': o[0] = '\\', o[1] = '\\', used += 2; break;
      case '\n': o[0] = '\\', o[1] = 'n', used += 2; break;
      case '\r': o[0] = '\\', o[1] = 'r', used += 2; break;
      case '\t': o[0] = '\\', o[1] = 't', used += 2; break;
      default: used += static_cast<std::size_t>(std::snprintf(o, 8, "\\u%04x", c));
    }
    i = stop + 1;
  }
  room(1);
  out[used++] = '"';
  out.resize(used);
}

}  // namespace

std::string EncodeMappings(std::string_view output, const std::vector<MapMark>& marks,
                           const std::vector<MapSource>& sources) {
  // Room for a segment at each mark and line start (four fields of at most
  // 13 digits and a comma) and a ";" for each line: written through a pointer.
  std::string mappings;
  const std::size_t segments = marks.size() + 1;
  const auto grow = [&](char*& o, std::size_t need) {
    const std::size_t used = static_cast<std::size_t>(o - mappings.data());
    if (mappings.size() - used < need) {
      mappings.resize(std::max(mappings.size() * 2, used + need));
      o = mappings.data() + used;
    }
  };
  mappings.resize(segments * 12 + 64);
  char* o = mappings.data();
  std::vector<Cursor> cursors(sources.size());
  Cursor out;  // where the output is read to
  long lastColumn = 0, lastLine = 0, lastSourceColumn = 0, lastSource = 0;
  bool lineHasSegment = false;
  const MapMark* active = nullptr;
  // A segment at output offset i, which the cursor has reached.
  const auto segment = [&](std::size_t i) {
    if (active == nullptr || active->source >= sources.size() || i >= output.size()) return;
    const MapSource& source = sources[active->source];
    Cursor& at = cursors[active->source];
    at.MoveTo(source.text, active->in + (i - active->out));
    grow(o, 64);
    if (lineHasSegment) *o++ = ',';
    o = Vlq(o, out.column - lastColumn);
    o = Vlq(o, static_cast<long>(active->source) - lastSource);
    o = Vlq(o, at.line - lastLine);
    o = Vlq(o, at.column - lastSourceColumn);
    lastColumn = out.column;
    lastSource = static_cast<long>(active->source);
    lastLine = at.line;
    lastSourceColumn = at.column;
    lineHasSegment = true;
  };
  // Each output line gets a ";" and, unless a mark stands at its start, a
  // segment of its own.
  std::size_t markAt = 0;
  const auto newLine = [&](std::size_t start) {
    grow(o, 1);
    *o++ = ';';
    lastColumn = 0;
    lineHasSegment = false;
    if (start != markAt) segment(start);
  };
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (k + 1 < marks.size() && marks[k + 1].out == marks[k].out) continue;  // the last of those stands
    markAt = marks[k].out;
    if (markAt < out.offset) {  // marks come in order; one that does not only takes over
      active = &marks[k];
      continue;
    }
    out.MoveTo(output, markAt, newLine);
    active = &marks[k];
    segment(markAt);
  }
  markAt = output.size();
  out.MoveTo(output, output.size(), newLine);
  mappings.resize(static_cast<std::size_t>(o - mappings.data()));
  return mappings;
}

std::string SourceMapJson(std::string_view output, const std::vector<MapMark>& marks,
                          const std::vector<MapSource>& sources, std::string_view file,
                          const std::vector<std::string>& paths, bool withContent) {
  std::string json = "{\"version\":3,\"file\":";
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
  json += EncodeMappings(output, marks, sources);
  json += "\"}\n";
  return json;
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
