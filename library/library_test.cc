// The library's two interfaces: options reach the engine, every failure
// comes back as a diagnostic, nothing is printed or thrown.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "minifier/test_util.h"
#include "trimwell/trimwell.h"

namespace {

using trimwell::Diagnostic;

std::vector<std::string> Formatted(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> lines;
  for (const Diagnostic& d : diagnostics) lines.push_back(d.Format());
  return lines;
}

// Runs `work` and fails the test when it printed anything.
template <typename Work>
auto Silently(Work work) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto result = work();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  return result;
}

TEST(Library, OptionsReachTheEngine) {
  const std::string text = "/*! keep */\nvar a = 1 ; // note\nif (a) { a++ ; }\n";
  struct Row {
    trimwell::Options options;
    std::string code;
  } rows[] = {
      {{}, "var a=1; if(a){a++;}"},
      {{.compact = true}, "var a=1;if(a){a++}"},
      {{.legalComments = trimwell::LegalComments::Inline}, "/*! keep */var a=1; if(a){a++;}"},
      {{.legalComments = trimwell::LegalComments::Eof}, "var a=1; if(a){a++;}\n/*! keep */\n"},
  };
  for (const Row& row : rows) {
    const trimwell::Result r = Silently([&] { return trimwell::Minify(text, row.options); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.code, row.code);
    EXPECT_TRUE(r.diagnostics.empty());
  }
}

// The module option: a module's `await` at the top is a keyword, and its
// «<!--» begins no comment; a file named .mjs is a module without it.
TEST(Library, ModuleOption) {
  const struct {
    std::string text, script, module;
  } rows[] = {
      {"await / 1 /g", "await/1/g", "await/ 1 /g"},
      {"x = a <!--b ||\n/ 1 /g", "x=a<!--b ||\n/1/g", "x=a<!--b||/ 1 /g"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(trimwell::Minify(row.text, {}).code, row.script) << row.text;
    EXPECT_EQ(trimwell::Minify(row.text, {.module = true}).code, row.module) << row.text;
    trimwell_options o;
    trimwell_options_init(&o);
    EXPECT_EQ(o.module, 0);
    o.module = 1;
    trimwell_result* r = trimwell_minify(row.text.data(), row.text.size(), &o);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->code, r->code_size), row.module) << row.text;
    trimwell_result_free(r);
  }
}

TEST(Library, SourceMapsSeparateOrInline) {
  trimwell::Options o;
  o.fileName = "in.js";
  o.sourceMap = trimwell::SourceMap::Separate;
  const trimwell::Result separate = trimwell::Minify("var  a = 1;\n", o);
  EXPECT_EQ(separate.code, "var a=1;");
  EXPECT_NE(separate.map.find("\"version\":3"), std::string::npos) << separate.map;
  EXPECT_NE(separate.map.find("\"sources\":[\"in.js\"]"), std::string::npos) << separate.map;
  EXPECT_NE(separate.map.find("\"mappings\":\"AAAA"), std::string::npos) << separate.map;

  o.sourceMap = trimwell::SourceMap::Inline;
  const trimwell::Result inlined = trimwell::Minify("var  a = 1;\n", o);
  EXPECT_EQ(inlined.code.rfind("var a=1;\n//# sourceMappingURL=data:application/json;charset=utf-8;base64,", 0), 0u)
      << inlined.code;
  EXPECT_TRUE(inlined.map.empty());
}

class LibraryFiles : public TempFolderTest {};

TEST_F(LibraryFiles, MistakesAndBadOptionsAreDiagnostics) {
  Put("a.js", "$_INCLUDE_FILE_$ b\n");
  Put("b.js", "$_INCLUDE_FILE_$ a\n");
  std::filesystem::create_directory("lib");
  Put("lib/part.js", "var p = 2;\n");
  struct Row {
    std::string text;
    trimwell::Options options;
    std::vector<std::string> diagnostics;
    std::string code;  // as far as the run got, when it fails
  } rows[] = {
      {"x = 'open\n", {.fileName = "t.js"}, {"t.js:1:5: error: unterminated string literal"}, "x='open\n"},
      {"a;\n$_INCLUDE_FILE_$ gone\n", {}, {"<text>:2:18: error: cannot read include \"gone.js\": No such file or directory"}, "a;\r"},
      {"$_INCLUDE_FILE_$ a\n", {}, {"error: include cycle: <text> -> a.js -> b.js -> a.js"}, ""},
      {"$_INCLUDE_FILE_$ part\n", {.includes = false}, {"<text>:1:18: error: includes are off: \"part.js\" not read"}, "\r"},
      {"$_INCLUDE_FILE_$ part\n", {.includeFolder = "lib"}, {}, "var p=2;\r"},
      {"a", {.legalComments = static_cast<trimwell::LegalComments>(7), .maxOutput = 0},
       {"error: bad option: legal comments 7 (none 0, inline 1, eof 2)", "error: bad option: the most output must be more than 0"}, ""},
      {"a", {.sourceMap = static_cast<trimwell::SourceMap>(-1)},
       {"error: bad option: source map -1 (none 0, separate 1, inline 2)"}, ""},
  };
  for (const Row& row : rows) {
    const trimwell::Result r = Silently([&] { return trimwell::Minify(row.text, row.options); });
    EXPECT_EQ(Formatted(r.diagnostics), row.diagnostics) << row.text;
    EXPECT_EQ(r.ok, row.diagnostics.empty()) << row.text;
    EXPECT_EQ(r.code, row.code) << row.text;
  }
}

TEST_F(LibraryFiles, FilesAreWrittenWholeOrNotAtAll) {
  Put("app.js", "$_INCLUDE_FILE_$ part\nvar  a = 1;\n");
  Put("part.js", "var p = 2;\n");
  const trimwell::FileResult beside = Silently([] { return trimwell::MinifyFile("app.js"); });
  EXPECT_TRUE(beside.written);
  EXPECT_EQ(beside.target, "app.min.js");
  EXPECT_EQ(Get("app.min.js"), "var p=2;\rvar a=1;");
  EXPECT_EQ(beside.included, std::vector<std::string>{"part.js"});

  const trimwell::FileResult mapped = trimwell::MinifyFile(
      "app.js", "out/app.js", {.sourceMap = trimwell::SourceMap::Separate, .makeFolders = true});
  EXPECT_TRUE(mapped.written);
  EXPECT_EQ(Get("out/app.js"), "var p=2;\rvar a=1;\n//# sourceMappingURL=app.js.map\n");
  EXPECT_NE(Get("out/app.js.map").find("\"sources\":[\"../app.js\",\"../part.js\"]"), std::string::npos);

  Put("bad.js", "x = `open");
  Put("bad.min.js", "old");
  const trimwell::FileResult bad = trimwell::MinifyFile("bad.js");
  EXPECT_FALSE(bad.written);
  EXPECT_EQ(Formatted(bad.diagnostics), std::vector<std::string>{"bad.js:1:5: error: unterminated template literal"});
  EXPECT_EQ(Get("bad.min.js"), "old");
  // Folders are made only for what is written.
  EXPECT_FALSE(trimwell::MinifyFile("bad.js", "fresh/bad.js", {.makeFolders = true}).written);
  EXPECT_FALSE(std::filesystem::exists("fresh"));

  const trimwell::FileResult missing = trimwell::MinifyFile("none.js");
  EXPECT_FALSE(missing.written);
  EXPECT_EQ(Formatted(missing.diagnostics),
            std::vector<std::string>{"error: cannot read \"none.js\": No such file or directory"});

  const trimwell::FileResult text = trimwell::MinifyToFile("let  b = 3", "typed.min.js", {.fileName = "<typed>"});
  EXPECT_TRUE(text.written);
  EXPECT_EQ(Get("typed.min.js"), "let b=3");

  // A file named .mjs is a module.
  Put("m.mjs", "await / 1 /g");
  Put("s.js", "await / 1 /g");
  EXPECT_TRUE(trimwell::MinifyFile("m.mjs").written);
  EXPECT_TRUE(trimwell::MinifyFile("s.js").written);
  EXPECT_EQ(Get("m.min.mjs"), "await/ 1 /g");
  EXPECT_EQ(Get("s.min.js"), "await/1/g");
}

// The library writes only what the command line would: no target that is
// the source or whose map is, none unnamed, none that is read-only, on
// every path that writes. Each is a diagnostic, and the files stay as they were.
TEST_F(LibraryFiles, TargetsThatMustNotBeWrittenAreRefused) {
  Put("keep.js", "var  k = 1;");
  Put("m.js.map", "var  m = 1;");
  Put("ro.js", "old");
  std::filesystem::permissions("ro.js", std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  const trimwell::Options separate{.sourceMap = trimwell::SourceMap::Separate};
  const struct {
    std::function<std::vector<Diagnostic>()> call;
    const char* diagnostic;
  } rows[] = {
      {[] { return trimwell::MinifyFile("keep.js", "./keep.js").diagnostics; },
       "error: output \"./keep.js\" would replace its source"},
      {[&] { return trimwell::MinifyFile("m.js.map", "m.js", separate).diagnostics; },
       "error: output \"m.js.map\" would replace its source"},
      {[] { return trimwell::MinifyToFile("let  t", "").diagnostics; }, "error: bad argument: no target file"},
      {[] { return trimwell::MinifyToFile("let  t", "ro.js").diagnostics; },
       "error: cannot write \"ro.js\": the file is read-only"},
      {[] { return trimwell::MinifyFile("keep.js", "ro.js").diagnostics; },
       "error: cannot write \"ro.js\": the file is read-only"},
      {[] {
         trimwell_result* r = trimwell_minify_file("keep.js", "./keep.js", nullptr);
         std::vector<Diagnostic> d;
         for (std::size_t i = 0; i < r->diagnostic_count; ++i) d.push_back({Diagnostic::Error, {}, 0, 0, r->diagnostics[i].message});
         trimwell_result_free(r);
         return d;
       },
       "error: output \"./keep.js\" would replace its source"},
  };
  for (const auto& row : rows) {
    const std::vector<Diagnostic> d = Silently(row.call);
    EXPECT_EQ(Formatted(d), std::vector<std::string>{row.diagnostic});
    EXPECT_EQ(Get("keep.js"), "var  k = 1;");
    EXPECT_EQ(Get("m.js.map"), "var  m = 1;");
    EXPECT_EQ(Get("ro.js"), "old");
    EXPECT_FALSE(std::filesystem::exists(".min"));
  }
  std::filesystem::permissions("ro.js", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Positions past 2^31 lines or bytes come through both interfaces: their
// fields are 64 bits, the same in C and C++.
TEST(Library, PositionsIn64Bits) {
  static_assert(std::is_same_v<decltype(trimwell_diagnostic::line), decltype(trimwell::Diagnostic::line)> &&
                std::is_same_v<decltype(trimwell_diagnostic::column), decltype(trimwell::Diagnostic::column)> &&
                sizeof(trimwell_diagnostic::line) == 8 && sizeof(trimwell_diagnostic::column) == 8);
  trimwell::Diagnostic d;
  d.file = "col.js";
  d.line = 3'000'000'000;
  d.column = 4'294'967'301;
  d.message = "unterminated string literal";
  EXPECT_EQ(d.Format(), "col.js:3000000000:4294967301: error: unterminated string literal");
}

TEST_F(LibraryFiles, TheCInterface) {
  trimwell_options o;
  trimwell_options_init(&o);
  EXPECT_EQ(o.max_output, trimwell::Options{}.maxOutput);
  EXPECT_TRUE(o.includes && o.sources_content);

  trimwell_result* r = trimwell_minify("var  a = 1 ;", 12, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(std::string(r->code, r->code_size), "var a=1;");
  EXPECT_EQ(r->code[r->code_size], '\0');
  EXPECT_EQ(r->map, nullptr);
  EXPECT_EQ(r->diagnostic_count, 0u);
  trimwell_result_free(r);

  o.file_name = "t.js";
  o.source_map = TRIMWELL_MAP_SEPARATE;
  r = trimwell_minify("a;\n/re", 6, &o);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->ok);
  EXPECT_STREQ(r->code, "a;/re");  // as far as it got
  ASSERT_EQ(r->diagnostic_count, 1u);
  EXPECT_EQ(r->diagnostics[0].severity, TRIMWELL_ERROR);
  EXPECT_STREQ(r->diagnostics[0].file, "t.js");
  EXPECT_EQ(r->diagnostics[0].line, 2);
  EXPECT_EQ(r->diagnostics[0].column, 1);
  EXPECT_STREQ(r->diagnostics[0].message, "unterminated regular expression");
  trimwell_result_free(r);

  o.legal_comments = 3;
  r = trimwell_minify(nullptr, 0, &o);
  ASSERT_EQ(r->diagnostic_count, 1u);
  EXPECT_STREQ(r->diagnostics[0].message, "bad option: legal comments 3 (none 0, inline 1, eof 2)");
  EXPECT_EQ(r->diagnostics[0].line, 0);
  trimwell_result_free(r);

  Put("c.js", "let  c = 3");
  trimwell_options_init(&o);
  r = trimwell_minify_file("c.js", nullptr, &o);
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(Get("c.min.js"), "let c=3");
  trimwell_result_free(r);
  r = trimwell_minify_file(nullptr, nullptr, nullptr);
  ASSERT_EQ(r->diagnostic_count, 1u);
  EXPECT_STREQ(r->diagnostics[0].message, "bad argument: no source file");
  trimwell_result_free(r);
  trimwell_result_free(nullptr);
  EXPECT_STREQ(trimwell_version(), TRIMWELL_VERSION);
}

}  // namespace
