// The library's two interfaces: options reach the engine, every failure
// comes back as a diagnostic, nothing is printed or thrown.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "library/calls.h"
#include "tests/test_util.h"
#include "trimwell/trimwell.h"

namespace {

using trimwell::Diagnostic;

// Turns diagnostics into the lines Format makes, so that a whole list is compared in one EXPECT_EQ
// and a failure prints readable text. No diagnostics give an empty list, which is how a table row
// says that it expects none.
std::vector<std::string> Formatted(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> lines;
  for (const Diagnostic& d : diagnostics) lines.push_back(d.Format());
  return lines;
}

// Runs `work` and fails the test when it printed anything.
template <typename Work>
auto Silently(Work work) {
  // Both captures must begin before `work` runs, and reading each one back ends it. GoogleTest
  // allows one capture of a stream at a time, so a call of Silently must not stand inside the
  // `work` of another. The result is returned by value, so `work` has to return something.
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
  // The same text must be read in two ways. In a script `await` is a plain name, so `/ 1 /g` is
  // two divisions and loses its spaces; in a module it is a keyword, a regular expression follows,
  // and the spaces inside that must stay. In the second row a script takes `<!--b ||` as a comment
  // to the end of its line, so the next line divides; a module reads operators, and after `||`
  // comes a regular expression.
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
    // The struct is declared without a value, so the init call has to come before any field is
    // read or set.
    trimwell_options_init(&o);
    EXPECT_EQ(o.module, 0);
    o.module = 1;
    trimwell_result* r = trimwell_minify(row.text.data(), row.text.size(), &o);
    ASSERT_NE(r, nullptr);
    // The code is copied out with its size before the free, because Guarded points `code` into
    // storage that the result itself owns.
    EXPECT_EQ(std::string(r->code, r->code_size), row.module) << row.text;
    trimwell_result_free(r);
  }
}

TEST(Library, SourceMapsSeparateOrInline) {
  trimwell::Options o;
  o.fileName = "in.js";
  o.sourceMap = trimwell::SourceMap::Separate;
  const trimwell::Result separate = trimwell::Minify("var  a = 1;\n", o);
  // With a separate map the code carries no comment naming it; the map comes back only in `map`.
  // The checks look for pieces of the JSON rather than the whole, so other keys may change without
  // breaking them.
  EXPECT_EQ(separate.code, "var a=1;");
  EXPECT_NE(separate.map.find("\"version\":3"), std::string::npos) << separate.map;
  EXPECT_NE(separate.map.find("\"sources\":[\"in.js\"]"), std::string::npos) << separate.map;
  EXPECT_NE(separate.map.find("\"mappings\":\"AAAA"), std::string::npos) << separate.map;

  o.sourceMap = trimwell::SourceMap::Inline;
  const trimwell::Result inlined = trimwell::Minify("var  a = 1;\n", o);
  // rfind with position 0 can match only at the very start, so this tests a prefix: the code, a
  // line break, then the map as a data URL. The encoded part is left unchecked.
  EXPECT_EQ(inlined.code.rfind("var a=1;\n//# sourceMappingURL=data:application/json;charset=utf-8;base64,", 0), 0u)
      << inlined.code;
  EXPECT_TRUE(inlined.map.empty());
}

// The tests on this fixture use relative names throughout, and Put, Get, std::filesystem and the
// library must all resolve them to the same folder. A test that changed the working folder midway
// would break that.
class LibraryFiles : public TempFolderTest {};

// The input map, by each way the option names it, is composed with the
// output's, for a text, a file and a text into a file; a caller whose
// struct ends before the field asks for none.
TEST_F(LibraryFiles, InputSourceMapsAreChained) {
  // This map carries the text of its source and other.map does not. A composed map therefore shows
  // `"let a"` for the first and `null` for the second, which tells whose content was passed on.
  const std::string map = R"({"version":3,"sources":["app.ts"],"sourcesContent":["let a"],"names":[],"mappings":"AAAA"})";
  Put("app.js.map", map);
  Put("other.map", R"({"version":3,"sources":["other.ts"],"mappings":"AAAA"})");
  Put("app.js", "var  a = 1;\n//# sourceMappingURL=app.js.map\n");
  Put("data.js", "var  a = 1;\n//# sourceMappingURL=data:application/json;base64," + Base64(map) + "\n");
  using Code = trimwell::DiagnosticCode;
  const struct {
    const char* file;
    // InputMapOf in calls.h sorts what is given here: it skips blanks and looks for `{`. So two
    // spaces before the map still make it JSON, `other.map` is taken as a file to read, and the
    // cut-off `{"version":3` is JSON that fails as BadInputMap, not as an unreadable file.
    std::optional<std::string> input;
    const char* sources;  // of a text's map; none: it fails with `code`
    // Sources in a written map are relative to the map's own folder. A map in out/ must therefore
    // say `../app.ts` where the map of a bare text says `app.ts`.
    const char* beside;   // of the map of a file in out/
    Code code;
  } rows[] = {
      {"app.js", std::nullopt, R"(["app.js"])", R"(["../app.js"])", Code::Other},
      {"app.js", "", R"(["app.ts"],"sourcesContent":["let a"])", R"(["../app.ts"])", Code::Other},
      {"data.js", "", R"(["app.ts"])", R"(["../app.ts"])", Code::Other},
      {"app.js", "other.map", R"(["other.ts"],"sourcesContent":[null])", R"(["../other.ts"])", Code::Other},
      {"app.js", "  " + map, R"(["app.ts"])", R"(["../app.ts"])", Code::Other},
      {"app.js", "missing.map", nullptr, nullptr, Code::Unreadable},
      {"app.js", "{\"version\":3", nullptr, nullptr, Code::BadInputMap},
  };
  for (const auto& row : rows) {
    const std::string what = std::string(row.file) + " " + row.input.value_or("(none)");
    trimwell::Options o;
    o.sourceMap = trimwell::SourceMap::Separate;
    o.inputSourceMap = row.input;
    // The name is what the first row's map lists as its source, since no input map replaces it
    // there.
    o.fileName = row.file;
    const std::string text = Get(row.file);
    const trimwell::Result r = Silently([&] { return trimwell::Minify(text, o); });
    // The comma expression turns makeFolders on before `o` is passed, and it stays on for the
    // MinifyToFile call below. Without it the first row would have no out/ folder to write into.
    const trimwell::FileResult f = trimwell::MinifyFile(row.file, "out/file.js", (o.makeFolders = true, o));
    const trimwell::FileResult t = trimwell::MinifyToFile(text, "out/text.js", o);
    // Failing rows have no expected sources, and the `continue` keeps the null pointers from
    // reaching the string additions below. The files in out/ left by earlier rows still exist at
    // this point, so failure is judged by `written` and not by whether a file is there.
    if (row.sources == nullptr) {
      EXPECT_FALSE(r.ok || f.written || t.written) << what;
      for (const auto* diagnostics : {&r.diagnostics, &f.diagnostics, &t.diagnostics})
        EXPECT_TRUE(!diagnostics->empty() && diagnostics->back().code == row.code) << what;
      continue;
    }
    const std::string sources = std::string("\"sources\":") + row.sources;
    EXPECT_NE(r.map.find(sources), std::string::npos) << what << ": " << r.map;
    const std::string beside = std::string("\"sources\":") + row.beside;
    EXPECT_TRUE(f.written && t.written) << what;
    EXPECT_NE(Get("out/file.js.map").find(beside), std::string::npos) << what << ": " << Get("out/file.js.map");
    EXPECT_NE(Get("out/text.js.map").find(beside), std::string::npos) << what << ": " << Get("out/text.js.map");
  }
  // A caller built before the field: its struct ends at `module`.
  trimwell_options old;
  trimwell_options_init(&old);
  old.source_map = TRIMWELL_MAP_SEPARATE;
  old.file_name = "app.js";
  // This is set on purpose although the struct_size given next ends just before the field. Read
  // copies only that many bytes into a zeroed struct, so the field stays null, no input map is
  // used, and the source remains `app.js` instead of `app.ts`.
  old.input_source_map = "";
  old.struct_size = offsetof(trimwell_options, input_source_map);
  const std::string text = Get("app.js");
  trimwell_result* r = trimwell_minify(text.data(), text.size(), &old);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(std::string(r->map).find(R"("sources":["app.js"])"), std::string::npos) << r->map;
  trimwell_result_free(r);
}

TEST_F(LibraryFiles, MistakesAndBadOptionsAreDiagnostics) {
  // The two files include each other, which makes the cycle a.js -> b.js -> a.js. Include names
  // are written without `.js`, and the diagnostics show it added.
  Put("a.js", "$_INCLUDE_FILE_$ b\n");
  Put("b.js", "$_INCLUDE_FILE_$ a\n");
  std::filesystem::create_directory("lib");
  // The file lies only in lib/, so the row that includes `part` succeeds only if the include
  // folder is searched. The row with includes off names the same file and must fail without
  // reading it.
  Put("lib/part.js", "var p = 2;\n");
  Put("big.js", "var big = 1;\n");
  using Code = trimwell::DiagnosticCode;
  // A row with no diagnostics is one that must succeed. Lines and columns count from 1: in `x =
  // 'open` the quote is the fifth byte, hence 1:5. An include error points at the name and not at
  // the directive: `$_INCLUDE_FILE_$` takes 16 columns and a space follows, hence column 18. A
  // text without a file name is shown as `<text>`.
  struct Row {
    std::string text;
    trimwell::Options options;
    std::vector<std::string> diagnostics;
    std::vector<Code> codes;
    std::string partial;  // as far as the run got, when it fails
  } rows[] = {
      {"x = 'open\n", {.fileName = "t.js"}, {"t.js:1:5: error: unterminated string literal"}, {Code::UnterminatedString},
       "x='open\n"},
      {"x = 'a\nb'", {}, {"<text>:1:5: error: unterminated string literal"}, {Code::UnterminatedString}, "x='a\nb'"},
      {"x = `open", {}, {"<text>:1:5: error: unterminated template literal"}, {Code::UnterminatedTemplate}, "x=`open"},
      {"x = /open", {}, {"<text>:1:5: error: unterminated regular expression"}, {Code::UnterminatedRegex}, "x=/open"},
      {"x; /* open", {}, {"<text>:1:4: error: unterminated comment"}, {Code::UnterminatedComment}, "x;"},
      {"x \x01 y", {}, {"<text>:1:3: error: unexpected byte 0x01 (not JavaScript)"}, {Code::UnexpectedByte}, "x y"},
      {"a;\n$_INCLUDE_FILE_$ gone\n", {.includes = true},
       {"<text>:2:18: error: cannot read include \"gone.js\": No such file or directory"}, {Code::IncludeUnreadable},
       "a;\r"},
      {"$_INCLUDE_FILE_$ a\n", {.includes = true}, {"error: include cycle: <text> -> a.js -> b.js -> a.js"},
       {Code::IncludeCycle}, ""},
      {"$_INCLUDE_FILE_$ big\n", {.includes = true, .maxOutput = 4},
       {"error: output would pass 4 bytes at the include of \"big.js\" (see --max-output)"}, {Code::OutputLimit}, ""},
      {"$_INCLUDE_FILE_$ part\n", {}, {"<text>:1:18: error: includes are off: \"part.js\" not read"},
       {Code::IncludesOff}, "\r"},
      {"$_INCLUDE_FILE_$ part\n", {.includes = true, .includeFolder = "lib"}, {}, {}, ""},
      {"a", {.legalComments = static_cast<trimwell::LegalComments>(7)},
       {"error: bad option: legal comments 7 (none 0, inline 1, eof 2)"}, {Code::BadOption}, ""},
      {"a", {.sourceMap = static_cast<trimwell::SourceMap>(-1)},
       {"error: bad option: source map -1 (none 0, separate 1, inline 2)"}, {Code::BadOption}, ""},
  };
  for (const Row& row : rows) {
    const trimwell::Result r = Silently([&] { return trimwell::Minify(row.text, row.options); });
    EXPECT_EQ(Formatted(r.diagnostics), row.diagnostics) << row.text;
    std::vector<Code> codes;
    for (const Diagnostic& d : r.diagnostics) codes.push_back(d.code);
    EXPECT_EQ(codes, row.codes) << row.text;
    EXPECT_EQ(r.ok, row.diagnostics.empty()) << row.text;
    // A failed call hands back no code to ship, only the partial text to show.
    if (!r.ok) {
      // Guarded clears the code and the map once there is an error but leaves `partial` alone, so
      // the partial text is compared for failed rows as well.
      EXPECT_EQ(r.code, "") << row.text;
    }
    EXPECT_EQ(r.partial, row.partial) << row.text;
    // The C interface says the same, with the same codes.
    const trimwell_options c = trimwell::detail::ToC(row.options);
    trimwell_result* cr = trimwell_minify(row.text.data(), row.text.size(), &c);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->ok, r.ok ? 1 : 0) << row.text;
    // ASSERT is needed here, since the loop below indexes one diagnostic for each expected code
    // and would read past the end if fewer came back.
    ASSERT_EQ(cr->diagnostic_count, row.codes.size()) << row.text;
    for (std::size_t i = 0; i < row.codes.size(); ++i) EXPECT_EQ(cr->diagnostics[i].code, static_cast<int>(row.codes[i]));
    EXPECT_EQ(std::string(cr->code, cr->code_size), r.code) << row.text;
    EXPECT_EQ(std::string(cr->partial, cr->partial_size), row.partial) << row.text;
    trimwell_result_free(cr);
  }
}

// Whatever way a caller asks for the defaults, they are the same: no
// includes, one thread, the default output limit; a zero field is its
// default, and fields past struct_size are not read.
TEST_F(LibraryFiles, ZeroOptionsAreTheDefaults) {
  // The included file does exist, so the rows that fail do so because includes are off and not
  // because nothing was found.
  Put("secret.js", "var secret = 42;\n");
  const std::string text = "var  a = 1;\n$_INCLUDE_FILE_$ secret\n";
  // A struct_size of 0, here and in the memset case, makes Read copy kFirstOptionsSize bytes,
  // which are all zero and so mean the defaults.
  trimwell_options zero = {0};
  trimwell_options cleared;
  std::memset(&cleared, 0, sizeof cleared);
  trimwell_options initialised;
  trimwell_options_init(&initialised);
  trimwell_options cut;  // compact and includes asked for, past the size given
  trimwell_options_init(&cut);
  cut.compact = 1;
  cut.includes = 1;
  // Read stops just before `compact`, so neither flag set above is seen. The row must fail exactly
  // as the defaults do.
  cut.struct_size = offsetof(trimwell_options, compact);
  trimwell_options sized = zero;  // the same within the size
  // The counterpart of `cut`: with the whole size given, `includes` is read and the run succeeds.
  // This shows that the flag was ignored above because of the size alone.
  sized.struct_size = sizeof sized;
  sized.includes = 1;
  const struct {
    const char* name;
    const trimwell_options* options;
    int ok;
    const char* partial;
  } rows[] = {
      {"NULL", nullptr, 0, "var a=1;\r"},
      {"{0}", &zero, 0, "var a=1;\r"},
      {"memset", &cleared, 0, "var a=1;\r"},
      {"init", &initialised, 0, "var a=1;\r"},
      {"past struct_size", &cut, 0, "var a=1;\r"},
      {"includes asked for", &sized, 1, ""},
  };
  for (const auto& row : rows) {
    trimwell_result* r = trimwell_minify(text.data(), text.size(), row.options);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, row.ok) << row.name;
    EXPECT_STREQ(r->code, row.ok ? "var a=1;var secret=42;\r" : "") << row.name;
    EXPECT_STREQ(r->partial, row.partial) << row.name;
    // The thread count and the output limit don't show in such a short result, so they are read
    // from the Minifier that the same options make. A `threads` of 0 is raised to 1, and a
    // `max_output` of 0 becomes the default limit.
    const Minifier m = calls::MinifierFor(calls::Read(row.options), false);
    EXPECT_EQ(m.Options().pieceThreads, 1u) << row.name;
    EXPECT_EQ(m.Options().outputLimit, TRIMWELL_DEFAULT_MAX_OUTPUT) << row.name;
    if (!row.ok) {
      ASSERT_EQ(r->diagnostic_count, 1u) << row.name;
      EXPECT_EQ(r->diagnostics[0].code, TRIMWELL_DIAG_INCLUDES_OFF) << row.name;
    }
    trimwell_result_free(r);
  }
  // The C++ defaults are the same, on every call that reads.
  Put("app.js", text);
  const trimwell::Result r = trimwell::Minify(text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.partial, "var a=1;\r");
  const trimwell_options cpp = trimwell::detail::ToC({});
  EXPECT_EQ(calls::MinifierFor(calls::Read(&cpp), false).Options().pieceThreads, 1u);
  const trimwell::FileResult f = trimwell::MinifyFile("app.js");
  EXPECT_FALSE(f.written);
  // A failed run must leave no target behind, neither the one named after the source nor, below,
  // the one named by the caller.
  EXPECT_FALSE(std::filesystem::exists("app.min.js"));
  // `at` throws on an empty list, so a missing diagnostic fails the test instead of reading
  // outside the vector.
  EXPECT_EQ(trimwell::MinifyToFile(text, "typed.min.js").diagnostics.at(0).code, trimwell::DiagnosticCode::IncludesOff);
  EXPECT_FALSE(std::filesystem::exists("typed.min.js"));
  // Threads as asked, and max_output 0 as the default.
  const trimwell_options three = trimwell::detail::ToC({.maxOutput = 0, .threads = 3});
  const Minifier m = calls::MinifierFor(calls::Read(&three), false);
  EXPECT_EQ(m.Options().pieceThreads, 3u);
  EXPECT_EQ(m.Options().outputLimit, TRIMWELL_DEFAULT_MAX_OUTPUT);
}

// What the engine throws unexpectedly crosses the C interface as a
// diagnostic with its code, and comes out of the C++ one as the exception it
// stands for: std::bad_alloc for memory, std::runtime_error for a fault.
TEST(Library, FailuresInsideCrossTheCInterfaceAsCodes) {
  const struct {
    std::function<void()> raise;
    int code;
    const char* message;
    bool memory;
  } rows[] = {
      {[] { throw std::bad_alloc(); }, TRIMWELL_DIAG_OUT_OF_MEMORY, "out of memory", true},
      {[] { throw std::runtime_error("boom"); }, TRIMWELL_DIAG_INTERNAL, "boom", false},
  };
  for (const auto& row : rows) {
    // The hook set below captures nothing, so it can reach the row's function only through a
    // variable with static storage. It is pointed at the current row before each call, and the row
    // outlives both calls made in its turn of the loop.
    static const std::function<void()>* raise;
    raise = &row.raise;
    // A call whose engine meets the failure at the word «boom».
    const auto call = [] {
      // Null options read as the defaults, which pass Check, so the work does run. `ok` is set
      // only after Minify returns; when the hook throws, that line is skipped, and Guarded
      // replaces the Held with a fresh one holding just the failure.
      return calls::Guarded(nullptr, [](calls::Held& h, const trimwell_options&) {
        Minifier m;
        m.Language().NextWord = [](std::string_view w, WordInfo info, CompileScriptData* run) {
          if (w == "boom") (*raise)();
          // Other words, such as `a`, go on to the engine's own function, so the run is an
          // ordinary one until it meets `boom`.
          return JsNextWord(w, info, run);
        };
        h.code = m.Minify("a = boom").text;
        h.result.ok = 1;
      });
    };
    trimwell_result* r = call();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, 0);
    EXPECT_STREQ(r->code, "");
    ASSERT_EQ(r->diagnostic_count, 1u);
    EXPECT_EQ(r->diagnostics[0].code, row.code);
    // Guarded gives std::bad_alloc a fixed message, since the text of its `what` differs between
    // libraries. Any other std::exception keeps its own, hence `boom`.
    EXPECT_STREQ(r->diagnostics[0].message, row.message);
    trimwell_result_free(r);
    if (row.memory) {
      // `call` runs again because `r` has been freed. This Held belongs to the C++ interface and
      // is not the calls::Held that the work fills; building it from the C result is what throws.
      EXPECT_THROW(trimwell::detail::Held{call()}, std::bad_alloc);
    } else {
      EXPECT_THROW(trimwell::detail::Held{call()}, std::runtime_error);
    }
  }
}

TEST_F(LibraryFiles, FilesAreWrittenWholeOrNotAtAll) {
  Put("app.js", "$_INCLUDE_FILE_$ part\nvar  a = 1;\n");
  Put("part.js", "var p = 2;\n");
  const trimwell::FileResult beside =
      Silently([] { return trimwell::MinifyFile("app.js", {}, {.includes = true}); });
  EXPECT_TRUE(beside.written);
  // With no target given, the output goes beside the source as app.min.js. The included files are
  // listed without the source itself.
  EXPECT_EQ(beside.target, "app.min.js");
  EXPECT_EQ(Get("app.min.js"), "var p=2;\rvar a=1;");
  EXPECT_EQ(beside.included, std::vector<std::string>{"part.js"});

  const trimwell::FileResult mapped = trimwell::MinifyFile(
      "app.js", "out/app.js", {.sourceMap = trimwell::SourceMap::Separate, .includes = true, .makeFolders = true});
  EXPECT_TRUE(mapped.written);
  EXPECT_EQ(Get("out/app.js"), "var p=2;\rvar a=1;\n//# sourceMappingURL=app.js.map\n");
  // The source comes first and its includes after it, each relative to out/, where the map lies.
  EXPECT_NE(Get("out/app.js.map").find("\"sources\":[\"../app.js\",\"../part.js\"]"), std::string::npos);

  Put("bad.js", "x = `open");
  // An earlier output is put in place so that the failed run can be seen to leave it untouched.
  Put("bad.min.js", "old");
  const trimwell::FileResult bad = trimwell::MinifyFile("bad.js");
  EXPECT_FALSE(bad.written);
  EXPECT_EQ(Formatted(bad.diagnostics), std::vector<std::string>{"bad.js:1:5: error: unterminated template literal"});
  EXPECT_EQ(Get("bad.min.js"), "old");
  // Folders are made only for what is written.
  EXPECT_FALSE(trimwell::MinifyFile("bad.js", "fresh/bad.js", {.makeFolders = true}).written);
  // makeFolders was on, so the absent folder shows that the text is minified before any folder is
  // made.
  EXPECT_FALSE(std::filesystem::exists("fresh"));

  const trimwell::FileResult missing = trimwell::MinifyFile("none.js");
  EXPECT_FALSE(missing.written);
  EXPECT_EQ(Formatted(missing.diagnostics),
            std::vector<std::string>{"error: cannot read \"none.js\": No such file or directory"});
  EXPECT_EQ(missing.diagnostics[0].code, trimwell::DiagnosticCode::Unreadable);

  const trimwell::FileResult text = trimwell::MinifyToFile("let  b = 3", "typed.min.js", {.fileName = "<typed>"});
  EXPECT_TRUE(text.written);
  EXPECT_EQ(Get("typed.min.js"), "let b=3");

  // A file named .mjs is a module.
  Put("m.mjs", "await / 1 /g");
  Put("s.js", "await / 1 /g");
  EXPECT_TRUE(trimwell::MinifyFile("m.mjs").written);
  EXPECT_TRUE(trimwell::MinifyFile("s.js").written);
  // The same text gives two results by the file's name alone, as in ModuleOption. The default
  // target keeps the source's ending, m.min.mjs, so the output is still a module by name.
  EXPECT_EQ(Get("m.min.mjs"), "await/ 1 /g");
  EXPECT_EQ(Get("s.min.js"), "await/1/g");
}

// The library writes only what the command line would: no target that is
// the source or whose map is, none unnamed, none that is read-only, on
// every path that writes. Each is a diagnostic, and the files stay as they were.
TEST_F(LibraryFiles, TargetsThatMustNotBeWrittenAreRefused) {
  Put("keep.js", "var  k = 1;");
  // This stands in for a source with an awkward name: minified to m.js with a separate map, the
  // map would be written to m.js.map, over the source itself.
  Put("m.js.map", "var  m = 1;");
  Put("ro.js", "old");
  std::filesystem::permissions("ro.js", std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  Put("in.map", R"({"version":3,"sources":["in.ts"],"mappings":"AAAA"})");
  const trimwell::Options separate{.sourceMap = trimwell::SourceMap::Separate};
  // Here the input map can be hit in two ways: as the target `in.map` itself, or as the map beside
  // the target `./in`. The `./` in these rows shows that a different spelling of the same path
  // must still be recognised.
  const trimwell::Options chained{.sourceMap = trimwell::SourceMap::Separate, .inputSourceMap = "in.map"};
  const struct {
    std::function<std::vector<Diagnostic>()> call;
    const char* diagnostic;
  } rows[] = {
      {[] { return trimwell::MinifyFile("keep.js", "./keep.js").diagnostics; },
       "error: output \"./keep.js\" would replace its source"},
      {[&] { return trimwell::MinifyFile("m.js.map", "m.js", separate).diagnostics; },
       "error: output \"m.js.map\" would replace its source"},
      {[&] { return trimwell::MinifyToFile("let  t", "in.map", chained).diagnostics; },
       "error: output \"in.map\" would replace its input source map"},
      {[&] { return trimwell::MinifyFile("keep.js", "./in", chained).diagnostics; },
       "error: output \"./in.map\" would replace its input source map"},
      {[] { return trimwell::MinifyToFile("let  t", "").diagnostics; }, "error: bad argument: no target file"},
      {[] { return trimwell::MinifyToFile("let  t", "ro.js").diagnostics; },
       "error: cannot write \"ro.js\": the file is read-only"},
      {[] { return trimwell::MinifyFile("keep.js", "ro.js").diagnostics; },
       "error: cannot write \"ro.js\": the file is read-only"},
      {[] {
         trimwell_result* r = trimwell_minify_file("keep.js", "./keep.js", nullptr);
         std::vector<Diagnostic> d;
         // Each message is copied before the free, as it points into the result. With no file and
         // a line of 0, Format prints only the severity and the message, so this row compares like
         // the C++ ones.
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
    EXPECT_EQ(Get("in.map"), R"({"version":3,"sources":["in.ts"],"mappings":"AAAA"})");
    // `in` is the target whose map would have replaced in.map. Its absence shows that the refusal
    // comes before the code is written, not between the code and its map.
    EXPECT_FALSE(std::filesystem::exists(".min") || std::filesystem::exists("in"));
  }
  // Gives back the write bit removed above, since some systems won't delete a read-only file and
  // the folder is temporary.
  std::filesystem::permissions("ro.js", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Positions past 2^31 lines or bytes come through both interfaces: their
// fields are 64 bits, the same in C and C++.
TEST(Library, PositionsIn64Bits) {
  // Checked when the test is compiled, so a field narrowed in either interface stops the build.
  static_assert(std::is_same_v<decltype(trimwell_diagnostic::line), decltype(trimwell::Diagnostic::line)> &&
                std::is_same_v<decltype(trimwell_diagnostic::column), decltype(trimwell::Diagnostic::column)> &&
                sizeof(trimwell_diagnostic::line) == 8 && sizeof(trimwell_diagnostic::column) == 8);
  trimwell::Diagnostic d;
  d.file = "col.js";
  d.line = 3'000'000'000;
  // This is 2^32 + 5, which would come out as 5 if cut to 32 bits. The line above is past 2^31 - 1
  // and would turn negative in a signed 32-bit field.
  d.column = 4'294'967'301;
  d.message = "unterminated string literal";
  EXPECT_EQ(d.Format(), "col.js:3000000000:4294967301: error: unterminated string literal");
}

TEST_F(LibraryFiles, TheCInterface) {
  trimwell_options o;
  trimwell_options_init(&o);
  EXPECT_EQ(o.struct_size, sizeof o);
  EXPECT_EQ(o.max_output, 0u);

  // 12 is the exact length of the text without its closing zero, as is 6 for the text further
  // down.
  trimwell_result* r = trimwell_minify("var  a = 1 ;", 12, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(std::string(r->code, r->code_size), "var a=1;");
  // The code ends with a zero byte that code_size doesn't count, so it can be used as a C string
  // too. An empty map is null, while an empty code is still a valid empty string.
  EXPECT_EQ(r->code[r->code_size], '\0');
  EXPECT_EQ(r->map, nullptr);
  EXPECT_EQ(r->diagnostic_count, 0u);
  trimwell_result_free(r);

  o.file_name = "t.js";
  o.source_map = TRIMWELL_MAP_SEPARATE;
  r = trimwell_minify("a;\n/re", 6, &o);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->ok);
  EXPECT_STREQ(r->code, "");
  EXPECT_STREQ(r->partial, "a;/re");  // as far as it got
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
  // `o` still holds the bad legal comments value, the file name and the map setting from above, so
  // it is reset before it is used again.
  trimwell_options_init(&o);
  r = trimwell_minify_file("c.js", nullptr, &o);
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(Get("c.min.js"), "let c=3");
  trimwell_result_free(r);
  // A null source has to come back as a diagnostic in a result that is freed like any other.
  // Freeing null, below, must do nothing.
  r = trimwell_minify_file(nullptr, nullptr, nullptr);
  ASSERT_EQ(r->diagnostic_count, 1u);
  EXPECT_STREQ(r->diagnostics[0].message, "bad argument: no source file");
  trimwell_result_free(r);
  trimwell_result_free(nullptr);
  EXPECT_STREQ(trimwell_version(), TRIMWELL_VERSION);
  EXPECT_STREQ(TRIMWELL_VERSION_STRING, TRIMWELL_VERSION);
  // Ties the three version numbers to the version string, so that raising one without the other
  // fails here.
  EXPECT_EQ(std::to_string(TRIMWELL_VERSION_MAJOR) + '.' + std::to_string(TRIMWELL_VERSION_MINOR) + '.' +
                std::to_string(TRIMWELL_VERSION_PATCH),
            TRIMWELL_VERSION);
}

}  // namespace
