#include "minifier/map_chain.h"

#include <array>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "minifier/minifier.h"
#include "minifier/source_map.h"

namespace {

namespace fs = std::filesystem;

// Where a generated position leads in a map, as a consumer finds it: the
// segment at or before the column on its line (the first of several at one
// column); "-" for none or an unmapped one, else "source:line:column".
std::string Lookup(const InputSourceMap& map, std::int64_t line, std::int64_t column) {
  if (line >= static_cast<std::int64_t>(map.lines.size())) return "-";
  const auto& segments = map.lines[static_cast<std::size_t>(line)];
  const InputSourceMap::Segment* found = nullptr;
  for (const auto& s : segments) {
    if (s.column > column) break;
    if (found == nullptr || found->column != s.column) found = &s;
  }
  if (found == nullptr || found->source < 0) return "-";
  std::string at = map.sources[static_cast<std::size_t>(found->source)].name + ":" + std::to_string(found->line) +
                   ":" + std::to_string(found->sourceColumn);
  if (found->name >= 0) at += " " + map.names[static_cast<std::size_t>(found->name)];
  return at;
}

// Mappings from absolute fields: each line a list of segments.
std::string Mappings(const std::vector<std::vector<std::vector<std::int64_t>>>& lines) {
  std::string out;
  std::array<std::int64_t, 5> last{};
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l) out += ';';
    last[0] = 0;
    for (std::size_t k = 0; k < lines[l].size(); ++k) {
      if (k) out += ',';
      const auto& f = lines[l][k];
      std::string s;
      for (std::size_t i = 0; i < f.size(); ++i) {
        s += VlqDigits(f[i] - last[i]);
        last[i] = f[i];
      }
      out += s;
    }
  }
  return out;
}

// The map of gen.js, made from a.ts and b.ts. Line 0: a.ts from column 0,
// a.ts 0:10 from 4, nothing from 8, b.ts 5:2 from 12. Line 1: b.ts 6:0
// (the name "run") from 2. Line 2: a.ts 3:0 from 5.
std::string InputJson() {
  return std::string(R"({"version":3,"file":"gen.js","sourceRoot":"src","sources":["a.ts","../b.ts"],)") +
         R"("sourcesContent":["let a","let b"],"names":["run"],"mappings":")" +
         Mappings({{{0, 0, 0, 0}, {4, 0, 0, 10}, {8}, {12, 1, 5, 2}}, {{2, 1, 6, 0, 0}}, {{5, 0, 3, 0}}}) + "\"}";
}

// Our map of gen.js minified with the include inc.js. Line 0: gen 0:0 from
// column 0, gen 0:5 from 3, gen 1:2 from 9, inc 0:0 from 20. Line 1: gen
// 0:12 from 0, gen 2:1 from 4, gen 7:0 from 10.
std::string OurJson() {
  return std::string(R"({"version":3,"file":"gen.min.js","sources":["gen.js","inc.js"],)") +
         R"("sourcesContent":["gen","inc"],"names":[],"mappings":")" +
         Mappings({{{0, 0, 0, 0}, {3, 0, 0, 5}, {9, 0, 1, 2}, {20, 1, 0, 0}}, {{0, 0, 0, 12}, {4, 0, 2, 1}, {10, 0, 7, 0}}}) +
         "\"}\n";
}

TEST(MapChain, EachPositionLeadsThroughBothMaps) {
  const InputSourceMap input = ReadInputMap(InputJson(), "gen.js.map", "/p/q");
  const std::string chained = ChainSourceMaps(OurJson(), 0, input, "/p/q", true);
  const InputSourceMap composed = ReadInputMap(chained, "composed", "/p/q");
  struct Row {
    std::int64_t line, column;
    const char* leads;
    const char* why;
  } rows[] = {
      {0, 0, "/p/q/src/a.ts:0:0", "at a segment of both"},
      {0, 2, "/p/q/src/a.ts:0:0", "after our segment, before the input's next"},
      {0, 3, "/p/q/src/a.ts:0:10", "our segment inside one of the input's"},
      {0, 5, "/p/q/src/a.ts:0:10", "our output still follows gen.js"},
      {0, 6, "-", "where the input's unmapped segment begins inside ours"},
      {0, 8, "-", "the input's b.ts segment lies past where ours ends"},
      {0, 9, "/p/q/b.ts:6:0 run", "the input's name comes along"},
      {0, 20, "/p/q/inc.js:0:0", "another of our sources stays"},
      {1, 0, "/p/q/b.ts:5:2", "a line start"},
      {1, 4, "-", "before the input's first segment on its line"},
      {1, 7, "-", "still before it, our output following gen.js"},
      {1, 8, "/p/q/src/a.ts:3:0", "the input's segment inside ours gets one"},
      {1, 10, "-", "a line the input map does not reach"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Lookup(composed, row.line, row.column), row.leads) << row.line << ":" << row.column << ", " << row.why;
  }
  ASSERT_EQ(composed.sources.size(), 3u);
  EXPECT_EQ(composed.sources[0].content, "let a");
  EXPECT_EQ(composed.sources[2].content, "inc");
  const InputSourceMap bare = ReadInputMap(ChainSourceMaps(OurJson(), 0, input, "/p/q", false), "bare", "/p/q");
  EXPECT_FALSE(bare.sources[0].content.has_value());
}

// A tool that copies its source writes a segment for a stretch: a column
// inside it leads as far on in the source as the text up to it is the
// source's, byte for byte, and to the segment's own place where it is not.
TEST(MapChain, ColumnsInsideACopiedStretchLeadAsFarOn) {
  const std::string generated = "  return a + b;\nx = 1;\n\u00e9 + b;";
  const std::string json = R"({"version":3,"sources":["a.ts"],)"
                           R"("sourcesContent":["  return a + b;\nlet x: number = 1;\n\u00e9 + b;"],"mappings":")" +
                           Mappings({{{0, 0, 0, 0}}, {{0, 0, 1, 0}}, {{0, 0, 2, 0}}}) + "\"}";
  const InputSourceMap input = ReadInputMap(json, "m", "/p");
  const std::string ours = R"({"version":3,"file":"x.js","sources":["gen.js"],"names":[],"mappings":")" +
                           Mappings({{{0, 0, 0, 2}, {7, 0, 0, 9}, {9, 0, 1, 0}, {11, 0, 1, 4}, {13, 0, 2, 4}}}) + "\"}";
  struct Row {
    std::int64_t column;
    const char* leads;
    const char* withoutText;  // the segment's own place
  } rows[] = {
      {0, "/p/a.ts:0:2", "/p/a.ts:0:0"},   // "  " is the source's
      {7, "/p/a.ts:0:9", "/p/a.ts:0:0"},   // so is "  return "
      {9, "/p/a.ts:1:0", "/p/a.ts:1:0"},   // at the segment
      {11, "/p/a.ts:1:0", "/p/a.ts:1:0"},  // "x = " is not "let "
      {13, "/p/a.ts:2:4", "/p/a.ts:2:0"},  // "\u00e9 + ", one UTF-16 unit in two bytes
  };
  for (const bool withText : {true, false}) {
    const InputSourceMap composed =
        ReadInputMap(ChainSourceMaps(ours, 0, input, "/p", false, withText ? generated : ""), "composed", "/p");
    for (const Row& row : rows)
      EXPECT_EQ(Lookup(composed, 0, row.column), withText ? row.leads : row.withoutText) << row.column;
  }
}

// The same over long lines of characters of one, two and four bytes, looked
// up out of order and across two lines: a column leads as far on where it
// begins a character and the text up to it is the source's.
TEST(MapChain, ColumnsFarIntoLongLinesOfWideCharacters) {
  // Each group: "é" (one UTF-16 unit), "😀" (two), "x" (one).
  std::string line;
  for (int i = 0; i < 200; ++i) line += "\u00e9\U0001F600x";
  std::string changed = line;  // its source's line 0: the "x" at column 603 is a "y"
  changed[150 * 7 + 6] = 'y';
  const std::string generated = line + "\n" + line;
  const std::string json = R"({"version":3,"sources":["a.ts"],"sourcesContent":[")" + changed + "\\n" + line +
                           R"("],"mappings":")" + Mappings({{{0, 0, 0, 0}}, {{0, 0, 1, 0}}}) + "\"}";
  const InputSourceMap input = ReadInputMap(json, "m", "/p");
  const std::vector<std::pair<std::int64_t, std::int64_t>> asked = {
      {1, 799}, {0, 797}, {1, 5}, {0, 603}, {0, 604}, {1, 2}, {0, 300}, {0, 1}, {1, 798}, {0, 602}, {1, 400}};
  std::vector<std::vector<std::int64_t>> segments;
  for (std::size_t i = 0; i < asked.size(); ++i)
    segments.push_back({static_cast<std::int64_t>(i), 0, asked[i].first, asked[i].second});
  const std::string ours =
      R"({"version":3,"file":"x.js","sources":["gen.js"],"names":[],"mappings":")" + Mappings({segments}) + "\"}";
  const InputSourceMap composed =
      ReadInputMap(ChainSourceMaps(ours, 0, input, "/p", false, generated), "composed", "/p");
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const auto [l, column] = asked[i];
    const bool begins = column % 4 != 2;                // not the second half of "😀"
    const bool same = l == 1 || column <= 150 * 4 + 3;  // line 0 is its source's up to the "y"
    const std::int64_t leads = begins && same ? column : 0;
    EXPECT_EQ(Lookup(composed, 0, static_cast<std::int64_t>(i)), "/p/a.ts:" + std::to_string(l) + ":" + std::to_string(leads))
        << l << ":" << column;
  }
}

// Where the input map has segments past the end of a line of its text, our
// last segment on the line copies none of them: no column of the output
// stands there.
TEST(MapChain, NoSegmentPastTheEndOfALine) {
  const std::string ours = R"({"version":3,"file":"x.js","sources":["gen.js"],"names":[],"mappings":")" +
                           Mappings({{{0, 0, 0, 0}, {4, 0, 0, 5}}, {{0, 0, 1, 0}}}) + "\"}";
  const struct {
    std::string generated;
    std::int64_t past;  // the input's segment on each line
    std::size_t segments;  // of the composed map's first line
  } rows[] = {
      {"var  a;\nb;", 6, 3},       // inside "var  a;": it gets one
      {"var  a;\nb;", 7, 2},       // at the line's end
      {"var  a;\nb;", 50, 2},      // far past it
      {"var  \u00e9;\nb;", 7, 2},  // "é" is one column in two bytes
      {"var  \U0001F600;\nb;", 7, 3},  // "😀" two columns
  };
  for (const auto& row : rows) {
    const std::string json = R"({"version":3,"sources":["a.ts"],"mappings":")" +
                             Mappings({{{0, 0, 0, 0}, {row.past, 0, 0, 9}}, {{0, 0, 1, 0}, {row.past, 0, 1, 9}}}) + "\"}";
    const InputSourceMap input = ReadInputMap(json, "m", "/p");
    const InputSourceMap composed = ReadInputMap(ChainSourceMaps(ours, 0, input, "/p", false, row.generated), "c", "/p");
    ASSERT_EQ(composed.lines.size(), 2u);
    EXPECT_EQ(composed.lines[0].size(), row.segments) << row.generated << " " << row.past;
    EXPECT_EQ(composed.lines[1].size(), 1u) << row.generated << " " << row.past;
  }
}

TEST(MapChain, SourcesAreNamedFromTheOutputsFolder) {
  const std::string json = R"({"version":3,"sourceRoot":"lib/","sources":["a.ts","../b%20c.ts","webpack:///d.ts","/abs/e.ts",null,""],"mappings":"AAAA"})";
  const InputSourceMap input = ReadInputMap(json, "m", "/p/q");
  const char* resolved[] = {"/p/q/lib/a.ts", "/p/q/b c.ts", "webpack:///d.ts", "/abs/e.ts", "", ""};
  ASSERT_EQ(input.sources.size(), std::size(resolved));
  for (std::size_t i = 0; i < input.sources.size(); ++i) EXPECT_EQ(input.sources[i].name, resolved[i]);
  const std::string ours = R"({"version":3,"file":"x.js","sources":["x.js"],"names":[],"mappings":"AAAA"})";
  const std::string chained = ChainSourceMaps(ours, 0, input, "/p/out", false);
  EXPECT_NE(chained.find(R"("sources":["../q/lib/a.ts","../q/b%20c.ts","webpack:///d.ts","../../abs/e.ts",null,""])"),
            std::string::npos)
      << chained;
}

// The sources that the input map asks a debugger to skip keep their
// indices, first in the composed map, under the key the input gave them.
TEST(MapChain, TheIgnoreListComesAlong) {
  const std::string ours = R"({"version":3,"file":"x.js","sources":["gen.js","inc.js"],"names":[],"mappings":"AAAA"})";
  const struct {
    const char* list;      // in the input map
    const char* composed;  // in the composed map; "" for none
  } rows[] = {
      {R"("ignoreList":[1])", R"("ignoreList":[1])"},
      {R"("x_google_ignoreList":[0,1])", R"("x_google_ignoreList":[0,1])"},
      {R"("ignoreList":[])", R"("ignoreList":[])"},
      {R"("ignoreList":[1,2,-1,"0",0.5])", R"("ignoreList":[1])"},
      {R"("ignoreList":null)", ""},
      {R"("x_google_ignoreList":0)", ""},
      {R"("other":1)", ""},
  };
  for (const auto& row : rows) {
    const std::string json = std::string(R"({"version":3,"sources":["a.ts","lib.js"],"mappings":"AAAA",)") + row.list + "}";
    const std::string chained = ChainSourceMaps(ours, 0, ReadInputMap(json, "m", "/p"), "/p", false);
    if (*row.composed) {
      EXPECT_NE(chained.find(row.composed), std::string::npos) << row.list << ": " << chained;
    }
    EXPECT_EQ(chained.find("gnoreList") != std::string::npos, *row.composed != '\0') << row.list << ": " << chained;
  }
}

TEST(MapChain, MalformedMapsAreErrorsThatNameTheMap) {
  struct Row {
    const char* json;
    const char* says;
  } rows[] = {
      {"{\"version\":3,", "parse error"},
      {"[]", "no JSON object"},
      {R"({"version":2,"sources":[],"mappings":""})", "no \"version\": 3"},
      {R"({"version":3,"sources":[]})", "no \"mappings\" string"},
      {R"({"version":3,"sources":["a"],"mappings":"AA!A"})", "bad segment on line 1"},
      {R"({"version":3,"sources":["a"],"mappings":"AA"})", "a segment of 2 fields"},
      {R"({"version":3,"sources":["a"],"mappings":";ACAA"})", "source 1 out of range on line 2"},
      {R"({"version":3,"sources":["a"],"names":[],"mappings":"AAAAA"})", "name 0 out of range"},
      {R"({"version":3,"sources":["a"],"mappings":"AAAD"})", "negative position"},
      {R"({"version":3,"sources":["a"],"mappings":"ggggggggggggI,ggggggggggggI"})", "position beyond 32 bits"},
      {R"({"version":3,"sources":["a"],"mappings":"AA+/////HA,AACA"})", "position beyond 32 bits on line 1"},
      {R"({"version":3,"sources":[1],"mappings":""})", "no string"},
      {R"({"version":3,"sections":[]})", "indexed map"},
  };
  for (const Row& row : rows) {
    try {
      ReadInputMap(row.json, "m.map", "/");
      ADD_FAILURE() << row.json << " was read";
    } catch (const MapChainError& e) {
      EXPECT_TRUE(e.message.starts_with("malformed source map \"m.map\": ")) << e.message;
      EXPECT_NE(e.message.find(row.says), std::string::npos) << row.json << ": " << e.message;
    }
  }
}

// The input map's lines past the text's, which no position of the text
// leads to, are read for their form and not kept: a map of a great many
// empty lines takes no memory for them.
TEST(MapChain, LinesPastTheTextAreCheckedNotKept) {
  struct Row {
    const char* text;
    std::string mappings;
    std::size_t kept;    // lines
    const char* error;   // or the error it is
  } rows[] = {
      {"x\ny\n", ";;;;;;AAAA", 3, ""},
      {"x", "AAAA" + std::string(100000, ';'), 1, ""},
      {"x\r\ny\rz\u2028w", ";;;;;;", 4, ""},
      {"x\ny", "AAAA", 1, ""},
      {"x", ";;;AA", 0, "a segment of 2 fields on line 4"},
      {"x", ";;;;ACAA", 0, "source 1 out of range on line 5"},
  };
  for (const Row& row : rows) {
    const std::string json = R"({"version":3,"sources":["a.ts"],"mappings":")" + row.mappings + "\"}";
    std::string warning;
    try {
      const std::optional<InputSourceMap> read =
          LoadInputMap({InputMapRequest::Kind::Json, json}, row.text, "gen.js", warning);
      EXPECT_EQ(*row.error, '\0') << row.text << ": read";
      ASSERT_TRUE(read);
      EXPECT_EQ(read->lines.size(), row.kept) << row.text;
    } catch (const MapChainError& e) {
      EXPECT_NE(e.message.find(row.error), std::string::npos) << row.text << ": " << e.message;
      EXPECT_NE(*row.error, '\0') << e.message;
    }
  }
}

TEST(MapChain, TheLastCommentLineNamesTheMap) {
  struct Row {
    const char* text;
    std::optional<std::string> url;
  } rows[] = {
      {"x;\n//# sourceMappingURL=a.js.map\n", "a.js.map"},
      {"x;\n//# sourceMappingURL=a.map\n//# sourceMappingURL=b.map", "b.map"},
      {"//# sourceMappingURL=a.map\n  //@ sourceMappingURL=old.map  \r\n", "old.map"},
      {"s = '//# sourceMappingURL=no.map';\n", std::nullopt},
      {"x;\n//# sourceMappingURL=\n", std::nullopt},
      {"x;", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(SourceMappingUrl(row.text), row.url) << row.text;
}

// Given what the minified output keeps of the text, a line that only looks
// like the comment, inside a literal or a block comment, names no map; the
// comment before it still does, in either mode.
TEST(MapChain, OnlyACommentNamesTheMap) {
  struct Row {
    const char* text;
    std::optional<std::string> url;
  } rows[] = {
      {"var s = `\n//# sourceMappingURL=no.map\n`;\n", std::nullopt},
      {"var s = `\n//# sourceMappingURL=no.map\n`;\n//# sourceMappingURL=yes.map\n", "yes.map"},
      {"//# sourceMappingURL=yes.map\nvar s = `\n//# sourceMappingURL=no.map\n`;", "yes.map"},
      {"f(`${a}\n//@ sourceMappingURL=no.map\n${b}`)\n//# sourceMappingURL=yes.map\n", "yes.map"},
      {"s = '\\\n//# sourceMappingURL=no.map';\n", std::nullopt},
      {"x;\n/*\n//# sourceMappingURL=no.map\n*/\n", std::nullopt},
      {"/* a */ x;\n/* b */\n//# sourceMappingURL=yes.map\n/*\n//# sourceMappingURL=no.map\n*/", "yes.map"},
      {"x; // /*\n//# sourceMappingURL=yes.map\n", "yes.map"},
      {"x = a / b /*\n//# sourceMappingURL=no.map */;\n", std::nullopt},
      {"x = /[/*]/;\n//# sourceMappingURL=yes.map\n", "yes.map"},
      {"//# sourceMappingURL=yes.map", "yes.map"},
  };
  for (const bool compact : {false, true}) {
    const Minifier m({.compact = compact, .maps = SourceMaps::File});
    for (const Row& row : rows) {
      const MinifyResult r = m.Minify(row.text, "a.js");
      const std::vector<KeptStretch> kept = KeptStretches(r.marks, r.text.size(), 0);
      EXPECT_EQ(SourceMappingUrl(row.text, &kept), row.url) << row.text << (compact ? " (compact)" : "");
    }
  }
}

TEST(MapChain, TheCommentsMapIsReadFromAFileOrADataUrl) {
  const fs::path folder = fs::temp_directory_path() / "trimwell_map_chain_test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string map = R"({"version":3,"sources":["a.ts"],"mappings":"AAAA"})";
  std::ofstream(folder / "gen.js.map") << map;
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "sub" / "in.map") << map;
  // A map outside the text's folder, which its comment may not name.
  const fs::path outside = fs::temp_directory_path() / "trimwell_map_chain_test.map";
  std::ofstream(outside) << map;
  const std::string text = (folder / "gen.js").generic_string();
  const std::string a = (folder / "a.ts").generic_string();
  using Kind = InputMapRequest::Kind;
  struct Row {
    InputMapRequest request;
    std::string text;
    std::optional<std::string> source;  // of the map read, none when none is
    const char* warning;
  } rows[] = {
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=gen.js.map\n", a, ""},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=data:application/json;base64," + Base64(map), a, ""},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=data:application/json;charset=utf-8;base64," + Base64(map), a, ""},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=missing.map\n", std::nullopt, "cannot read the source map"},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=https://h/x.map\n", std::nullopt, "which is no file"},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=x%00.map\n", std::nullopt, "which is no file"},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=sub/../sub/in.map\n", (folder / "sub" / "a.ts").generic_string(), ""},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=" + (folder / "gen.js.map").generic_string(), a, ""},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=../trimwell_map_chain_test/gen.js.map\n", a, ""},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=../trimwell_map_chain_test.map\n", std::nullopt, "outside its folder"},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=sub/../../trimwell_map_chain_test.map", std::nullopt, "outside its folder"},
      {{Kind::Comment, {}}, "x\n//# sourceMappingURL=" + outside.generic_string(), std::nullopt, "outside its folder"},
      {{Kind::File, outside.generic_string()}, "x\n", (outside.parent_path() / "a.ts").generic_string(), ""},
      {{Kind::Comment, {}}, "x\n", std::nullopt, ""},
      {{Kind::File, (folder / "gen.js.map").generic_string()}, "x\n//# sourceMappingURL=missing.map\n", a, ""},
      {{Kind::Json, map}, "x\n", a, ""},
      {{Kind::None, {}}, "x\n//# sourceMappingURL=gen.js.map\n", std::nullopt, ""},
  };
  for (const Row& row : rows) {
    std::string warning;
    const std::optional<InputSourceMap> read = LoadInputMap(row.request, row.text, text, warning);
    ASSERT_EQ(read.has_value(), row.source.has_value()) << row.text;
    if (read) {
      EXPECT_EQ(read->sources.at(0).name, *row.source) << row.text;
    }
    EXPECT_EQ(warning.empty(), !*row.warning) << row.text << ": " << warning;
    EXPECT_NE(warning.find(row.warning), std::string::npos) << warning;
  }
  try {
    std::string warning;
    LoadInputMap({Kind::File, (folder / "missing.map").generic_string()}, "x", text, warning);
    ADD_FAILURE() << "a missing map file was read";
  } catch (const MapChainError& e) {
    EXPECT_TRUE(e.unreadable);
    EXPECT_TRUE(e.message.starts_with("cannot read \"")) << e.message;
  }
  fs::remove_all(folder);
  fs::remove(outside);
}

}  // namespace
