#include <gtest/gtest.h>

#include "tests/junction_cases.h"
#include "minifier/paths_agree.h"
#include "tests/test_util.h"

namespace {

using namespace std::string_literals;

struct Row {
  std::string input;
  std::string output;
  bool module = false;  // minified as a module
};

// The output of a run and the engine's count of words that end a line.
std::pair<std::string, std::int32_t> MinifyCounted(std::string_view text, const MinifyOptions& options) {
  MinifyResult r = Minifier(options).Minify(text);
  return {std::move(r.text), r.lineEnds};
}

// Texts of a few hundred bytes go through the loop 64 bytes at a time; a
// row's input among plain code, at every offset from a window's start, must
// come out as it does word by word, with the `options` given.
void ExpectSameInWindows(const std::string& input, const MinifyOptions& options) {
  const auto with = [&options](auto change) {
    MinifyOptions o = options;
    change(o);
    return o;
  };
  std::string after;
  while (after.size() < 200) after += "\nz = [1, 2] + f(a, b) && c;";
  for (std::size_t k = 0; k < 64; ++k) {
    // The first window starts at the "=": the name after it moves the input
    // through the window's 64 bytes.
    const std::string text = "v = " + std::string(k + 1, 'x') + ";\n" + input + after;
    const auto fast = MinifyCounted(text, options);
    EXPECT_EQ(fast, MinifyCounted(text, with([](MinifyOptions& o) { o.plainRuns = false; })))
        << "in plain code, input «" << Visible(input) << "», offset " << k;
    EXPECT_EQ(fast, MinifyCounted(text, with([](MinifyOptions& o) { o.gapWindows = false; })))
        << "without windows, input «" << Visible(input) << "», offset " << k;
    EXPECT_EQ(fast, MinifyCounted(text, with([](MinifyOptions& o) { o.lookBack = false; })))
        << "without the look back, input «" << Visible(input) << "», offset " << k;
  }
}

// Each row's input gives its output on every path, with the options `base`
// (a row's `module` added).
void ExpectMinified(const std::vector<Row>& rows, const MinifyOptions& base = {}) {
  for (const Row& row : rows) {
    MinifyOptions options = base;
    options.module = row.module;
    EXPECT_EQ(Visible(Minify(row.input, options)), Visible(row.output)) << "input «" << Visible(row.input) << "»";
    EXPECT_EQ(Visible(MinifyWordByWord(row.input, options)), Visible(row.output))
        << "word by word, input «" << Visible(row.input) << "»";
    // The context answers what the looks back over the output answer.
    MinifyOptions context = options;
    context.lookBack = false;
    EXPECT_EQ(Visible(Minify(row.input, context)), Visible(row.output))
        << "without the look back, input «" << Visible(row.input) << "»";
    EXPECT_EQ(Visible(MinifyWordByWord(row.input, context)), Visible(row.output))
        << "word by word without the look back, input «" << Visible(row.input) << "»";
    ExpectSameInWindows(row.input, options);
  }
}

// The reference examples, with the rows that changed so that the output stays
// the same program (a trailing space after a last word, and «a; b» after a
// line comment, stay as they were).
TEST(WordRules, ReferenceExamples) {
  ExpectMinified({
      {"var a = 1;\nvar b = a + 2;\n", "var a=1;var b=a+2;"},
      {"var x\nvar y", "var x\nvar y"},
      {"a\r\n  b", "a\nb"},
      {"x = 1\n", "x=1 "},
      {"x = 1;\n", "x=1;"},
      {"if (a) {\n\tb();\n}\n", "if(a){b();}"},
      {"s = \"a  b\" + 'c';", "s=\"a  b\"+'c';"},
      {"s = \"a\\\"b\";", "s=\"a\\\"b\";"},
      {"s = \"a\\\\\";\nt = 1;\n", "s=\"a\\\\\";t=1;"},
      {"s = \"\" + '';", "s=\"\"+'';"},
      {"s = \"abc", "s=\"abc"},  // an error: no closing quote is made up
      {"s = \"", "s=\""},
      {"s = \"a\0b\";"s, "s=\"a\0b\";"s},
      {"x = \"a\" in o;", "x=\"a\"in o;"},
      {"q = ` a `;", "q=` a `;"},
      {"q = `a  b`;", "q=`a  b`;"},
      {"x = /ab+c/g.test(s);", "x=/ab+c/g.test(s);"},
      {"x = / a b /;", "x=/ a b /;"},
      {"x = /re", "x=/re"},
      {"a = b / c;", "a=b/c;"},
      {"f(a) / 2", "f(a)/2"},
      {"x = \"a\" / 2;", "x=\"a\"/2;"},
      {"x = a[0] / 2;", "x=a[0]/2;"},
      {"a = b\n/re/.test(s)", "a=b/re/.test(s)"},
      {"return /re/.test(s);", "return/re/.test(s);"},
      {"a // comment\nb", "a\nb"},
      {"a; // c\nb", "a; b"},
      {"a / // c\nb", "a/ b"},
      {"a // c;\nb", "a\nb"},
      {"x = /* c */ 1;", "x=1;"},
      {"a;/* x/y */ b", "a;b"},
      {"x; /**/ y", "x;y"},
      {"x = /*/ y */ 1;", "x=1;"},
      {"a /* c */ b", "a b"},
      {"return /* c */ x;", "return x;"},
      {"a;//\nb;\nc;", "a;b;c;"},
      {"r = /a\\//.test(s);\nx = 1;", "r=/a\\//.test(s);x=1;"},
      {"a + +b", "a+ +b"},
      {"", ""},
      {"// c", ""},
      {"/* c */", ""},
      {"/* c", ""},
  });
}

// Where the input had a line break, an LF stays when a statement may end
// before it and another begin after it.
TEST(WordRules, LineBreaksThatEndStatements) {
  ExpectMinified({
      {"a\n++b", "a\n++b"},
      {"a\n--b", "a\n--b"},
      {"a++\nb", "a++\nb"},
      {"a\n+b", "a\n+b"},  // «let a\n+b»: where a name may end a declaration
      {"return\n(x)", "return\n(x)"},
      {"throw\nx", "throw\nx"},
      {"x\n\"s\"", "x\n\"s\""},
      {"x\n`s`", "x\n`s`"},
      {"a\n!b", "a\n!b"},
      {"a\n~b", "a\n~b"},
      {"a\n(b)", "a\n(b)"},
      {"a\n[0]", "a\n[0]"},
      {"a\n.b", "a.b"},
      {"a\n.5", "a\n.5"},
      {"}\nx", "}\nx"},
      {")\n{", ")\n{"},
      {"x = 1\ny = 2", "x=1\ny=2"},
      {"a /*\n*/ b", "a\nb"},
      {"return /*\n*/ x", "return\nx"},
      {"a; /*\n*/ b", "a;b"},
      {"a\r\rb", "a\nb"},
      {"a // c\rb", "a\nb"},
      {"a // c\xe2\x80\xa8" "b", "a\nb"},
      {"a /* \xe2\x80\xa9 */ b", "a\nb"},
      // Where the windows look past the bytes around the gap.
      {"return\n}", "return\n}"},
      {"break\n]", "break\n]"},
      {"f(yield\n)", "f(yield\n)"},
      {"a.return\n}", "a.return}"},
      {"x = a\n}", "x=a}"},
      {"x = /re/\n}", "x=/re/}"},
      {"x = /re/ *y", "x=/re/ *y"},
      {"x = 'a' +\n'b'", "x='a'+'b'"},
      {"x = a -\n-b", "x=a- -b"},
      {"a++\n+b", "a++ +b"},
      {"x = a\n+\n'b'", "x=a\n+'b'"},  // a window that starts at the sign
      {"x = a +\n-\nb", "x=a+-b"},
  });
}

// Junctions whose answer needs the context: what the last bracket closed,
// whether a word is a keyword there (one table per kind of question).
TEST(WordRules, JunctionsThatNeedTheContext) {
  for (const JunctionClass& k : JunctionClasses()) {
    SCOPED_TRACE(std::string(k.name));
    std::vector<Row> rows;
    for (const JunctionCase& c : k.cases) rows.push_back({std::string(c.input), std::string(c.output), c.module});
    ExpectMinified(rows);
  }
}

// The smaller output of the compact option, on every path: the loop and its
// windows stop for the compact rules where they decide otherwise.
TEST(WordRules, CompactDropsWhatNoStatementNeeds) {
  std::vector<Row> rows;
  for (const JunctionCase& c : CompactCases()) rows.push_back({std::string(c.input), std::string(c.output), c.module});
  ExpectMinified(rows, {.compact = true});
}

// Where the two sides would run together, one space stays.
TEST(WordRules, TokensThatWouldFuse) {
  ExpectMinified({
      {"a + ++b", "a+ ++b"},
      {"a - -b", "a- -b"},
      {"a - --b", "a- --b"},
      {"a+ +b", "a+ +b"},
      {"a++ + b", "a++ +b"},
      {"a / /re/.source", "a/ /re/.source"},
      {"1 .toString()", "1 .toString()"},
      {"1\n.toString()", "1 .toString()"},
      {"1_000 .x", "1_000 .x"},
      {"1.5 .x", "1.5.x"},
      {"0x1F .x", "0x1F.x"},
      {"x = 0x1F;", "x=0x1F;"},
      {"y = 12e+3;", "y=12e+3;"},
      {"var \\u0061 = 1", "var \\u0061=1"},
      {"/re/ instanceof RegExp", "/re/ instanceof RegExp"},
      {"/re/g in x", "/re/g in x"},
      // After an HTML-like comment the output ends its line: nothing fuses
      // with the regular expression before it.
      {"/re/<!-- c\nx", "/re/<!-- c\nx"},
      {"/re/ <!--\n7", "/re/<!--\n7"},
      {"/re/\n--> c\nx", "/re/\n--> c\nx"},
      {"a < !--b", "a< !--b"},
      {"typeof x", "typeof x"},
      {"a  =  b", "a=b"},
  });
}

// Punctuators that a gap keeps apart stay apart wherever the second's first
// byte would make the first a longer punctuator: none of these broken texts
// may come out as another, valid one, on any path. The last rows are valid
// texts whose punctuators join nothing, and go out with no space.
TEST(WordRules, PunctuatorsThatAGapKeepsApart) {
  const std::vector<Row> rows = {
      {"x= >1", "x= >1"},
      {"x\n=\n>1", "x= >1"},
      {"(a)\n=/*\n*/> {}", "(a)= >{}"},
      {"a= =b", "a= =b"},
      {"a= ==b", "a= ==b"},
      {"a! =b", "a! =b"},
      {"a! ==b", "a! ==b"},
      {"a< =b", "a< =b"},
      {"a> =b", "a> =b"},
      {"a+ =b", "a+ =b"},
      {"a- =b", "a- =b"},
      {"a/ =b", "a/ =b"},
      {"a% =b", "a% =b"},
      {"a^ =b", "a^ =b"},
      {"a* *b", "a* *b"},
      {"a* *=b", "a* *=b"},
      {"a** =b", "a** =b"},
      {"a? ?b", "a? ?b"},
      {"a? ?=b", "a? ?=b"},
      {"a?? =b", "a?? =b"},
      {"a& &b", "a& &b"},
      {"a&& =b", "a&& =b"},
      {"a| |b", "a| |b"},
      {"a| |=b", "a| |=b"},
      {"a|| =b", "a|| =b"},
      {"a> >b", "a> >b"},
      {"a>> >b", "a>> >b"},
      {"a>>> =b", "a>>> =b"},
      {"a< <b", "a< <b"},
      {"a<< =b", "a<< =b"},
      {"a?\n.b", "a? .b"},
      {"a? /**/.b", "a? .b"},
      {"x = a ? ...b : c", "x=a? ...b:c"},
      {"x= >1", "x= >1", true},
      {"a? ?b", "a? ?b", true},
      // Valid: «?» before a number, «++», a regular expression's "/".
      {"a ? .5 : b", "a?.5:b"},
      {"a++ == b", "a++==b"},
      {"a-- >= b", "a-->=b"},
      {"/re/ == x", "/re/==x"},
  };
  ExpectMinified(rows);
  for (const Row& row : rows) {
    const MinifyOptions options{.module = row.module};
    const PathOutput first = RunCounted(row.input, {}, options);
    const char* path = OtherPathDisagrees(row.input, first, {}, options);
    EXPECT_EQ(path, nullptr) << "«" << Visible(row.input) << "»: " << path;
  }
}

// Whether "/" opens a regular expression or divides depends on the token before it.
TEST(WordRules, RegularExpressionOrDivision) {
  ExpectMinified({
      {"return /a b/g", "return/a b/g"},
      {"typeof /a b/", "typeof/a b/"},
      {"x = y ? / a / : / b /", "x=y?/ a /:/ b /"},
      {"f(/ a /, / b /)", "f(/ a /,/ b /)"},
      {"a.in / b / c", "a.in/b/c"},
      {"a++ / b", "a++/b"},
      {"a) / b", "a)/b"},
      {"f(a) / b / c", "f(a)/b/c"},
      {"a[0] / b / c + i++ / d / e", "a[0]/b/c+i++/d/e"},
      {"x = {a: /b c/g in d, e: /f/ in g}", "x={a:/b c/g in d,e:/f/ in g}"},
      {"} / a b /", "}/ a b /"},
      {"x = /[/]+/.test(s)", "x=/[/]+/.test(s)"},
      {"x = /[\\]/ ]/", "x=/[\\]/ ]/"},
      {"x = /a\\/ b/", "x=/a\\/ b/"},
      {"x = /a\\\\/ / 2", "x=/a\\\\/ /2"},
      {"a / /re/", "a/ /re/"},
      {"a / // c\nb", "a/ b"},
      {"a //c\nb", "a\nb"},
      {"a /*c*/ / b", "a/b"},
  });
}

// Template literals are copied whole, substitutions included.
TEST(WordRules, TemplateLiterals) {
  ExpectMinified({
      {"q = `a${b ? `c` : \"}\"}d`;", "q=`a${b ? `c` : \"}\"}d`;"},
      {"html`<b>x</b>`", "html`<b>x</b>`"},
      {"x = `a\\`b`  ;", "x=`a\\`b`;"},
      {"x = `${ {a: `}`}.a }`", "x=`${ {a: `}`}.a }`"},
      {"x = `${ '`' } ${ /`/.source } ${ a / 2 }`", "x=`${ '`' } ${ /`/.source } ${ a / 2 }`"},
      {"x = `${ // `\n 1 }`", "x=`${ // `\n 1 }`"},
      {"x = `${ /* ` */ 1 }`", "x=`${ /* ` */ 1 }`"},
      {"x = `a$`", "x=`a$`"},
      {"x = `\n  `  + 1", "x=`\n  `+1"},
      {"x = `a", "x=`a"},
  });
}

TEST(WordRules, LiteralsKeepEveryByte) {
  ExpectMinified({
      {"s = 'a\\\\'; t = 1", "s='a\\\\';t=1"},
      {"s = 'a\\'b'", "s='a\\'b'"},
      {"s = \"a\\\nb\"", "s=\"a\\\nb\""},
      {"s = '\0 \x80\xff'"s, "s='\0 \x80\xff'"s},
      {"a = 'x' /* c */ + \"y\"", "a='x'+\"y\""},
  });
}

// Runs of plain code are taken in one loop; these stand where that loop
// stops, starts again, or must cut words as the scanner does.
TEST(WordRules, PlainRunsCutWordsAsTheScannerDoes) {
  ExpectMinified({
      {"a.b.c(d, e)[f] = g;", "a.b.c(d,e)[f]=g;"},
      {"x = 0x1F + 1_000 + 10n + 1.5e+3 + .5;", "x=0x1F+1_000+10n+1.5e+3+.5;"},
      {"a = 1 .x + 1..y + 1.5.z", "a=1 .x+1..y+1.5.z"},
      {"x = /[0-9.]/ + 1e3 // c\n, y = '9.' + 0x1F /* d */", "x=/[0-9.]/+1e3,y='9.'+0x1F"},
      {"1. 5 + 1. (x)", "1. 5+1.(x)"},
      {"o.return\n/b/g", "o.return/b/g"},
      {"x.in /b/g", "x.in/b/g"},
      {"x = y in /b/g", "x=y in/b/g"},
      {"a+++b - --c", "a+++b- --c"},
      {"x = a+++\n+b; y = a++ + ++b", "x=a+++ +b;y=a++ + ++b"},
      {"a[0] = 10; b(1, 22)\n3", "a[0]=10;b(1,22)\n3"},
      {"a + +b - -c", "a+ +b- -c"},
      {"i++\nj", "i++\nj"},
      {"x = y\n++z", "x=y\n++z"},
      {"return\n(x)", "return\n(x)"},
      {"a.return\n(x)", "a.return\n(x)"},
      {"f(a)\n(b)", "f(a)(b)"},
      {"a[0]\n[1]", "a[0]\n[1]"},  // «class A { [a]\n[b](){} }»
      {"x\n!y", "x\n!y"},
      {"a < !--b", "a< !--b"},
      {"a\t \tb\n\n\tc", "a b\nc"},
      {"caf\\u00e9 = 1", "caf\\u00e9=1"},
      {"é = ü + #p", "é=ü+#p"},
      {"x = a\u2028b", "x=a\nb"},  // a line terminator
      {"if (a) { b } else { c }", "if(a){b}else{c}"},
      {"x = y ? z : w; q", "x=y?z:w;q"},
      {"f(/[/]/g, /a\\//)", "f(/[/]/g,/a\\//)"},
      {"s.split(/,\\s*/); t = a / b / c", "s.split(/,\\s*/);t=a/b/c"},
      {"x = /re/ instanceof R", "x=/re/ instanceof R"},
      {"x = [/a/, /b/]\n/c/", "x=[/a/,/b/]/c/"},
      {"a /*c*/ b", "a b"},
      {"x/**/y", "x y"},
      {"a // c\n/* d */ b", "a\nb"},
      {"a; // c\n/* d */ b", "a;b"},
      {"return /* x\n*/ y", "return\ny"},
      {"a /*\n*/ /* x */ b", "a\nb"},
      {"a = 1 // one\n+ 2", "a=1\n+2"},
      {"f(a) // c\u2028g()", "f(a)\ng()"},
      {"a $_INCLUDE_FILE_$x b", "a $_INCLUDE_FILE_$x b"},
      {"a = b; c\t", "a=b;c "},
  });
}

// The loop hands the cursor back as if the engine had scanned every word:
// the engine's count of words followed by a line break comes out the same.
TEST(WordRules, PlainRunsKeepTheEnginesLineEndCount) {
  for (const char* text : {"a = b\nc(d)\n", "x = 'a'\ny = \"b\" \n", "s = '\n x' + t\n", "f('a')",
                           "a = 'b'", "a\n\n'b'\n c", "a + 'open\n", "i++\n--j\n",
                           "a // c\r\nb /* d\n */ c /*\n*/ d // e\u2028f", "x /* open",
                           "(/* c*/", "a // c\u2028",
                           // A string that a line break leaves open, with a quote later in the window.
                           "x = 'x' /* c */ + \"b\n.c/d e = 'x' /* c */ + \"f/g\n",
                           // The head of `if` inside a parenthesis left open: look back and context agree.
                           "ac(d, [f] ;\nif (a) / b/.test(c); x = y)",
                           // A stray backslash is no name, nor part of the keyword after it.
                           "\\)if (a) / b/.test(c)", "\\if () / b/",
                           // Brackets that do not match: every path leaves them to the context.
                           "if (a( {\n\\)/ b\n", "if ({) / b/",
                           // A regular expression left open over a line: the context reads it the
                           // same however the output reaches it.
                           "/[// 2 // c\nx = '9.' #++/x1F +** d*/",
                           // A keyword before a "/" that no valid text has: the same rule everywhere.
                           "x \"a=\" with / \" /h /\" /",
                           // A name declared, or the label of break, before a "/" on its line:
                           // a division on every path, a regular expression on the next line.
                           "var a/''/ ", "l:for(;;)break l/''/ ", "var a\n/''/ ",
                           // The look back over «(...)» passes a "/" only where the rules divided,
                           // reads runs of dots and an exponent's lone sign as the context does.
                           "/+if(/a)/ ", "/+if(/5)/ ", "...............if()/ ", "....if()/ ",
                           "2e+/l`/\nif()/ ", ".. .typeof/()/ ", "1e- /''/ ", "\"\"var of/return/()/ ",
                           "//\n--\x01>''''/\n", "-- >", "a\n-- >b", "/(/1./\n", "02./\x1d",
                           "..../**/void/`/()/ ", "x $_INCLUDE_FILE_$ no_such_file\n/ /''/ ",
                           // A Unicode space before the directive is white space on every path.
                           "{ retu\uFEFF$_INCLUDE_FILE_$ no_such_file\n}", "x\u00A0$_INCLUDE_FILE_$ no_such_file\n",
                           "x = a\u3000$_INCLUDE_FILE_$ no_such_file\n",
                           "'if('''\\'')/ ", "\\u{\"\"/ ",
                           // Letters glued to a number are the number's, as the context reads them.
                           "0throw/ /()/\n", "x = 0in/ 2/ ; y = 0return\n/ 2/ ; z = 0xF / 2 / 1n",
                           // Strings that line breaks leave open, read by the context as the rules take them.
                           "S = \"\n/a* = \"\n/a* # a \"b\";",
                           // A "#" that starts the output but not the text is no hashbang.
                           "  #~ -a;\nif (a) / b/.test(c); x = {} / 2 / y",
                           // A string that a line break leaves open goes on past an escaped quote.
                           "s = \"a\\k\n]\\\";\nt = 1; if (a) / b/.test(c); u = \"\"",
                           // A keyword right after a "/": flags, or a keyword after a
                           // division; the context reads which, on every path.
                           "/g/if()/", "={}/if()/", "x = a/from 'm'\n/b/",
                           // A "/" right after a ".": a regular expression, as after «...».
                           "if(()./)/''/",
                           // Flags that spell a regex keyword are flags all the same.
                           "/ /extends/ /()/", "x = /a/in / 2",
                           // Flags before a line break are a name, as the windows see their last byte.
                           "x = /a/gi\n*b; y = /a/\n(b)",
                           // Punctuators that the output joins («=» «>» as «=>»), read by the context
                           // alike however the output reaches it.
                           "=\n>} / 2 / x", "(a)\n=/*\n*/> {} / 2 / x", "x %=\n>} / 2 / x",
                           // Where the look back cannot tell what the context reads: `from`
                           // that no import or export stands before, an «=>» with no body,
                           // a number after flags or a division, the dots of «?.».
                           "let from 'm' / 1 /g", "break from \"a\" / 1 /g", "if (=>) / 1 /g",
                           "while (a, b =>) / 1 /g", "/[/]/1e+3. / 1 /g", "/=/1_0001. / 1 /g", "?. ...1. / 1 /g",
                           // An «e» that a number has passed is no exponent's («1e31e» «+» «3»).
                           "1e31e+3 . / 1 /g", "10n1e+3 . / 1 /g",
                           // «?» takes the first of the dots after it into «?.» (the last of an
                           // odd run of «?»): no integer, nor a spread, ends the dots there.
                           "?...2./``/ ", "???...2./``/ ", "?...if()/ ",
                           // «<<» is one token, before «!--» too.
                           "(<<!-- h\n) / 1 /g",
                           // A control byte is a word of its own, no white space: the word before
                           // it ends a line only where a line break comes first, and a literal's
                           // or a comment's opener only where white space with one follows it.
                           "a \x01\nb = 1\n", "a\n\x02 b", "a\t\x01\v b", "x = '\x01\\\n'\ny", "x = ' \x03\\\n'\ny",
                           "/*\x01\n*/ a", "/* \x01\n*/ a", "a // b\x01\n c", "s = /\x1F\n/",
                           // A name's escape that control bytes cut, and a "/" after them, read alike however the output reaches them.
                           "x = \\u\x01{62} in y", "x = \\\x02u{62} in y", "x = \\u{6\x03\x04} in y", "x = \\u{62}\x05 in y", "f (a) \x01 / b /\x02 c",
                           // ... and that white space, a line break or a comment cuts.
                           "x = \\u {62} in y", "x = \\ u{62} in y", "x = \\u{ 62} in y", "x = \\\nu{62} in y",
                           "x = \\/*c*/u{62} in y", "for (\\u{61} of b) \\u{ 62} instanceof c;",
                           // The same in the windows' reach.
                           "var a = 1, b = 2, c = 3;\nvar d = 4, e = 5, f = 6;\nvar g = 7, h = 8, i = 9;\n"
                           "s = '\x01\\\n' + t;\n/*\x02\n*/ u = v \x1E\n w; x = y\x1F;\nvar j = 10, k = 11, l = 12;\n"
                           "var m = 13, n = 14, o = 15;\nvar p = 16, q = 17, r = 18;\nvar s = 19, t = 20, u = 21;\n"
                           "var v = 22, w = 23, x = 24;\nz\n",
                           // A name's escape that white space cuts, put together again in the
                           // output: a word or a number after it keeps its space.
                           "x = \\u {62} in y;", "x = \\u {62} 5;", "x = \\u{ 62} in y;", "x = \\u{62 } 5;"}) {
    EXPECT_EQ(MinifyCounted(text, {}), MinifyCounted(text, {.plainRuns = false})) << Visible(text);
    ExpectSameInWindows(text, {});
  }
}

TEST(WordRules, HashbangLineStaysWhole) {
  ExpectMinified({
      {"#!/usr/bin/env node\nx = 1;", "#!/usr/bin/env node\nx=1;"},
      {"#!/usr/bin/env  node -x\r\nx = 1;", "#!/usr/bin/env  node -x\r\nx=1;"},
      {"#!/bin/node", "#!/bin/node"},
      {"x = 1 # 2", "x=1 # 2"},
      // A byte order mark before it, which decoders take off.
      {"\xEF\xBB\xBF#!/usr/bin/env  node -x\nx = 1;", "#!/usr/bin/env  node -x\nx=1;"},
  });
}

// A "#" after white space or a comment is no hashbang (nor valid): the
// output keeps something before it, so as not to make it one.
TEST(WordRules, HashbangOnlyAtTheStart) {
  ExpectMinified({
      {" #!\nthrow 1", " #!throw 1"},
      {"//\n#!\nthrow 1", "\n#!throw 1"},
      {"/**/#/**/!x", " #!x"},
      {"\n#!/usr/bin/env  node\nx = 1", "\n#!/usr/bin/env node\nx=1"},
      {"\xEF\xBB\xBF #!x", " #!x"},
  });
}

// No line break may stand before «=>»: one that did stays, after whatever
// may end an arrow function's parameters, however the gap holds it.
TEST(WordRules, LineBreakBeforeArrowStays) {
  ExpectMinified({
      {"var af = x\n=> {};", "var af=x\n=>{};"},
      {"()\n=>", "()\n=>"},
      {"async x\n=> x", "async x\n=>x"},
      {"f = async (a, b)\r\n=> a + b", "f=async(a,b)\n=>a+b"},
      {"await\n=> 1", "await\n=>1"},
      {"x = a => b\n=> c", "x=a=>b\n=>c"},
      {"x /*\n*/ => y", "x\n=>y"},
      {"x // c\n=> y", "x\n=>y"},
      {"(x)\u2028=> y", "(x)\n=>y"},
  });
}

TEST(WordRules, UnterminatedLiteralsAreReported) {
  struct Case {
    std::string input;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"x = 1;\ns = \"abc", "<text>:2:5: error: unterminated string literal"},
      {"s = '", "<text>:1:5: error: unterminated string literal"},
      {"s = 'ab\ncd';", "<text>:1:5: error: unterminated string literal"},
      {"s = 'ab\r\ncd';", "<text>:1:5: error: unterminated string literal"},
      {"a;\r\n  t = `x${", "<text>:2:7: error: unterminated template literal"},
      {"x = /re", "<text>:1:5: error: unterminated regular expression"},
      {"a;\n\n/* c", "<text>:3:1: error: unterminated comment"},
      {"a /*", "<text>:1:3: error: unterminated comment"},
      // Lines as JavaScript breaks them, as the source map counts them.
      {"a\u2028b = 'open", "<text>:2:5: error: unterminated string literal"},
      {"a\u2029\u2028 c = `x", "<text>:3:6: error: unterminated template literal"},
      {"a\r\rs = '", "<text>:3:5: error: unterminated string literal"},
      {"a\r\n\rs = '", "<text>:3:5: error: unterminated string literal"},
      {"a;\u2028\n/* c", "<text>:3:1: error: unterminated comment"},
      {"x\u2027 s = '", "<text>:1:10: error: unterminated string literal"},  // no line break
  };
  for (const Case& c : cases) {
    const MinifyResult r = Minifier().Minify(c.input);
    ASSERT_EQ(r.diagnostics.size(), 1u) << Visible(c.input);
    EXPECT_EQ(r.diagnostics[0].Format(), c.diagnostic) << Visible(c.input);
  }
  EXPECT_TRUE(Minifier().Minify("x = 'a' + `b` + /c/ /* d */ + 'e\\\nf' + 'g\\\r\nh' + 'i\u2028j'").diagnostics.empty());
}

// Lines, columns and offsets past 2^31 and 2^32, counted and said in 64
// bits: the count on from a place far into a text, the position of an
// offset there, and its diagnostic.
TEST(WordRules, PositionsPastTwoGigabytes) {
  const struct {
    LinePlace place;     // where the count starts, at byte 0 of `text`
    std::string text;    // counted up to the offset, at most its end
    std::uint64_t offset;
    std::string said;
  } rows[] = {
      {{0, 0}, "", 2'200'000'000, "col.js:1:2200000001: error: x"},
      {{2'147'483'647, 0}, "", 5, "col.js:2147483648:6: error: x"},
      {{4'294'967'295, 0}, "a\nb\u2028c", 6, "col.js:4294967298:1: error: x"},
      {{7'000'000'000, 3'000'000'000}, "", 3'000'000'000 + 4'294'967'296, "col.js:7000000001:4294967297: error: x"},
  };
  for (const auto& row : rows) {
    const LinePlace place = LinePlaceAt(row.text, 0, row.offset, row.place);
    const TextPosition at = PositionAt(place, row.offset);
    const Diagnostic d{Diagnostic::Error, "col.js", at.line, at.column, "x", DiagnosticCode::Other, {}};
    EXPECT_EQ(d.Format(), row.said) << row.offset;
  }
}

// Control bytes other than tab, line feed, vertical tab, form feed and
// carriage return are no white space: outside literals and comments each is
// an error where it stands; inside them it stays.
TEST(WordRules, ControlBytesOutsideLiteralsAreErrors) {
  using namespace std::string_literals;
  const struct {
    std::string input;
    std::vector<std::string> diagnostics;
  } cases[] = {
      {"a = 1;\nb\0c;"s, {"<text>:2:2: error: unexpected byte 0x00 (not JavaScript)"}},
      {"x =\x01\x1F 2", {"<text>:1:4: error: unexpected byte 0x01 (not JavaScript)",
                          "<text>:1:5: error: unexpected byte 0x1F (not JavaScript)"}},
      {std::string(200, ' ') + "f(\x08)", {"<text>:1:203: error: unexpected byte 0x08 (not JavaScript)"}},
      {"s = '\x01' + `\x02${a}\x03` + /\x04/; // \x05\n/* \x06 */ t\t=\v1\f", {}},
      // In the windows' reach: each control byte outside literals and comments
      // stops them, and the rules report it.
      {"var a = 1, b = 2, c = 3;\nvar d = 4, e = 5, f = 6;\nvar g = 7, h = 8, i = 9;\n"
       "s = '\x01' + t; /*\x02*/ u = v \x1E\n w; x = y\x1F;\nvar j = 10, k = 11, l = 12;\n"
       "var m = 13, n = 14, o = 15;\nvar p = 16, q = 17, r = 18;\nvar s = 19, t = 20, u = 21;\n"
       "var v = 22, w = 23, x = 24;\nz\n",
       {"<text>:4:26: error: unexpected byte 0x1E (not JavaScript)",
        "<text>:5:10: error: unexpected byte 0x1F (not JavaScript)"}},
  };
  for (const auto& c : cases) {
    for (bool plain : {true, false}) {
      const MinifyResult r = Minifier({.plainRuns = plain}).Minify(c.input);
      const std::string& out = r.text;
      std::vector<std::string> got;
      for (const Diagnostic& d : r.diagnostics) got.push_back(d.Format());
      EXPECT_EQ(got, c.diagnostics) << Visible(c.input);
      if (c.diagnostics.empty()) {
        EXPECT_EQ(out, "s='\x01'+`\x02${a}\x03`+/\x04/;t=1 ");
      }
    }
  }
}

// Legal comments: kept where they stand, byte for byte, with the separator
// they need, or moved to the end once each; other comments go.
TEST(WordRules, LegalComments) {
  const struct {
    const char* input;
    const char* inlined;
    const char* atEnd;
  } cases[] = {
      {"/*! keep */\nvar a = 1;", "/*! keep */var a=1;", "var a=1;\n/*! keep */\n"},
      {"a = b / /*! x */ 2", "a=b/ /*! x */2", "a=b/2\n/*! x */\n"},
      {"a // @license MIT\nb", "a// @license MIT\nb", "a\nb\n// @license MIT\n"},
      {"/* @preserve c */ x() /* plain */", "/* @preserve c */x()", "x()\n/* @preserve c */\n"},
      {"return //! y\nz", "return//! y\nz", "return\nz\n//! y\n"},
      {"x = a /*! c */ / 2", "x=a/*! c */ /2", "x=a/2\n/*! c */\n"},
      // A comment's "/" joins no "=" after it; a gap it leaves keeps «= =» apart.
      {"a /*! c */ == b", "a/*! c */==b", "a==b\n/*! c */\n"},
      {"a = /*! c */ = b", "a=/*! c */=b", "a= =b\n/*! c */\n"},
      {"/*! a */ x; /*! a */ y; //! b\nz", "/*! a */x;/*! a */y;//! b\nz", "x;y;z\n/*! a */\n//! b\n"},
      {"/* plain */ x()", "x()", "x()"},
      // A comment kept after `import` before its «(»: still a call, in a script.
      {"import/*! c */(\"m\"); await/1/ / a  b/", "import/*! c */(\"m\");await/1/ / a  b/",
       "import(\"m\");await/1/ / a  b/\n/*! c */\n"},
      {"import //! c\n(\"m\"); await/1/ / a  b/", "import//! c\n(\"m\");await/1/ / a  b/",
       "import\n(\"m\");await/1/ / a  b/\n//! c\n"},
  };
  for (const auto& c : cases) {
    for (bool plain : {true, false}) {
      EXPECT_EQ(Minify(c.input, {.plainRuns = plain, .legal = LegalComments::Inline}), c.inlined) << c.input;
      EXPECT_EQ(Minify(c.input, {.plainRuns = plain, .legal = LegalComments::Eof}), c.atEnd) << c.input;
    }
  }
}

// A legal comment moved to the end leaves the gap that it leaves where it
// goes: the code is what it is without legal comments, on every path and
// with the compact rules, and the comments follow it.
TEST(WordRules, LegalCommentsMovedToTheEndLeaveTheirGap) {
  for (const JunctionCase& c : LegalAtEndCases()) {
    const std::string input(c.input), output(c.output);
    const std::string code = Minify(input);
    ASSERT_EQ(Visible(output.substr(0, code.size())), Visible(code)) << "input «" << Visible(input) << "»";
    const std::string moved = output.substr(code.size());
    for (bool compact : {false, true}) {
      const std::string expected = Minify(input, {.compact = compact}) + moved;
      for (bool plain : {true, false}) {
        for (bool lookBack : {true, false}) {
          const MinifyOptions options{
              .plainRuns = plain, .lookBack = lookBack, .compact = compact, .legal = LegalComments::Eof};
          EXPECT_EQ(Visible(Minify(input, options)), Visible(expected))
              << "input «" << Visible(input) << "», compact " << compact << ", plain runs " << plain
              << ", look back " << lookBack;
        }
      }
    }
  }
}

}  // namespace
