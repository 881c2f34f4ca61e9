#include "minifier/source_map.h"

#include <gtest/gtest.h>

namespace {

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
  for (const auto& c : cases) EXPECT_EQ(EncodeMappings(c.output, c.marks, sources), c.mappings) << c.output;
}

TEST(SourceMap, JsonAndBase64) {
  const std::vector<MapSource> sources = {{"a.js", "a\t\"b\"\\\x01"}};
  EXPECT_EQ(SourceMapJson("a", {{0, 0, 0}}, sources, "a.min.js", {"../src/a.js"}, true),
            "{\"version\":3,\"file\":\"a.min.js\",\"sources\":[\"../src/a.js\"],"
            "\"sourcesContent\":[\"a\\t\\\"b\\\"\\\\\\u0001\"],\"names\":[],\"mappings\":\"AAAA\"}\n");
  EXPECT_EQ(SourceMapJson("a", {}, sources, "a.min.js", {"a.js"}, false),
            "{\"version\":3,\"file\":\"a.min.js\",\"sources\":[\"a.js\"],\"names\":[],\"mappings\":\"\"}\n");
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE", "//4="}})
    EXPECT_EQ(Base64(in), out) << in;
}

}  // namespace
