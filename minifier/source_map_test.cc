#include "minifier/source_map.h"
#include "minifier/token_starts.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Each check runs with the AVX2 paths, where the processor has them, and
// with the paths of any processor; sources read through their blocks and
// from mark to mark.
template <typename Check>
void AllWays(Check check) {
  for (const bool avx2 : {true, false}) {
    for (const bool blocks : {true, false}) {
      SCOPED_TRACE(std::string(avx2 ? "AVX2 where the processor has it" : "any processor") +
                   (blocks ? ", blocks" : ", mark to mark"));
      UseAvx2InSourceMaps(avx2);
      UseLineBlocksInSourceMaps(blocks);
      check();
    }
  }
  UseAvx2InSourceMaps(true);
  UseLineBlocksInSourceMaps(true);
}

// `s` as a JSON string, escaped plainly.
std::string JsonEscaped(std::string_view s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') out += {'\\', static_cast<char>(c)};
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20) out += "\\u00" + std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
    else out += static_cast<char>(c);
  }
  return out + "\"";
}

// The code points of `bytes` as the UTF-8 decoder of the WHATWG Encoding
// standard reads them, step by step as it is written there, each with the
// offset of its first byte: U+FFFD for each error.
std::vector<std::pair<char32_t, std::size_t>> PlainDecode(std::string_view bytes) {
  std::vector<std::pair<char32_t, std::size_t>> out;
  char32_t point = 0;
  unsigned needed = 0, seen = 0, lower = 0x80, upper = 0xBF;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i++;
      if (b <= 0x7F) {
        out.push_back({b, start});
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1, point = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2, point = b & 0xF;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3, point = b & 0x7;
      } else {
        out.push_back({0xFFFD, start});
      }
      continue;
    }
    if (b < lower || b > upper) {  // an error; the byte is read again
      point = needed = seen = 0, lower = 0x80, upper = 0xBF;
      out.push_back({0xFFFD, start});
      continue;
    }
    lower = 0x80, upper = 0xBF;
    point = point << 6 | (b & 0x3F);
    ++i;
    if (++seen == needed) {
      out.push_back({point, start});
      point = needed = seen = 0;
    }
  }
  if (needed != 0) out.push_back({0xFFFD, start});
  return out;
}

// The decoded text in UTF-8 again.
std::string PlainRepair(std::string_view bytes) {
  std::string out;
  for (const auto& [point, at] : PlainDecode(bytes)) {
    const auto put = [&](unsigned v) { out += static_cast<char>(v); };
    if (point < 0x80) {
      put(point);
    } else if (point < 0x800) {
      put(0xC0 | point >> 6), put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      put(0xE0 | point >> 12), put(0x80 | ((point >> 6) & 0x3F)), put(0x80 | (point & 0x3F));
    } else {
      put(0xF0 | point >> 18), put(0x80 | ((point >> 12) & 0x3F)), put(0x80 | ((point >> 6) & 0x3F)), put(0x80 | (point & 0x3F));
    }
  }
  return out;
}

// The line and column of each code point of the decoded text, and the
// offset of its first byte: lines broken as JavaScript breaks them, columns
// in UTF-16 units.
struct DecodedPlace {
  std::size_t offset;
  long line, column;
};
std::vector<DecodedPlace> PlainPlaces(std::string_view bytes) {
  std::vector<DecodedPlace> places;
  long line = 0, column = 0;
  char32_t last = 0;
  for (const auto& [point, at] : PlainDecode(bytes)) {
    if (last == '\r' && point != '\n') ++line, column = 0;  // a CR alone ends its line
    places.push_back({at, line, column});
    if (point == '\n' || point == 0x2028 || point == 0x2029) ++line, column = 0;
    else column += point >= 0x10000 ? 2 : 1;  // a CR too, on its line until what follows tells
    last = point;
  }
  return places;
}

// Mappings of hand-made marks: columns in UTF-16 units, lines broken at CR,
// LF, CR LF, U+2028 and U+2029, a segment at each mark and at each line's
// start, VLQ with signs and continuation digits.
TEST(SourceMap, Mappings) {
  const std::vector<MapSource> sources = {{"a.js", "ab\ncd\r\nef"}, {"b.js", "x\xF0\x9D\x92\xB3y\xE2\x80\xA8z"}};
  const struct {
    std::string output;
    std::vector<MapMark> marks;
    std::string mappings;
  } cases[] = {
      {"abcd", {{0, 0, 0}, {2, 3, 0}}, "AAAA,EACA"},
      {"ab\ncd", {{0, 0, 0}}, "AAAA;AACA"},            // the second line gets a segment of its own
      {"ef\r\nab", {{0, 7, 0}, {4, 0, 0}}, "AAEA;AAFA"},  // back up two lines
      {"\xF0\x9D\x92\xB3yz", {{0, 1, 1}, {5, 9, 1}}, "ACAC,GACD"},  // a 4-byte character is two units
      {"y\xE2\x80\xA8z", {{0, 5, 1}}, "ACAG;AACH"},
      {std::string(40, ' ') + "a", {{0, 0, 0}, {40, 0, 0}}, "AAAA,wCAAA"},
  };
  AllWays([&] {
    for (const auto& c : cases) EXPECT_EQ(EncodeMappings(c.output, c.marks, sources), c.mappings) << c.output;
  });
}

// Marks whose offsets go on in step: the source's line and column where its
// bytes are the output's, and where others stand between (a line break
// where the output has «;»).
TEST(SourceMap, MarksInStep) {
  const std::string spaces(40, ' ');
  const struct {
    std::string source, output;
    std::vector<MapMark> marks;
    std::string mappings;
  } cases[] = {
      {"a\nb\nc" + spaces, "a;b;c" + spaces, {{0, 0, 0}, {2, 2, 0}, {4, 4, 0}, {6, 6, 0}}, "AAAA,EACA,EACA,EAAE"},
      {"abcdefghijklmnopqrstuvwxyz" + spaces, "abcdefghijklmnopqrstuvwxyz" + spaces,
       {{0, 0, 0}, {3, 3, 0}, {19, 19, 0}, {25, 25, 0}, {40, 40, 0}}, "AAAA,GAAG,gBAAgB,MAAM,eAAe"},
  };
  for (const auto& c : cases) {
    AllWays([&] { EXPECT_EQ(EncodeMappings(c.output, c.marks, {{"a.js", c.source}}), c.mappings) << c.output; });
  }
}

// Texts long enough to be read in blocks: line breaks and wide characters
// on either side of a block's edge give the same lines and columns as one
// byte at a time would.
TEST(SourceMap, LongLines) {
  for (std::size_t at : {0, 15, 16, 31, 62, 63, 64, 65, 127}) {
    std::string text(300, 'a');
    text.replace(at, 3, "\xC3\xA9\n");     // «é» and LF: the next line starts at at + 3
    text.replace(at + 70, 2, "\r\n");      // CR LF, one line break
    text.replace(at + 100, 4, "\xF0\x9D\x92\xB3");  // two units
    const std::vector<MapSource> sources = {{"a.js", text}};
    // Marks at the second line's start, past the CR LF, and past the 4-byte character.
    const std::vector<MapMark> marks = {{0, at + 3, 0}, {1, at + 72, 0}, {2, at + 104, 0}};
    const std::string expected = "AACA,CACA,CAA8B";  // lines 1:0, 2:0, then 2:(104 - 72) - 4 + 2 = 30
    AllWays([&] { EXPECT_EQ(EncodeMappings("xyz", marks, sources), expected) << at; });
  }
}

// The same for U+2028, a CR alone and a CR LF whose LF begins a block, with
// a wide character on the last line: line starts and the lines that go
// beyond ASCII are found the same wherever a block's edge falls.
TEST(SourceMap, LineBreaksAtBlockEdges) {
  for (std::size_t at : {0, 15, 16, 29, 30, 31, 41, 60, 61, 62, 63, 64, 126}) {
    std::string text(400, 'a');
    const auto put = [&](std::size_t i, std::string_view bytes) { std::copy(bytes.begin(), bytes.end(), &text[i]); };
    put(at, "\xE2\x80\xA8");   // line 1 starts at at + 3
    put(at + 80, "\r");        // line 2 at at + 81
    put(at + 150, "\r\n");     // line 3 at at + 152 (a CR at 191 when at is 41)
    put(at + 160, "\xC3\xA9");  // «é», one unit
    const std::vector<MapSource> sources = {{"a.js", text}};
    const std::vector<MapMark> marks = {{0, at + 3, 0}, {1, at + 81, 0}, {2, at + 152, 0}, {3, at + 200, 0}};
    AllWays([&] { EXPECT_EQ(EncodeMappings("wxyz", marks, sources), "AACA,CACA,CACA,CAA+C") << at; });  // 3:47
  }
}

// Sources read through their blocks give the lines and columns that the
// cursor gives, at every offset of texts of LF, CR LF and wide characters
// (the text's last block, not whole, included), marks going forward and
// back.
TEST(SourceMap, BlocksAgreeWithCursor) {
  const char* const pieces[] = {"a", "bc ", "\n", "\r\n", "\xC3\xA9", "\xF0\x9D\x92\xB3", "  x"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::string text;
    for (unsigned i = 0, r = seed; text.size() < 100 + seed * 7; ++i) {
      r = r * 1103515245 + 12345;
      text += pieces[(r >> 16) % (seed % 3 == 0 ? 4 : 7)];  // every third text is ASCII alone
    }
    const std::vector<MapSource> sources = {{"a.js", text}};
    std::vector<MapMark> marks;
    for (std::size_t in = 0; in <= text.size(); ++in) marks.push_back({in, in, 0});
    for (std::size_t in = 0; in <= text.size(); in += 5) marks.push_back({text.size() + 1 + in, text.size() - in, 0});
    const std::string output(text.size() * 2 + 2, 'x');
    for (const bool avx2 : {true, false}) {
      UseAvx2InSourceMaps(avx2);
      UseLineBlocksInSourceMaps(false);
      const std::string expected = EncodeMappings(output, marks, sources);
      UseLineBlocksInSourceMaps(true);
      EXPECT_EQ(EncodeMappings(output, marks, sources), expected) << seed << (avx2 ? " AVX2" : "");
    }
    UseAvx2InSourceMaps(true);
  }
}

// The segments of `mappings`: output line and column, source line and
// column, each as a number, not as a difference.
std::vector<std::array<long, 4>> Decode(std::string_view mappings) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::array<long, 4>> segments;
  long outLine = 0, fields[4] = {0, 0, 0, 0};  // output column, source, source line, source column
  std::size_t i = 0;
  while (i < mappings.size()) {
    if (mappings[i] == ';' || mappings[i] == ',') {
      if (mappings[i++] == ';') ++outLine, fields[0] = 0;
      continue;
    }
    for (long& field : fields) {
      long value = 0, shift = 0, digit;
      do {
        digit = static_cast<long>(digits.find(mappings[i++]));
        value += (digit & 31) << shift;
        shift += 5;
      } while (digit & 32);
      field += value & 1 ? -(value >> 1) : value >> 1;
    }
    segments.push_back({outLine, fields[0], fields[2], fields[3]});
  }
  return segments;
}

// An output that is no UTF-8, of sources that are: its segments stand at
// its token starts as a decoder reads it, wherever among its blocks its
// invalid bytes fall. The expected mappings are those of the decoded
// output, with a mark at each token start of the output as it is, moved to
// where that start stands in the decoded text.
TEST(SourceMap, OutputThatIsNoUtf8OfSourcesThatAre) {
  const std::string cases[] = {
      "a\xFF b.c(d)",
      "\xFF" "a.b(c)\n\xC0\xAF x",
      std::string(70, 'x') + " \xC0\xAF y.z",
      std::string(200, 'x') + "\n\xE2\x80 z[0]",
      "a.b\n" + std::string(59, ' ') + "\xED\xA0\x80(q) r",
      "x \xF0\x9D\x92\n y \xC3",
      std::string(127, 'w') + "\xF8\x88\x80\x80\x80" + std::string(130, 'v') + " \xE0\x9F\xBF.u",
  };
  for (const std::string& output : cases) {
    const std::string source(output.size(), 'a');
    const std::vector<MapSource> sources{{"a.js", source}};
    const std::vector<MapMark> marks{{0, 0, 0}};
    // Where each byte of the output stands in the decoded text.
    std::vector<std::size_t> decodedAt(output.size() + 1);
    const auto points = PlainDecode(output);
    std::size_t decoded = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const std::size_t end = k + 1 < points.size() ? points[k + 1].second : output.size();
      for (std::size_t i = points[k].second; i < end; ++i) decodedAt[i] = decoded;
      const char32_t point = points[k].first;
      decoded += point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
    }
    std::vector<MapMark> moved;
    for (const MapMark& m : MarksAtTokenStarts(output, marks)) moved.push_back({decodedAt[m.out], m.in, m.source});
    const std::string expected = EncodeMappings(PlainRepair(output), moved, sources);
    AllWays([&] {
      const std::string json = SourceMapJson(output, marks, sources, "a.min.js", {"a.js"}, false);
      EXPECT_NE(json.find("\"mappings\":\"" + expected + "\"}"), std::string::npos) << JsonEscaped(output) << ": " << json;
    });
  }
}

// Texts that are no UTF-8, read as a decoder reads them: each maximal
// invalid part is one U+FFFD, in "sourcesContent" and in the columns of the
// mappings, of a source and of the output, on each of the encoder's paths.
TEST(SourceMap, TextsThatAreNoUtf8ReadAsDecoded) {
  const char* const pieces[] = {"ab",           "c ",           "\n",           "\r\n",         "\xC3\xA9",
                                "\xF0\x9D\x92\xB3", "\xE2\x80\x9C",   "\xFF",          "\x80\xBF",      "\xC0\xAF",
                                "\xE2\x80",     "\xED\xA0\x80",   "\xF0\x9D\x92",   "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
                                "\xE0\x9F\xBF",   "\xC3",          "\xE2\x80\xA8",   "\r"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::string text;
    for (unsigned r = seed; text.size() < 150 + seed * 9;) {
      r = r * 1103515245 + 12345;
      const unsigned piece = (r >> 16) % 19;
      text += pieces[seed % 2 == 0 && piece >= 17 ? 0 : piece];  // even seeds: no U+2028, no lone CR
    }
    const std::vector<DecodedPlace> places = PlainPlaces(text);
    const std::string ascii(text.size(), 'a');
    // The text as a source: a mark at each of its characters, from an
    // output of one line.
    std::vector<MapMark> marks;
    for (std::size_t k = 0; k < places.size(); ++k) marks.push_back({k, places[k].offset, 0});
    // The text as the output: a mark at each of its characters, into a
    // source of one line.
    std::vector<MapMark> outMarks;
    for (std::size_t k = 0; k < places.size(); ++k) outMarks.push_back({places[k].offset, k, 0});
    AllWays([&] {
      const auto segments = Decode(EncodeMappings(ascii, marks, {{"a.js", text}}));
      ASSERT_EQ(segments.size(), places.size()) << seed;
      for (std::size_t k = 0; k < places.size(); ++k)
        ASSERT_TRUE(segments[k][2] == places[k].line && segments[k][3] == places[k].column)
            << seed << " at " << places[k].offset << ": " << segments[k][2] << ":" << segments[k][3] << ", not "
            << places[k].line << ":" << places[k].column;
      const auto outSegments = Decode(EncodeMappings(text, outMarks, {{"a.js", ascii}}));
      ASSERT_EQ(outSegments.size(), places.size()) << seed;
      for (std::size_t k = 0; k < places.size(); ++k)
        ASSERT_TRUE(outSegments[k][0] == places[k].line && outSegments[k][1] == places[k].column)
            << seed << " at " << places[k].offset << ": " << outSegments[k][0] << ":" << outSegments[k][1]
            << ", not " << places[k].line << ":" << places[k].column;
      const std::string json = SourceMapJson(text, marks, {{"a.js", text}}, "a\xFF.js", {"a.js"}, true);
      EXPECT_NE(json.find("\"sourcesContent\":[" + JsonEscaped(PlainRepair(text)) + "]"), std::string::npos) << seed;
      EXPECT_EQ(json.rfind("{\"version\":3,\"file\":\"a\xEF\xBF\xBD.js\",", 0), 0u);
      // Valid UTF-8 goes as it is, wherever its characters fall among blocks.
      const std::string valid = PlainRepair(text);
      const std::string same = SourceMapJson("", {}, {{"a.js", valid}}, "a", {"a.js"}, true);
      EXPECT_NE(same.find("\"sourcesContent\":[" + JsonEscaped(valid) + "]"), std::string::npos) << seed;
    });
  }
}

// An output that is its source byte for byte, with a mark at every byte:
// each segment stands at the line and column it points to, wherever line
// breaks and wide characters fall among the blocks the output is read in.
TEST(SourceMap, OutputCountedAsItsSource) {
  const char* const pieces[] = {"ab", "c ", "\n", "\r\n", "\xC3\xA9", "\xF0\x9D\x92\xB3", "\xE2\x80\x9C", "\xE2\x80\xA8", "\r"};
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::string text;
    for (unsigned r = seed; text.size() < 150 + seed * 11;) {
      r = r * 1103515245 + 12345;
      const unsigned piece = (r >> 16) % 9;
      text += pieces[seed % 2 == 0 && piece >= 7 ? 0 : piece];  // even seeds: no U+2028, no lone CR
    }
    const std::vector<MapSource> sources = {{"a.js", text}};
    std::vector<MapMark> marks;
    for (std::size_t i = 0; i < text.size(); ++i) marks.push_back({i, i, 0});
    AllWays([&] {
      const auto segments = Decode(EncodeMappings(text, marks, sources));
      ASSERT_FALSE(segments.empty());
      for (const auto& s : segments) ASSERT_TRUE(s[0] == s[2] && s[1] == s[3]) << seed << ": " << s[0] << ":" << s[1] << " " << s[2] << ":" << s[3];
    });
  }
}

// Base-64 VLQ as written plainly: the magnitude shifted left with the sign
// in the low bit, five bits a digit, lowest first, each but the last with
// the continuation bit.
std::string PlainVlq(std::int64_t value) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint64_t v = value < 0 ? (std::uint64_t{0} - static_cast<std::uint64_t>(value)) * 2 + 1
                              : static_cast<std::uint64_t>(value) * 2;
  std::string out;
  do {
    const std::uint64_t digit = v & 31;
    v >>= 5;
    out += digits[digit | (v != 0 ? 32 : 0)];
  } while (v != 0);
  return out;
}

// Every value the table covers and the long form around it, out to
// +-70,000, and the 32-bit limits: the digits a plain encoder writes.
TEST(SourceMap, VlqAsAPlainEncoderWritesIt) {
  for (std::int64_t value = -70000; value <= 70000; ++value) ASSERT_EQ(VlqDigits(value), PlainVlq(value)) << value;
  for (const std::int64_t value :
       {std::int64_t{INT32_MAX}, std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX} - 1, std::int64_t{INT32_MIN} + 1,
        std::int64_t{UINT32_MAX}, -std::int64_t{UINT32_MAX}, std::int64_t{1} << 32, -(std::int64_t{1} << 32),
        std::int64_t{1} << 40, -(std::int64_t{1} << 40)})
    EXPECT_EQ(VlqDigits(value), PlainVlq(value)) << value;
  EXPECT_EQ(VlqDigits(-512), "hgB");
  EXPECT_EQ(VlqDigits(INT32_MAX), "+/////D");
  EXPECT_EQ(VlqDigits(INT32_MIN), "hgggggE");
}

// The same in the mappings, on each of the encoder's paths: a source column
// goes on by each distance from 1 to 70,000 and back.
TEST(SourceMap, EveryColumnDistanceInTheMappings) {
  constexpr std::size_t kFar = 70000;
  const std::string text(kFar + 1, 'a');
  const std::vector<MapSource> sources = {{"a.js", text}};
  std::vector<MapMark> marks = {{0, 0, 0}};
  std::string expected = "AAAA";
  for (std::size_t d = 1; d <= kFar; ++d) {
    marks.push_back({2 * d - 1, d, 0});
    marks.push_back({2 * d, 0, 0});
    expected += ",CAA" + PlainVlq(static_cast<std::int64_t>(d)) + ",CAA" + PlainVlq(-static_cast<std::int64_t>(d));
  }
  const std::string output(2 * kFar + 1, 'x');
  AllWays([&] { EXPECT_TRUE(EncodeMappings(output, marks, sources) == expected); });
}

// Paths as URL references: each kind of byte that cannot stand in one as
// it is, or would end the comment that names the map, percent-encoded; the
// rest, UTF-8 beyond ASCII included, as it is.
TEST(SourceMap, UrlReferences) {
  const struct {
    const char* path;
    const char* url;
  } rows[] = {
      {"a.js", "a.js"},
      {"../src/a-b_c.d~e!$&'()*+,;=@.js", "../src/a-b_c.d~e!$&'()*+,;=@.js"},
      {"a b#c%20?.js.map", "a%20b%23c%2520%3F.js.map"},
      {"o\nconsole.log(\"x\");y.js.map", "o%0Aconsole.log(%22x%22);y.js.map"},
      {"\r\t\x01\x1F\x7F.js", "%0D%09%01%1F%7F.js"},
      {"<>`{}\\|^[].js", "%3C%3E%60%7B%7D%5C|^[].js"},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z.js", "x%E2%80%A8y%E2%80%A9z.js"},  // line breaks
      {"p\xC5\x99" "ehled/\xE2\x80\x9C\xF0\x9D\x92\xB3.js", "p\xC5\x99" "ehled/\xE2\x80\x9C\xF0\x9D\x92\xB3.js"},
      {"a\xFF\xC3.js", "a%FF%C3.js"},            // no UTF-8
      {"\xE2\x80.js\xED\xA0\x80", "%E2%80.js%ED%A0%80"},  // cut short; a surrogate
      {"\xC0\xAF\xF4\x90\x80\x80", "%C0%AF%F4%90%80%80"},  // too long; past U+10FFFF
      {"c:x.js", "./c:x.js"},
      {"data:x/a.js", "./data:x/a.js"},
      {"x/c:a.js", "x/c:a.js"},
  };
  for (const auto& row : rows) EXPECT_EQ(UrlReference(row.path), row.url) << row.path;
  EXPECT_EQ(UrlReference(std::string_view("a\0b", 3)), "a%00b");
}

// A map's segments stand at each token a debugger points at (names,
// keywords, literals, "(", "[", ".", "?.") and each line's start, each
// placed from the mark whose stretch holds it; a mark between tokens (where
// white space went) has none of its own.
TEST(SourceMap, SegmentsAtTokenStarts) {
  const struct {
    std::string source, output;
    std::vector<MapMark> marks;
    std::string mappings;
  } cases[] = {
      {"return  a .second\n  .third", "return a.second.third", {{0, 0, 0}, {7, 8, 0}, {8, 10, 0}, {15, 20, 0}},
       "AAAA,OAAQ,CAAE,CAAC,MACT,CAAC"},
      // a template over two lines: its second line starts a segment
      {"x = `a\nb` + y", "x=`a\nb`+y", {{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {7, 10, 0}, {8, 12, 0}},
       "AAAA,EAAI,CAAC;AACL,CAAC,EAAI"},
  };
  for (const auto& c : cases) {
    AllWays([&] {
      const std::string json = SourceMapJson(c.output, c.marks, {{"a.js", c.source}}, "a.min.js", {"a.js"}, false);
      EXPECT_NE(json.find("\"mappings\":\"" + c.mappings + "\""), std::string::npos) << c.output << ": " << json;
    });
  }
}

// The segments at token starts that the map writes in one pass over the
// output are those that the marks at the token starts give, each placed on
// its own: where the output copies its source, where it does not (bytes
// that differ, a stretch that runs past its source), across line breaks of
// every kind and wide characters in either text, with marks at the same
// byte, out of order, of no source, and starts before the first mark.
TEST(SourceMap, OnePassAgreesWithMarksAtTokenStarts) {
  const std::string longer = "a.b(c)[d]?.e+'f g'+" + std::string(70, 'h') + ".i";
  const struct {
    std::string output;
    std::vector<std::string> sources;  // a.js, b.js
    std::vector<MapMark> marks;
  } cases[] = {
      {"return a.second.third", {"return  a .second\n  .third"}, {{0, 0, 0}, {7, 8, 0}, {8, 10, 0}, {15, 20, 0}}},
      {"x=a.b;y=c.d", {"x=a.q;y=c.d"}, {{0, 0, 0}}},                       // bytes that differ
      {"f(a.b.c)", {"f(a.b"}, {{0, 0, 0}}},                                // past the source's end
      {longer + longer, {longer + "\n" + longer}, {{0, 0, 0}, {longer.size(), longer.size() + 1, 0}}},
      {"a\nb.c\r\nd.e\rf.g\xE2\x80\xA8h.i\n\nj", {"a\nb.c\r\nd.e\rf.g\xE2\x80\xA8h.i\n\nj"}, {{0, 0, 0}}},
      {"a\r\nb", {"a\rxb"}, {{0, 0, 0}}},                                   // CR LF from a lone CR
      {"\xF0\x9D\x92\xB3.a(\xC3\xA9.b)", {"\xF0\x9D\x92\xB3.a(\xC3\xA9.b)"}, {{0, 0, 0}}},
      {"x.y\xC3\xA9.z", {"\xF0\x9D\x92\xB3 x.y\xC3\xA9.z"}, {{0, 5, 0}}},
      {"a.b;c.d", {"a.b;", "c.d"}, {{0, 0, 0}, {4, 0, 1}, {4, 0, 0}, {6, 3, 1}}},  // same byte
      {"a.b;c.d", {"a.b;c.d"}, {{4, 4, 0}, {0, 0, 0}}},                     // out of order
      {"a.b;c.d", {"a.b;c.d"}, {{0, 0, 7}, {4, 4, 0}}},                     // of no source
      {"a.b;c.d", {"  a.b;c.d"}, {{2, 4, 0}}},                              // starts before the first
      // a long step within a stretch, and stretches after it
      {"x=" + std::string(30, 'y') + ".z;w=u.v", {"x = " + std::string(30, 'y') + ".z; w = u.v"},
       {{0, 0, 0}, {2, 4, 0}, {36, 40, 0}}},
  };
  for (const auto& c : cases) {
    for (const ByteReads reads : {ByteReads::Widest, ByteReads::Sse2, ByteReads::OneByOne}) {
    UseTokenStartReads(reads);
    AllWays([&] {
      std::vector<std::string> paths;
      std::vector<MapSource> sources;
      for (const std::string& text : c.sources) {
        paths.push_back(std::string(1, static_cast<char>('a' + paths.size())) + ".js");
        sources.push_back({paths.back(), text});
      }
      const std::string json = SourceMapJson(c.output, c.marks, sources, "a.min.js", paths, false);
      const std::string expected = EncodeMappings(c.output, MarksAtTokenStarts(c.output, c.marks), sources);
      EXPECT_NE(json.find("\"mappings\":\"" + expected + "\""), std::string::npos)
          << c.output << " " << static_cast<int>(reads) << ": " << json;
    });
    }
  }
  UseTokenStartReads(ByteReads::Widest);
}

TEST(SourceMap, JsonAndBase64) {
  const std::vector<MapSource> sources = {{"a.js", "a\t\"b\"\\\x01"}};
  EXPECT_EQ(SourceMapJson("a", {{0, 0, 0}}, sources, "a.min.js", {"../src/a.js"}, true),
            "{\"version\":3,\"file\":\"a.min.js\",\"sources\":[\"../src/a.js\"],"
            "\"sourcesContent\":[\"a\\t\\\"b\\\"\\\\\\u0001\"],\"names\":[],\"mappings\":\"AAAA\"}\n");
  EXPECT_EQ(SourceMapJson("a", {}, sources, "a.min.js", {"a.js"}, false),
            "{\"version\":3,\"file\":\"a.min.js\",\"sources\":[\"a.js\"],\"names\":[],\"mappings\":\"\"}\n");
  // Escapes anywhere in texts of many lengths, block edges included; a
  // byte that is no UTF-8 (0xE9 alone) as U+FFFD.
  const auto escaped = [](std::string_view s) { return JsonEscaped(PlainRepair(s)); };
  for (std::size_t size : {15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100, 127, 128, 129, 191, 192, 255, 1000}) {
    for (std::size_t step : {1, 3, 7, 16, 64, 150}) {
      std::string text(size, 'x');
      for (std::size_t i = 0; i < size; i += step) text[i] = "\"\\\n\t\x01\x1F\xE9"[i % 7];
      AllWays([&] {
        const std::string json = SourceMapJson("", {}, {{"a.js", text}}, "a", {"a.js"}, true);
        EXPECT_NE(json.find(escaped(text)), std::string::npos) << size << " " << step;
      });
    }
  }
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE", "//4="}})
    EXPECT_EQ(Base64(in), out) << in;
}

}  // namespace
