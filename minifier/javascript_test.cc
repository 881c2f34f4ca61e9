#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "minifier/file_access.h"
#include "minifier/pieces.h"
#include "tests/test_util.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

namespace fs = std::filesystem;

using InFolder = TempFolderTest;

TEST_F(InFolder, IncludeDirectiveTable) {
  Put("lib.js", "function f(x) {\n  return x * 2; // double\n}\n");
  Put("paren.js", "(x)");
  Put("index.js", "[1]");
  Put("in.js", "var included = 1;");
  Put("instanceof.js", "var included = 1;");
  Put("of.js", "var included = 1;");
  const struct {
    std::string input, output;
  } rows[] = {
      {"a;\n$_INCLUDE_FILE_$ lib\nb();\n", "a;function f(x){return x*2;}\rb();"},
      {"$_INCLUDE_FILE_$ nosuch\nx", "\rx"},
      {"$_INCLUDE_FILE_$ \"x\";", "\rx\";"},
      // Where no file name follows it, the directive is the name it spells:
      // at the end, before a punctuator that goes on from a name, after a «.».
      {"a $_INCLUDE_FILE_$", "a $_INCLUDE_FILE_$"},
      {"x = $_INCLUDE_FILE_$", "x=$_INCLUDE_FILE_$"},
      {"a.$_INCLUDE_FILE_$ = 1", "a.$_INCLUDE_FILE_$=1"},
      {"a?.$_INCLUDE_FILE_$ lib", "a?.$_INCLUDE_FILE_$ lib"},
      {"f($_INCLUDE_FILE_$, $_INCLUDE_FILE_$[0]) ;", "f($_INCLUDE_FILE_$,$_INCLUDE_FILE_$[0]);"},
      {"$_INCLUDE_FILE_$.x = $_INCLUDE_FILE_$ + 1", "$_INCLUDE_FILE_$.x=$_INCLUDE_FILE_$+1"},
      // Before a reserved word that goes on from a name, as before a punctuator;
      // `of` and a longer name are files' names.
      {"x = $_INCLUDE_FILE_$ in o", "x=$_INCLUDE_FILE_$ in o"},
      {"x = $_INCLUDE_FILE_$ instanceof o", "x=$_INCLUDE_FILE_$ instanceof o"},
      {"for (k in $_INCLUDE_FILE_$\nin o) ;", "for(k in $_INCLUDE_FILE_$\nin o);"},
      {"$_INCLUDE_FILE_$ of\nx", "var included=1;\rx"},
      {"$_INCLUDE_FILE_$ index", "[1]\r"},
      {"y = $_INCLUDE_FILE_$ `t` != $_INCLUDE_FILE_$ ? {} : 1", "y=$_INCLUDE_FILE_$`t`!=$_INCLUDE_FILE_$?{}:1"},
      {"$_INCLUDE_FILE_$ = 1;\n$_INCLUDE_FILE_$ lib", "$_INCLUDE_FILE_$=1;function f(x){return x*2;}\r"},
      {"$_INCLUDE_FILE_$ lib/util", "function f(x){return x*2;}\r/util"},
      {"$_INCLUDE_FILE_$ lib $_INCLUDE_FILE_$ lib", "function f(x){return x*2;}\rfunction f(x){return x*2;}\r"},
      // The line break that the junction needs stays on either side.
      {"function g() { return\n$_INCLUDE_FILE_$ paren\n}", "function g(){return\r(x)\r}"},
      {"let a\n$_INCLUDE_FILE_$ index", "let a\r[1]\r"},
      {"a++\n$_INCLUDE_FILE_$ index", "a++\r[1]\r"},
      {"x = () => {}\n$_INCLUDE_FILE_$ paren", "x=()=>{}\r(x)\r"},
      {"$_INCLUDE_FILE_$ paren\n[y] = z", "(x)\r[y]=z"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Visible(Minify(row.input)), Visible(row.output)) << Visible(row.input);
  }
}

std::vector<std::string> Messages(const MinifyResult& r) {
  std::vector<std::string> m;
  for (const Diagnostic& d : r.diagnostics) m.push_back(d.Format());
  return m;
}

// The first diagnostic of a result, formatted; "" for none.
std::string First(const MinifyResult& r) { return r.diagnostics.empty() ? std::string() : r.diagnostics[0].Format(); }

// The loop over plain code stops at the directive and leaves it to the word
// rules: among plain code, and in every context it may stand in, both give
// the same text and the same messages.
TEST_F(InFolder, IncludeAmongPlainCode) {
  Put("lib.js", "function f(x) {\n  return x * 2;\n}\n");
  std::string code;
  while (code.size() < 200) code += "var a = [1, 2] + f(b, c) && d;\n";
  const char* contexts[] = {
      "\n$_INCLUDE_FILE_$ lib\n",       "f($_INCLUDE_FILE_$ lib);",      "x = 1;$_INCLUDE_FILE_$ lib\n",
      "x = 1.$_INCLUDE_FILE_$ lib\n",    "x$_INCLUDE_FILE_$ lib\n",       "$_INCLUDE_FILE_$x lib\n",
      "s = '$_INCLUDE_FILE_$ lib';\n",   "// $_INCLUDE_FILE_$ lib\n",     "/* c */ $_INCLUDE_FILE_$ lib\n",
      "$_INCLUDE_FILE_$ nosuch\n",       "a = b\n$_INCLUDE_FILE_$ lib\n(c)", "x = $_INCLUDE_FILE_$",
      "x = 2$_INCLUDE_FILE_$ lib\n",    "x = a1$_INCLUDE_FILE_$ lib\n",  "x = 1e+$_INCLUDE_FILE_$ lib\n",
      "a.$_INCLUDE_FILE_$ = 1;\n",      "f($_INCLUDE_FILE_$) + $_INCLUDE_FILE_$.x;\n",
  };
  for (const char* context : contexts) {
    for (std::size_t k = 0; k < 64; ++k) {
      const std::string text = "v = " + std::string(k + 1, 'x') + ";\n" + code + context + code;
      const MinifyResult plain = Minifier().Minify(text);
      const MinifyResult wordByWord = Minifier({.plainRuns = false}).Minify(text);
      EXPECT_EQ(Visible(plain.text), Visible(wordByWord.text)) << "«" << Visible(context) << "», offset " << k;
      EXPECT_EQ(Messages(plain), Messages(wordByWord)) << "«" << Visible(context) << "», offset " << k;
    }
  }
}

// Where a line break must stay between what came before the directive and
// the included text, or where their tokens would run together, a CR.
TEST_F(InFolder, IncludedTextIsKeptApartFromWhatCameBefore) {
  Put("b.js", "b = 1");
  Put("inc.js", "++i");
  Put("neg.js", "-i");
  Put("re.js", "/re/.test(s)");
  Put("dot.js", ".toString()");
  const struct {
    const char* text;
    const char* output;
  } rows[] = {
      {"var a\n$_INCLUDE_FILE_$ b\n", "var a\rb=1\r"},
      {"x = a\n$_INCLUDE_FILE_$ inc\n", "x=a\r++i\r"},
      {"x = (a);\n$_INCLUDE_FILE_$ b\n", "x=(a);b=1\r"},
      {"x = a +\n$_INCLUDE_FILE_$ inc\n", "x=a+\r++i\r"},     // «+++i»
      {"x = a -\n$_INCLUDE_FILE_$ neg\n", "x=a-\r-i\r"},      // «a--i»
      {"x = a /\n$_INCLUDE_FILE_$ re\n", "x=a/\r/re/.test(s)\r"},  // «//re/», a comment
      // What the output ends with decides, not what the included text ends with.
      {"x = 1\n$_INCLUDE_FILE_$ dot\n", "x=1\r.toString()\r"},  // «1.toString()», a number «1.»
  };
  for (const auto& row : rows) EXPECT_EQ(Visible(Minify(row.text)), Visible(row.output)) << Visible(row.text);
}

TEST_F(InFolder, NestedIncludesLandInOrder) {
  Put("inner.js", "inner()");
  Put("middle.js", "m1();\n$_INCLUDE_FILE_$ inner\nm2();");
  EXPECT_EQ(Visible(Minify("o1();\n$_INCLUDE_FILE_$ middle\no2();")),
            Visible("o1();m1();inner()\rm2();\ro2();"));
}

TEST_F(InFolder, MissingIncludeIsAnErrorAtItsName) {
  const MinifyResult missing = Minifier().Minify("a;\n\n  $_INCLUDE_FILE_$ lib\n");
  ASSERT_EQ(missing.diagnostics.size(), 1u);
  EXPECT_EQ(First(missing), "<text>:3:20: error: cannot read include \"lib.js\": No such file or directory");
}

// A diagnostic in an included file says where it is and where each include
// that led to it stands, outermost first.
TEST_F(InFolder, DiagnosticsInIncludedFilesCarryTheirChain) {
  Put("bad.js", "s = 'open");
  Put("lib.js", "x;\n  $_INCLUDE_FILE_$ bad\n");
  Put("gone.js", "$_INCLUDE_FILE_$ nosuch\n");
  Put("off.js", "y;\n$_INCLUDE_FILE_$ any\n");
  const struct {
    std::string input, diagnostic;
    std::size_t chain;
    bool includes = true;
  } rows[] = {
      {"$_INCLUDE_FILE_$ bad", "<text>:1:18: in bad.js:1:5: error: unterminated string literal", 1},
      {"a;\n$_INCLUDE_FILE_$ lib", "<text>:2:18: in lib.js:2:20: in bad.js:1:5: error: unterminated string literal",
       2},
      {"$_INCLUDE_FILE_$ gone",
       "<text>:1:18: in gone.js:1:18: error: cannot read include \"nosuch.js\": No such file or directory", 1},
      {"$_INCLUDE_FILE_$ off", "<text>:1:18: error: includes are off: \"off.js\" not read", 0, false},
  };
  for (const auto& row : rows) {
    const MinifyResult r = Minifier({}, row.includes ? FileIncludes() : NoIncludes()).Minify(row.input);
    ASSERT_EQ(r.diagnostics.size(), 1u) << row.input;
    EXPECT_EQ(First(r), row.diagnostic) << row.input;
    // The place of the diagnostic is its own file's; the chain holds the rest.
    EXPECT_EQ(r.diagnostics[0].chain.size(), row.chain) << row.input;
  }
}

// Include names cannot leave the current folder, nor open a device.
TEST_F(InFolder, IncludeNamesStayInTheFolder) {
  fs::create_directory("sub");
  Put("sub/x.js", "secret");
  Put("x.js", "here");
  const struct {
    std::string input, output;
    std::string diagnostic;
  } rows[] = {
      {"$_INCLUDE_FILE_$ ../x", "\r./x", "<text>:1:18: error: cannot read include \"..js\": No such file or directory"},
      {"$_INCLUDE_FILE_$ /x", "\rx", "<text>:1:18: error: include name \"/\" would leave the current folder"},
      {"$_INCLUDE_FILE_$ \\x", "\rx", "<text>:1:18: error: include name \"\\\" would leave the current folder"},
      {"$_INCLUDE_FILE_$ sub/x", "\r/x", "<text>:1:18: error: cannot read include \"sub.js\": No such file or directory"},
#ifdef _WIN32
      {"$_INCLUDE_FILE_$ con", "\r", "<text>:1:18: error: include name \"con\" is a reserved device name"},
      {"$_INCLUDE_FILE_$ NUL", "\r", "<text>:1:18: error: include name \"NUL\" is a reserved device name"},
      {"$_INCLUDE_FILE_$ com1", "\r", "<text>:1:18: error: include name \"com1\" is a reserved device name"},
#endif
  };
  for (const auto& row : rows) {
    const MinifyResult r = Minifier().Minify(row.input);
    EXPECT_EQ(Visible(r.text), Visible(row.output)) << row.input;
    EXPECT_EQ(First(r), row.diagnostic) << row.input;
  }
}

TEST_F(InFolder, IncludeCycleIsAnErrorNamingTheChain) {
  Put("a.js", "a();\n$_INCLUDE_FILE_$ b\n");
  Put("b.js", "b();\n$_INCLUDE_FILE_$ a\n");
  Put("self.js", "$_INCLUDE_FILE_$ self");
  const Minifier m;
  MinifyResult r;
  EXPECT_FALSE(m.ProcessFile("a.js", "a.min.js", r));
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].message, "include cycle: a.js -> b.js -> a.js");
  EXPECT_EQ(r.diagnostics[0].code, DiagnosticCode::IncludeCycle);
  EXPECT_EQ(r.diagnostics[0].line, 0);
  EXPECT_TRUE(r.text.empty());
  EXPECT_FALSE(fs::exists("a.min.js"));
  EXPECT_FALSE(m.ProcessFile("self.js", "self.min.js", r));
  EXPECT_EQ(r.diagnostics.at(0).code, DiagnosticCode::IncludeCycle);
  // The next run starts clean.
  EXPECT_EQ(m.Minify("x = 1;").text, "x=1;");
}

TEST_F(InFolder, DeepIncludesStopAtTheBound) {
  // f0 includes f1, which includes f2, ...: 300 distinct files.
  for (int i = 0; i < 300; ++i) Put("f" + std::to_string(i) + ".js", "$_INCLUDE_FILE_$ f" + std::to_string(i + 1));
  const MinifyResult r = Minifier().Minify("$_INCLUDE_FILE_$ f0");
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].code, DiagnosticCode::IncludesTooDeep);
  EXPECT_EQ(r.diagnostics[0].message.rfind("includes nested deeper than 256 files: <text> -> f0.js -> ", 0), 0u)
      << r.diagnostics[0].message;
  // 250 levels are fine.
  Put("f250.js", "end()");
  EXPECT_EQ(Minify("$_INCLUDE_FILE_$ f0").substr(0, 5), "end()");
}

TEST_F(InFolder, ProcessFileWritesTheResultOutsideARun) {
  Put("app.js", "var a = 1;\n");
  Put("app.min.js", "old");
  const Minifier m;
  MinifyResult r;
  EXPECT_TRUE(m.ProcessFile("app.js", "app.min.js", r));
  EXPECT_EQ(Get("app.min.js"), "var a=1;");
  Put("empty.js", "");
  EXPECT_TRUE(m.ProcessFile("empty.js", "empty.min.js", r));
  EXPECT_EQ(Get("empty.min.js"), "");
}

TEST_F(InFolder, ProcessFileFailuresLeaveTheTargetAlone) {
  Put("app.min.js", "old");
  const Minifier m;
  MinifyResult r;
  EXPECT_FALSE(m.ProcessFile("app.js", "app.min.js", r));
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].message, "cannot read \"app.js\": No such file or directory");
  EXPECT_EQ(r.diagnostics[0].code, DiagnosticCode::Unreadable);
  EXPECT_EQ(Get("app.min.js"), "old");
  // An include that cannot be read is an error: the target is not written.
  Put("app.js", "$_INCLUDE_FILE_$ nosuch\n");
  EXPECT_FALSE(m.ProcessFile("app.js", "app.min.js", r));
  EXPECT_EQ(Get("app.min.js"), "old");
  // A target that cannot be written.
  Put("ok.js", "x");
  EXPECT_FALSE(m.ProcessFile("ok.js", "no/such/folder/ok.min.js", r));
  EXPECT_EQ(r.diagnostics.at(0).code, DiagnosticCode::Unwritable);
}

// An exception that passes through nested runs leaves no frame behind:
// the Minifier gives the next text its own result.
TEST_F(InFolder, ExceptionInsideNestedRunsLeavesNothingBehind) {
  Put("lib.js", "x boom y");
  Minifier m;
  m.Language().NextWord = [](std::string_view w, WordInfo info, CompileScriptData* run) {
    if (w == "boom") throw std::bad_alloc();
    return JsNextWord(w, info, run);
  };
  EXPECT_THROW(m.Minify("a;\n$_INCLUDE_FILE_$ lib\nb"), std::bad_alloc);
  EXPECT_EQ(m.Minify("a b").text, "a b");
}

TEST_F(InFolder, PendingIsWrittenAtTheEnd) {
  EXPECT_EQ(Minify("a = b +"), "a=b+");
  EXPECT_EQ(Minify("))"), "))");
}

}  // namespace

namespace {

// Large texts are cut into pieces minified on several threads; where a cut
// falls inside a literal or a comment, the pieces are dropped for one run.
TEST(Pieces, JoinedPiecesGiveTheResultOfOneRun) {
  struct Case {
    std::string text;
    bool cut;  // the pieces are kept
    bool module = false;  // minified as a module
  };
  const std::string block = "var a = f(1, 2);\nif (a) {\n  g(a);\n}\nh = a + 1;\n";
  std::string many, fields, ones;
  for (int i = 0; i < 300; ++i) ones += "  1,\n";
  for (int i = 0; i < 40; ++i) many += block;
  for (int i = 0; i < 40; ++i) fields += "a = f(1, 2);\nb = a + 1;\n";
  const std::vector<Case> cases = {
      {many, true},
      {many + "x = `open\n" + many + "`;\n", false},    // a template across a cut
      {many + "/* open\n" + many + "*/\n", false},      // a comment across a cut
      {many + "s = 'open\n" + many + "';\n", false},    // a string with line breaks
      {many + "x = 1 // note;\n" + many, false},         // a cut after a line comment
      {many + "x = /re/\n" + many, true},
      {many + "s = \"unterminated\n", false},           // an error: one run says where
      // `yield` in a generator that began in an earlier piece, in the last one.
      {"function* g() {\n" + many + "x = yield / a b/;\n}\n", false},
      // A closer whose opener is in an earlier piece, then «++»: whether it is
      // prefix or postfix is as doubtful as what the closer closed.
      {"[{\n" + many + "}\nx}++/ b/;\n", false},
      // A template's `await`, in a function that began in an earlier piece.
      {"async function f() {\n" + many + "x = `${await /'/}`;\n}\n", false},
      // `let` in a parenthesis that began in an earlier piece: it may declare or not.
      {"({ b/ }\n" + many + "let a\n/ /;\n", false},
      // «<!--» in a module that an earlier piece showed to be one: code, as
      // no later piece can tell alone; in one given as a module, in every piece.
      {"export {};\n" + many + "x = a <!--b ||\n/ 1 /g;\n", false},
      {many + "x = a <!--b ||\n/ 1 /g;\n" + many, true, true},
      // `yield` as an async arrow's parameter, in a generator that began in an
      // earlier piece: whether the arrow is async is as doubtful.
      {"function* g() {\n" + many + "f = async yield => await / a/;\n}\n", false},
      // Elements of a class that began in an earlier piece, which statements
      // read otherwise: a static block, a method named class, a method, after
      // a field named function.
      {"class A {\n" + fields + "static { {} / a/ }\n}\n", false},
      {"class A {\n" + fields + "class() { {} / a/ }\n}\n", false},
      {"class A {\n" + fields + "m() {} / a  b/\n}\n", false},
      {"class A {\n" + fields + "function = 1;\nm() {} / a  b/\n}\n", false},
      // Elements that statements read as blocks: a field's name before
      // braces, a method named as a statement's keyword.
      {"class A {\n" + fields + "c\n{} / a  b/\n}\n", false},
      {"class A {\n" + fields + "if (a) {} / a  b/\n}\n", false},
      {"class A {\n" + fields + "for (a) {} / a  b/\n}\n", false},
      // A class whose heritage is a call is no method.
      {many + "class B extends f(a) {}\n{} / a  b/;\n" + many, true},
      // Where a piece starts in an expression, not in statements, `class`
      // begins an expression: in a for head after its «;», in an open
      // bracket, in the bracket that a closer uncovers.
      {"x = 1;\nfor (a = [\n" + ones + "];\nclass {} / k / a;) {}\ny = 2;\n", false},
      {"[{}\n" + many + "class {} /k/ a\n", false},
      {"[function () {\n" + many + "} class {} /k/ a]\n", false},
  };
  for (const Case& c : cases) {
    const std::string label = c.text.substr(c.text.size() > 60 ? c.text.size() - 60 : 0);  // its end
    const MinifyOptions pieces{.module = c.module, .pieceThreads = 4, .pieceBytes = 256};
    const MinifyOptions whole{.module = c.module, .pieceThreads = 1};
    EXPECT_EQ(MinifyInPieces(JavaScriptLanguage(), pieces, c.text).has_value(), c.cut) << label;
    const MinifyResult inPieces = Minifier(pieces).Minify(c.text, "p.js");
    const MinifyResult inOne = Minifier(whole).Minify(c.text, "p.js");
    EXPECT_EQ(inPieces.text, inOne.text) << label;
    EXPECT_EQ(inPieces.diagnostics.size(), inOne.diagnostics.size());
  }
}

// An include belongs to the run of the whole text (its place in the chain
// of includes, its messages): a text that has one is not cut.
TEST_F(InFolder, TextsWithAnIncludeAreNotCut) {
  Put("lib.js", "lib();");
  std::string many;
  for (int i = 0; i < 40; ++i) many += "var a = f(1, 2);\nif (a) {\n  g(a);\n}\n";
  const std::string text = many + "$_INCLUDE_FILE_$ lib\n" + many;
  const MinifyOptions pieces{.pieceThreads = 4, .pieceBytes = 256};
  EXPECT_FALSE(MinifyInPieces(JavaScriptLanguage(), pieces, text));
  const MinifyResult result = Minifier(pieces).Minify(text, "p.js");
  EXPECT_EQ(result.text, Minifier({.pieceThreads = 1}).Minify(text, "p.js").text);
  EXPECT_NE(result.text.find("lib();"), std::string::npos);
  EXPECT_EQ(result.includedFiles, std::vector<std::string>{"lib.js"});
}

#if defined(__linux__)
// Pieces and the batch's pool take one thread a core the process may use:
// under taskset with one core, one.
TEST(Pieces, UsableCoresFollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCores(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}
#endif

}  // namespace
