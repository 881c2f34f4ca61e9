// Junctions whose answer depends on the context, one line each: the input
// and the output it must give. Every input is a valid program; the word
// rules' test checks the outputs on every path, and tests/junction_cases
// hands the rows to acorn, which checks that each output is the same
// program as its input (or to esprima, for the classes that name it). A row
// marked `module` is minified with UseModule and parsed as a module; any
// other as a script where it parses as one.
#pragma once

#include <string_view>
#include <vector>

// Pins the exact text the minifier must give where two tokens meet and the right join depends on
// context. The data sits in three tables, each built inside an accessor and handed out by
// reference. Two are flat lists tied to one option, compact output or legal comments at the end;
// the third groups its rows by the reason the junction is hard and names a parser for the group. A
// reader walks groups, then rows, and compares or prints the input and output text. Rows are
// filled by position and hold views of string literals, so field order matters and the viewed text
// must outlive the tables.
struct JunctionCase {
  std::string_view input;
  std::string_view output;
  // Needed where the text parses as a script too but means something else. In "a<!--b+\n/ a  b/" a
  // script sees a comment from <!-- to the line's end and then a regular expression; a module sees
  // a < ! --b + and the regular expression as its operand. The output joins both lines, which is
  // right for the module alone. Rows with an import or export declaration or import.meta can leave
  // this false, since they do not parse as scripts. The JSON lines of the two flat lists do not
  // carry this field, so setting it there would not reach their reader.
  bool module = false;
};

// Rows that share one reason for being hard and one parser to check them. The parser is chosen for
// the whole group, so a row that needs another parser has to go in a group of its own, as the
// generator methods do. Groups are written as name, rows and then, if needed, parser; the last has
// a default, so it can be left out, and a new field placed before it would shift the groups that
// give it.
struct JunctionClass {
  // A sentence fragment that says which junction is at stake; the printer repeats it as "class" on
  // the line of each row, so a failing row can be traced to its group. The printer itself uses
  // "compact" and "legal comments at the end" for the two flat lists, and a group with either name
  // could not be told apart from them in the output.
  std::string_view name;
  // Owned by the group, though the text the rows view is not. Rows are printed in the order
  // written, and no row depends on another: each input is a whole program with its own
  // declarations, such as "var of = 4; x = of / 2 / y". Rows often come in contrasting pairs, one
  // where a slash divides and one where it opens a regular expression, so changing one calls for a
  // look at its neighbours.
  std::vector<JunctionCase> cases;
  // The parser that checks the rows: "esprima" where acorn's tokenizer reads
  // them otherwise than the language does (it takes `yield` for a keyword
  // only in the braces of a «function*»: a "/" after it in a generator
  // method outside one, or in a class's computed name inside one, divides).
  std::string_view parser = "acorn";
};

// With the compact option: the «;» before «}» that ends a statement, the line
// break after the «}» of a block or a declaration, the spaces comments left.
inline const std::vector<JunctionCase>& CompactCases() {
  // A semicolon before a closing brace goes if it merely ends a statement or a field: "{ a; b; }"
  // becomes {a;b}. It stays where it is itself the empty statement, since if(a)} or for(;;)} would
  // not parse. A line break after a brace goes after a block or declaration, as in function
  // f(){}f(), but stays after a brace that ends an expression: x={}c() would be a syntax error,
  // because the line break is what lets a semicolon be inserted. An export list needs its break
  // for the same reason. The space in "1. in a" stays because a name may not directly follow a
  // number.
  static const std::vector<JunctionCase> cases = {
      {"function f() { a; b; }", "function f(){a;b}"},
      {"if (a) { b; }", "if(a){b}"},
      {"{ if (a) ; }", "{if(a);}"},
      {"{ for (;;) ; }", "{for(;;);}"},
      {"{ function f() {}; }", "{function f(){};}"},
      {"{ a; ; }", "{a;;}"},
      {"{ a: ; }", "{a:;}"},
      {"switch (a) { case 1: b; }", "switch(a){case 1:b}"},
      {"class A { a = 1; }", "class A{a=1}"},
      {"x = class { a = 1; };\ny = 2;", "x=class{a=1};y=2;"},
      {"do { a; } while (b);", "do{a}while(b);"},
      {"x = 1; // c\ny = 2", "x=1;y=2"},
      {"if (a) {\n  b()\n}\nc()", "if(a){b()}c()"},
      {"function f() {}\nf()", "function f(){}f()"},
      {"class A {}\n!a", "class A{}!a"},
      {"try { a() } catch (e) {}\nb()", "try{a()}catch(e){}b()"},
      {"try {} catch { ; }", "try{}catch{;}"},
      {"{ try {} catch {}; }", "{try{}catch{};}"},
      {"export {}\n0", "export{}\n0"},
      {"x = 1. in a", "x=1. in a"},
      {"x = {}\nc()", "x={}\nc()"},
      {"x = function () {}\nc()", "x=function(){}\nc()"},
      {"x = () => {}\nc()", "x=()=>{}\nc()"},
      {"x = class {}\nc()", "x=class{}\nc()"},
      // An element named class is no class whose body would follow.
      {"class C { class() {} static { if (a) ; } }", "class C{class(){}static{if(a);}}"},
      {"class C { static class() {} static { if (a) ; } }", "class C{static class(){}static{if(a);}}"},
  };
  // In the last two rows the element named class opens no class body, so the braces after static
  // hold statements. The semicolon after if(a) is then the body of the if and must stay; taken for
  // the end of a class field it would be dropped, leaving if(a)}, which does not parse. The table
  // is built on the first call and the same object is returned by later ones, in whatever source
  // file they are made, so callers can keep the reference while the program runs.
  return cases;
}

// With legal comments at the end (LegalComments::Eof): a legal comment moved to the end
// leaves behind the gap it stood for, as a comment that goes does: a line
// break where its text holds one and the junction needs one. The output is
// the code, as without legal comments, then each comment on a line of its own.
inline const std::vector<JunctionCase>& LegalAtEndCases() {
  static const std::vector<JunctionCase> cases = {
      {"function f(){ return /*! MIT\n */ 1 }", "function f(){return\n1}\n/*! MIT\n */\n"},
      {"async /*!\n*/ function f(){}", "async\nfunction f(){}\n/*!\n*/\n"},
      {"x /*! a\n*/ --> c", "x\n--> c\n/*! a\n*/\n"},
      {"var a = b /*!\n*/ -->\nc", "var a=b\n-->\nc\n/*!\n*/\n"},
      {"let x=1 /*!\n*/ let y=2", "let x=1\nlet y=2\n/*!\n*/\n"},
      {"let /*!\n*/ [a] = b", "let\n[a]=b\n/*!\n*/\n"},
      {"a = b /*!\n*/ ++c", "a=b\n++c\n/*!\n*/\n"},
      {"foo: for(;;){ break /*! @license\n*/ foo }", "foo:for(;;){break\nfoo}\n/*! @license\n*/\n"},
      {"function* g(){ yield /*!\n*/ 1 }", "function*g(){yield\n1}\n/*!\n*/\n"},
      {"x = y /*! @preserve\n*/ (z)", "x=y\n(z)\n/*! @preserve\n*/\n"},
      {"a /*! x\r*/ b", "a\nb\n/*! x\r*/\n"},
      {"a /*! \xe2\x80\xa8 */ b", "a\nb\n/*! \xe2\x80\xa8 */\n"},
      {"a /*! x */ /*! y\n*/ b", "a\nb\n/*! x */\n/*! y\n*/\n"},
      {"if (a) { b() } /*!\n*/ c()", "if(a){b()}\nc()\n/*!\n*/\n"},
  };
  // The last rows show which comment supplies the break. A carriage return or U+2028 inside the
  // comment gives a line feed in the code, while the moved comment keeps its own character. With
  // two comments in one gap, the first without a break and the second with one, a single line feed
  // is left and both comments follow in source order. After the block in "if (a) { b() }" the
  // break also stays, unlike in the compact table, so these outputs must not be compared with the
  // compact option on.
  return cases;
}

// Many rows turn on whether a slash divides or opens a regular expression, and the blanks in the
// output show the answer. A regular expression is copied as it stands, so "if (a) / b/.test(c)"
// keeps the blank after its slash; a division loses its blanks, so "x = (a)/ b/ c" gives
// x=(a)/b/c. Both follow a closing parenthesis, and what tells them apart is the word before the
// matching opening one: if heads a statement, but in x.if(a) it is a property and the slash
// divides. In await/1/ / a/ the blank between two slashes must stay, or they would start a line
// comment.
inline const std::vector<JunctionClass>& JunctionClasses() {
  // Two more questions run through the rows. The first is whether a line break matters: "x = a\n/
  // b / c" joins into one division, but after "x = () => {}" the break must stay, as an arrow
  // function with a block body cannot be called or indexed directly. The second is whether await
  // or yield is a keyword, which makes the next slash open a regular expression. In "f = async ()
  // => () => {}\n(await / 1 / / a/)" the inserted semicolon ends the async arrow, so await is a
  // plain name and is divided by 1. Losing track of where a function ends would therefore misread
  // code far beyond it.
  static const std::vector<JunctionClass> classes = {
      {"a regular expression after the head of if, while, for, with",
       {
           {"if (a) / b/.test(c)", "if(a)/ b/.test(c)"},
           {"while (x) / a  b/g.exec(s)", "while(x)/ a  b/g.exec(s)"},
           {"for (;;) / x /.test(y)", "for(;;)/ x /.test(y)"},
           {"with (o) / a b/", "with(o)/ a b/"},
           {"if (f(a, [b])) / b /.test(c)", "if(f(a,[b]))/ b /.test(c)"},
           {"if (a) x; else if (b) / c /.test(d)", "if(a)x;else if(b)/ c /.test(d)"},
           {"if ('(' + /\\)/.source) / a b/.test(c)", "if('('+/\\)/.source)/ a b/.test(c)"},
           {"if (a / b) / c d/.test(e)", "if(a/b)/ c d/.test(e)"},
           {"async function f() { for await (x of y) / a b/.test(x) }",
            "async function f(){for await(x of y)/ a b/.test(x)}"},
           {"if (a)\n/ b c/.test(d)", "if(a)/ b c/.test(d)"},
           {"x = f(a) / 2 / b; y = x.if(a) / 2 / c", "x=f(a)/2/b;y=x.if(a)/2/c"},
           {"x = (a) / 2 / b + (c / d) / e", "x=(a)/2/b+(c/d)/e"},
           {"debugger\n{}/ a  b/g", "debugger\n{}/ a  b/g"},
           {"class C extends class {} {}\n/ a  b/g; x = class extends class {} {} / 2 / y",
            "class C extends class{}{}\n/ a  b/g;x=class extends class{}{}/2/y"},
           // A property that spells one, with a comment after its dot.
           {"x = a.//c\nif(b) / 2 + \"/  y\"", "x=a. if(b)/2+\"/  y\""},
           {"x = a?.//c\nwhile(b) / 2 + \"/  y\"", "x=a?. while(b)/2+\"/  y\""},
       }},
      {"a division after a name, an integer, «]» or the «)» of a call or a group, and what follows it",
       {
           {"x = a/ b", "x=a/b"},
           {"x = a/\nb", "x=a/b"},
           {"x = a /\n(b)", "x=a/(b)"},
           {"x = a / b\n/ c", "x=a/b/c"},
           {"x = a/=b/c", "x=a/=b/c"},
           {"x = (a)/ b/ c", "x=(a)/b/c"},
           {"x = a/typeof /re/\nb", "x=a/typeof/re/\nb"},
           {"x = a/void /re/g\nb", "x=a/void/re/g\nb"},
           {"x = a/in_/ /re/.source.length", "x=a/in_/ /re/.source.length"},
           {"x = a.b / c + a.in / c", "x=a.b/c+a.in/c"},
           {"x = a[0] / 2 / b + 10 / 2 / n + a1 / b1", "x=a[0]/2/b+10/2/n+a1/b1"},
           {"x = a / /* c */ b", "x=a/b"},
           {"x = a / // c\n-b", "x=a/-b"},
           {"x = a /= b / c", "x=a/=b/c"},
           {"x = y / 2 in z", "x=y/2 in z"},
           {"var of = 1; x = of / 2 / 1", "var of=1;x=of/2/1"},
           {"x = typeof /re/g", "x=typeof/re/g"},
           {"x = a\n/ b / c", "x=a/b/c"},
           {"x = a / 's' / b", "x=a/'s'/b"},
           {"x = a / 1 / / b/.source.length + c / 2", "x=a/1/ / b/.source.length+c/2"},
           {"x = f(a) / 2 / b + a.b(c) / 2", "x=f(a)/2/b+a.b(c)/2"},
           {"x = (a + b) / 2 + g(f(a)) / 2", "x=(a+b)/2+g(f(a))/2"},
           {"x = f(a, (b) / 2) / c", "x=f(a,(b)/2)/c"},
           {"x = typeof (a) / 2 + y", "x=typeof(a)/2+y"},
           {"for (x = (a) / 2; ;) break", "for(x=(a)/2;;)break"},
           {"if (f(a)) / b c/.test(d)", "if(f(a))/ b c/.test(d)"},
           {"while (a.b(c)) / b c/.test(d)", "while(a.b(c))/ b c/.test(d)"},
           {"x = f(\"(\") / 2 / a", "x=f(\"(\")/2/a"},
           {"x = f(/* ( */ a) / 2", "x=f(a)/2"},
       }},
      {"a division after a closing brace of an expression",
       {
           {"x = {} / 2; y = 'a / b  c'", "x={}/2;y='a / b  c'"},
           {"x = function () {} / 2; y = ' a  b '", "x=function(){}/2;y=' a  b '"},
           {"x = class {} / 2; y = ' a  b '", "x=class{}/2;y=' a  b '"},
           {"x = `a${b}` / 2 / c", "x=`a${b}`/2/c"},
           {"x = a ? {} : {} / 2 / b", "x=a?{}:{}/2/b"},
           {"f({} / 2 / c, function () {} / 3 / d)", "f({}/2/c,function(){}/3/d)"},
           {"x = {a: {b: 1}} / 2 / c", "x={a:{b:1}}/2/c"},
           {"x = {a() {}} / 2 / c", "x={a(){}}/2/c"},
           {"x = {a: 1}\n/ 2 / b", "x={a:1}/2/b"},
           {"{} / a b/.test(c)", "{}/ a b/.test(c)"},
           {"function f() {} / a b/.test(c)", "function f(){}/ a b/.test(c)"},
           {"class A {} / a b/.test(c)", "class A{}/ a b/.test(c)"},
           {"if (a) {} / b c/.test(d)", "if(a){}/ b c/.test(d)"},
           {"x = () => {}\n/ a b/.test(c)", "x=()=>{}\n/ a b/.test(c)"},
           {"a: {} / b c/.test(d)", "a:{}/ b c/.test(d)"},
           {"switch (a) { case 1: {} / b c/.test(d) }", "switch(a){case 1:{}/ b c/.test(d)}"},
           {"x = `${ {} / 1 + '`' }` + y", "x=`${ {} / 1 + '`' }`+y"},
           {"x = `${ function () {} / 1 + '`' }` + y", "x=`${ function () {} / 1 + '`' }`+y"},
           {"x = `${ (a) / 2 / '`' }` + `${ b }`", "x=`${ (a) / 2 / '`' }`+`${ b }`"},
       }},
      {"a line break where a semicolon is inserted before what could continue",
       {
           {"var x\n/ a  b/g", "var x\n/ a  b/g"},
           {"let x, y\n/ a  b/.test(c)", "let x,y\n/ a  b/.test(c)"},
           {"var x = 1, of\n/ a  b/g", "var x=1,of\n/ a  b/g"},
           {"l: for (;;) continue l\n/ a  b/g", "l:for(;;)continue l\n/ a  b/g"},
           {"x = a\n/ b / c", "x=a/b/c"},
           {"var a\nb, c\n/ 2 / d", "var a\nb,c/2/d"},
           {"for (;;) { break\n/ a  b/.test(c) }", "for(;;){break\n/ a  b/.test(c)}"},
           {"for (;;) { continue\n/[//]/.test(c) }", "for(;;){continue\n/[//]/.test(c)}"},
           {"debugger\n/ a  b/g", "debugger\n/ a  b/g"},
           {"x = () => {}\n(b)", "x=()=>{}\n(b)"},
           {"x = async () => {}\n[b]", "x=async()=>{}\n[b]"},
           {"x = () => {}\n+b", "x=()=>{}\n+b"},
           {"let a\n[b] = c", "let a\n[b]=c"},
           {"var a\n(f)()", "var a\n(f)()"},
           {"var a = 1, b\n+c", "var a=1,b\n+c"},
           {"const a = 1\n;[b] = c", "const a=1;[b]=c"},
           {"a++\n(b)", "a++\n(b)"},
           {"a--\n[b]", "a--\n[b]"},
           {"a++\n+b", "a++ +b"},
           {"debugger\n(x)", "debugger\n(x)"},
           {"x = 'a'\n+ 'b'", "x='a'\n+'b'"},
       }},
      {"class fields before a generator, a computed name or a method",
       {
           {"class A { a\n*g(){} }", "class A{a\n*g(){}}"},
           {"class A { async\n*a(){} }", "class A{async\n*a(){}}"},
           {"class A { get\n*a(){} }", "class A{get\n*a(){}}"},
           {"class A { set\n*a(){} }", "class A{set\n*a(){}}"},
           {"class A { static\n*a(){} }", "class A{static\n*a(){}}"},
           {"class A { 'a'\n[b](){} }", "class A{'a'\n[b](){}}"},
           {"class A { [a]\n[b](){} }", "class A{[a]\n[b](){}}"},
           {"class A { #a\n*g(){} }", "class A{#a\n*g(){}}"},
           {"class A { 1\n*g(){} }", "class A{1\n*g(){}}"},
           {"class A { a = 1\nb }", "class A{a=1\nb}"},
       }},
      {"the end of an arrow function's expression body at an arrow function's block body",
       {
           // Nothing goes on from the body's «}» but a «:» of «?»: a semicolon
           // is inserted before the next line, which is outside the async arrow.
           {"f = async () => () => {}\n(await / 1 / / a/)", "f=async()=>()=>{}\n(await/1/ / a/)"},
           {"f = async () => () => {}\n[await / 1 / / a/]", "f=async()=>()=>{}\n[await/1/ / a/]"},
           {"f = async () => x => {}\n+ await / 1 / / a/", "f=async()=>x=>{}\n+await/1/ / a/"},
           {"f = async () => g = async () => {}\n- await / 1 / / a/", "f=async()=>g=async()=>{}\n-await/1/ / a/"},
           {"f = async () => a ? () => {}\n: await / a/, g = async () => () => {}\n(await / 1 / / a/)",
            "f=async()=>a?()=>{}:await/ a/,g=async()=>()=>{}\n(await/1/ / a/)"},
           // A template on the next line, whose `await` is a name: «/**/» a comment.
           {"x = async () => () => {}\n`${await/1/**/}` + 1", "x=async()=>()=>{}\n`${await/1/**/}`+1"},
           {"x = async () => a => {}\n`${await/1/**/}` + 1", "x=async()=>a=>{}\n`${await/1/**/}`+1"},
           {"x = async () => g = async () => {}\n`${await/1/**/}` + 1",
            "x=async()=>g=async()=>{}\n`${await/1/**/}`+1"},
           {"x = async () => () => {} /*\n*/ `${await/1/**/}` + 1", "x=async()=>()=>{}\n`${await/1/**/}`+1"},
           {"function h() { return async () => () => {}\n`${await/1/**/}` }",
            "function h(){return async()=>()=>{}\n`${await/1/**/}`}"},
       }},
      {"an async arrow function whose parameter is a contextual word",
       {
           {"f = async async => await / a/", "f=async async=>await/ a/"},
           {"f = async of => { await / a/ }", "f=async of=>{await/ a/}"},
           {"f = async yield => (await / a/)", "f=async yield=>(await/ a/)"},
           // At a statement's start; after a line break, `async` is a name of its own.
           {"async async => [await / a/]\nasync\nof => await / 2 / b", "async async=>[await/ a/]\nasync\nof=>await/2/b"},
       }},
      {"async before a method's name, and async as a name: of a method or a field",
       {
           {"x = { async() { await / 1 / / a/ }, async m() { await / a/ } }",
            "x={async(){await/1/ / a/},async m(){await/ a/}}"},
           {"x = { get async() { await / 1 / / a/ }, async [k]() { await / a/ } }",
            "x={get async(){await/1/ / a/},async[k](){await/ a/}}"},
           {"class A { static async() { await / 1 / / a/ } async 'm'() { await / a/ } }",
            "class A{static async(){await/1/ / a/}async'm'(){await/ a/}}"},
           // A field named async, or ending with it: a semicolon is inserted at the line break.
           {"class A { async\nm() { await / 1 / / a/ } }", "class A{async\nm(){await/1/ / a/}}"},
           {"class A { static async\nm() { await / 1 / / a/ } }", "class A{static async\nm(){await/1/ / a/}}"},
           {"class A { async = 1\nm() { await / 1 / / a/ } }", "class A{async=1\nm(){await/1/ / a/}}"},
           {"class A { x = async\nm() { await / 1 / / a/ } }", "class A{x=async\nm(){await/1/ / a/}}"},
       }},
      {"class and function as the names of elements",
       {
           {"class C { class() {} static { {} / a/ } }", "class C{class(){}static{{}/ a/}}"},
           {"class C { get class() {} static { {} / a/ } }", "class C{get class(){}static{{}/ a/}}"},
           {"class C { class = 1; static { {} / a/ } }", "class C{class=1;static{{}/ a/}}"},
           {"class C { class\nstatic { {} / a/ } }", "class C{class\nstatic{{}/ a/}}"},
           {"class C { function = 1; async m() { await / a/ } }", "class C{function=1;async m(){await/ a/}}"},
           {"x = { function: 1, async m() { await / a/ } }", "x={function:1,async m(){await/ a/}}"},
           {"async function f() { x = { class: 1, y: { [await / a/]: 1 } } }",
            "async function f(){x={class:1,y:{[await/ a/]:1}}}"},
       }},
      {"a method's parameters, which take yield and await as its body does",
       {
           {"f = async () => ({ m(a = await / 1 / / a/) { return await / 1 / / a/ } })",
            "f=async()=>({m(a=await/1/ / a/){return await/1/ / a/}})"},
           {"async function f() { x = { get [k]() {}, set x(a = await / 1 / / a/) {} } }",
            "async function f(){x={get[k](){},set x(a=await/1/ / a/){}}}"},
           {"async function f() { x = { 'm'(a = await / 1 / / a/) {}, 1(b = await / 1 / / a/) {} } }",
            "async function f(){x={'m'(a=await/1/ / a/){},1(b=await/1/ / a/){}}}"},
           {"async function f() { x = { *g(a = await / 1 / / a/) {}, [await / a/](b = await / 1 / / a/) {} } }",
            "async function f(){x={*g(a=await/1/ / a/){},[await/ a/](b=await/1/ / a/){}}}"},
           // After a call in a value, which takes them from the function around.
           {"async function f() { x = { m: f(await / a/), n(b = await / 1 / / a/) {} } }",
            "async function f(){x={m:f(await/ a/),n(b=await/1/ / a/){}}}"},
           {"function* g() { x = { m(a = yield / 1) {}, set y(b = yield / 1 / / a/) {} } }",
            "function*g(){x={m(a=yield/1){},set y(b=yield/1/ / a/){}}}"},
       }},
      {"the computed name of a class's element, which takes yield and await from around the class",
       {
           {"f = async () => class { [await / a/]() {} }", "f=async()=>class{[await/ a/](){}}"},
           {"f = async () => class { static [await / a/] = 1; get [await / a/]() {} }",
            "f=async()=>class{static[await/ a/]=1;get[await/ a/](){}}"},
           {"f = async () => class { async *[await / a/]() {} }", "f=async()=>class{async*[await/ a/](){}}"},
           {"async function f() { class A { m() {} [(await / a/)]() {} } }", "async function f(){class A{m(){}[(await/ a/)](){}}}"},
           // After a field with no value, and before one: a field's value takes neither.
           {"async function f() { class A { x\n[await / a/] = await / 1 / / a/ } }",
            "async function f(){class A{x\n[await/ a/]=await/1/ / a/}}"},
           {"async function f() { class A { x = 1; [await / a/] = [await / 1 / / a/] } }",
            "async function f(){class A{x=1;[await/ a/]=[await/1/ / a/]}}"},
           // After a field whose value ends with an arrow function's body, which nothing
           // goes on from; a function expression's goes on («function () {}\n[k]» is a property).
           {"async function f() { class A { x = () => {}\n[await / a/]() {} } }",
            "async function f(){class A{x=()=>{}\n[await/ a/](){}}}"},
           {"async function f() { class A { x = async () => {}\n[await / a/] = function () {}\n[await / 1 / / a/] } }",
            "async function f(){class A{x=async()=>{}\n[await/ a/]=function(){}\n[await/1/ / a/]}}"},
       }},
      {"generator methods outside a function*, a class's computed names inside one",
       {
           {"x = { function: 1, *m() { yield / a/ } }", "x={function:1,*m(){yield/ a/}}"},
           // «*async» is the name of a generator, which is no async method.
           {"({ *async() { yield / a/; await / 1 / / a/ } })", "({*async(){yield/ a/;await/1/ / a/}})"},
           // A class's computed names in a generator.
           {"function* g() { class A { [yield / a/]() {} } }", "function*g(){class A{[yield/ a/](){}}}"},
           {"function* g() { x = class { static [yield / a/]() {} } }", "function*g(){x=class{static[yield/ a/](){}}}"},
       },
       "esprima"},
      {"contextual keywords used as names",
       {
           {"var of = 4; x = of / 2 / y", "var of=4;x=of/2/y"},
           {"var yield = 4; x = yield / 2 / y", "var yield=4;x=yield/2/y"},
           {"var await = 4; x = await / 2 / y", "var await=4;x=await/2/y"},
           {"var let = 4; x = let / 2 / y", "var let=4;x=let/2/y"},
           {"if (a) let\nl\n/ 2 / b; x = a > let\nb\n/ 2 / c", "if(a)let\nl/2/b;x=a>let\nb/2/c"},
           {"var async = 4; x = async / 2 / y", "var async=4;x=async/2/y"},
           {"function* g() { yield / a b/ }", "function*g(){yield/ a b/}"},
           {"async function f() { await / a b/ }", "async function f(){await/ a b/}"},
           {"x = async () => { await / a b/ }", "x=async()=>{await/ a b/}"},
           {"function f() { var await; await / 2 / y }", "function f(){var await;await/2/y}"},
           {"for (x of / a b/.exec(s)) ;", "for(x of/ a b/.exec(s));"},
           {"for (var of of / a b/) ;", "for(var of of/ a b/);"},
           {"x = a.of / 2 / b + a.yield / 3 / c", "x=a.of/2/b+a.yield/3/c"},
           {"export default / b/", "export default/ b/"},
           {"class A extends / a b/ {}", "class A extends/ a b/{}"},
           {"export default / b/.test(c)", "export default/ b/.test(c)"},
           {"x = async () => await / a  b/", "x=async()=>await/ a  b/"},
           {"async function f() { x = () => await / 2 / b }", "async function f(){x=()=>await/2/b}"},
           {"function* g() { x = () => yield / 2 / b }", "function*g(){x=()=>yield/2/b}"},
           {"for (let of of / a  b/) ;", "for(let of of/ a  b/);"},
           // Through an async arrow's expression body, and after its end.
           {"f = async () => [await /a  b/g], g = await / 2 / h", "f=async()=>[await/a  b/g],g=await/2/h"},
           {"f = async x => x + await /a  b/\nawait / 2 / h", "f=async x=>x+await/a  b/\nawait/2/h"},
           {"f = async x => (x, await /a  b/); g = x => await / 2 / h", "f=async x=>(x,await/a  b/);g=x=>await/2/h"},
           // A plain arrow's body or a plain function's parameters in a generator
           // or an async function: names.
           {"function* g() { x => [yield / 2 / b]; function f(a = yield / 2 / c) {} }",
            "function*g(){x=>[yield/2/b];function f(a=yield/2/c){}}"},
           {"async function f() { x => (await / 2 / b) }", "async function f(){x=>(await/2/b)}"},
           // In a template's ${ }, as in the function around it.
           {"async function f() { return `${await /'/}` }", "async function f(){return`${await /'/}`}"},
           {"function* g() { yield `${yield /`/}` }", "function*g(){yield`${yield /`/}`}"},
           {"x = async () => `${await /'/}`", "x=async()=>`${await /'/}`"},
           {"for ((x) of / a  b/) ;", "for((x)of/ a  b/);"},
           {"x = \\u{61} / 2 / b", "x=\\u{61}/2/b"},
       }},
      {"module declarations before what could continue",
       {
           {"import x from \"m\"\n(a)", "import x from\"m\"\n(a)"},
           {"export * from \"m\"\n[a] = b", "export*from\"m\"\n[a]=b"},
           {"export default function () {}\n(a)", "export default function(){}\n(a)"},
           {"import x from \"m\"\n/ a b/.test(c)", "import x from\"m\"\n/ a b/.test(c)"},
           {"import 'm'\n/ a b/.test(c)", "import'm'\n/ a b/.test(c)"},
           {"export default function () {}\n/ a b/.test(c)", "export default function(){}\n/ a b/.test(c)"},
           {"export default class {}\n(a)", "export default class{}\n(a)"},
           {"x = 'a' / 2 / b; y = \"from\" / 3 / c", "x='a'/2/b;y=\"from\"/3/c"},
           // A `from` of no module declaration, and import attributes.
           {"var from\n\"\"\n/1/ / a  b/", "var from\n\"\"/1/ / a  b/"},
           {"var from\n'a'\n/1/ / a  b/", "var from\n'a'/1/ / a  b/"},
           {"let a; export { a }\nvar from\n\"\"\n/1/ / a  b/", "let a;export{a}\nvar from\n\"\"/1/ / a  b/"},
           {"export default from\n\"\"\n/1/ / a  b/", "export default from\n\"\"/1/ / a  b/"},
           {"import \"m\" with { type: \"json\" }\n/ a  b/", "import\"m\"with{type:\"json\"}\n/ a  b/"},
           {"import x from \"m\" with {}\n/ a  b/g", "import x from\"m\"with{}\n/ a  b/g"},
           {"export * from \"m\" with { type: \"json\" }\n/ a  b/", "export*from\"m\"with{type:\"json\"}\n/ a  b/"},
       }},
      {"a declaration list that a semicolon inserted at a line break ends",
       {
           {"var a\n!b, c\n/1/ / a  b/", "var a\n!b,c/1/ / a  b/"},
           {"var a = b\nthis, c\n/1/ / a  b/", "var a=b\nthis,c/1/ / a  b/"},
           {"let a\n'a', c\n/1/ / a  b/", "let a\n'a',c/1/ / a  b/"},
           {"var a = 1\n++b, c\n/1/ / a  b/", "var a=1\n++b,c/1/ / a  b/"},
           {"const a = f()\n~b, c\n/1/ / a  b/", "const a=f()\n~b,c/1/ / a  b/"},
           {"var a\n/1/, c\n/1/ / a  b/", "var a\n/1/,c/1/ / a  b/"},
           {"var a = {}\nnew B, c\n/1/ / a  b/", "var a={}\nnew B,c/1/ / a  b/"},
           {"var a\n[b], c\n/1/ / a  b/", "var a\n[b],c/1/ / a  b/"},
           {"var a = b\n1, c\n/1/ / a  b/", "var a=b\n1,c/1/ / a  b/"},
           {"var a = () => b\n!c, d\n/1/ / a  b/", "var a=()=>b\n!c,d/1/ / a  b/"},
           {"let [a] = b\n(c), d\n/ a  b/", "let[a]=b\n(c),d\n/ a  b/"},
           {"var a = b++\n(c), d\n/1/ / a  b/", "var a=b++\n(c),d/1/ / a  b/"},
           {"var a = b++\n[c], d\n/1/ / a  b/", "var a=b++\n[c],d/1/ / a  b/"},
           {"var a = b++\n`t`, d\n/1/ / a  b/", "var a=b++\n`t`,d/1/ / a  b/"},
           {"var a = () => {}\n(b), z\n/1/ / a  b/", "var a=()=>{}\n(b),z/1/ / a  b/"},
           {"let a = async () => {}\n+b, z\n/1/ / a  b/", "let a=async()=>{}\n+b,z/1/ / a  b/"},
       }},
      {"import and export as names, which make no module",
       {
           {"({export: 1}); await/1/ / a  b/", "({export:1});await/1/ / a  b/"},
           {"class A { import() {} export() {} }\nawait/1/ / a  b/", "class A{import(){}export(){}}\nawait/1/ / a  b/"},
           {"x = {import: 1, export: 2}.import; await/1/ / a  b/", "x={import:1,export:2}.import;await/1/ / a  b/"},
       }},
      {"modules: await is a keyword at the top, and HTML-like comments are operators",
       {
           {"await / 1 /g", "await/ 1 /g", true},
           {"await/ /", "await/ /", true},
           {"import.meta.x; await / 1 /g", "import.meta.x;await/ 1 /g"},
           {"if (a) { f(import.meta) } await / 1 /g", "if(a){f(import.meta)}await/ 1 /g"},
           {"await\n/ a  b/", "await\n/ a  b/", true},
           {"if (await / a  b/.test(c)) x()", "if(await/ a  b/.test(c))x()", true},
           {"a<!--b+\n/ a  b/", "a<!--b+/ a  b/", true},
           {"x = a\n<!--b\n+ / a  b/", "x=a<!--b\n+/ a  b/", true},
           {"x = a<!--b+`c\nd`", "x=a<!--b+`c\nd`", true},
           {"x = `${a <!--b}` + / c  d/", "x=`${a <!--b}`+/ c  d/", true},
           {"export {}; x = `${a <!--b}` + / c  d/", "export{};x=`${a <!--b}`+/ c  d/"},
           {"export{}\na<!--b+\n/ a  b/", "export{}\na<!--b+/ a  b/"},
           {"import \"m\"\nx = a<!--b+`c\nd`", "import\"m\"\nx=a<!--b+`c\nd`"},
           {"export {}; x = 1 <!--b ||\n/ a  b/.test(d)", "export{};x=1<!--b||/ a  b/.test(d)"},
       }},
      {"HTML-like comments, which scripts read as line comments",
       {
           {"<!--c\n-->\nb", "<!--c\n-->\nb"},
           {"a\n-->\n-->\n;b", "a\n-->\n-->\n;b"},
           {"#!x\n-->\nb", "#!x\n-->\nb"},
           {"x = a<<!--b", "x=a<<!--b"},
           {"x = a<<<!--b\nc", "x=a<< <!--b\nc"},  // after «<<», a «<» that opens a comment
           {"a <!--x\n+b", "a<!--x\n+b"},
           {"x = 1 <!-- c  d\ny = 2", "x=1<!-- c  d\ny=2"},
           {"<!--\n;", "<!--\n;"},
           {";\n--> HTML  comment", ";\n--> HTML  comment"},
           {"a = b-->1;\n --> c\nd", "a=b-->1;\n--> c\nd"},
           {"x /* c\n */ --> d\ny", "x\n--> d\ny"},
           {"a <! --b", "a<! --b"},
           {"a < !--b", "a< !--b"},
           {"a < <!-- c\nb", "a< <!-- c\nb"},
           {"if (a) <!-- c\n/ b c/.test(d)", "if(a)<!-- c\n/ b c/.test(d)"},
           {"if (a) <!-- (x\n/ b c/.test(d)", "if(a)<!-- (x\n/ b c/.test(d)"},
           {"x = 'a' <!-- c\n/ 2 / b", "x='a'<!-- c\n/2/b"},
           {"-->\nx = 1", "-->\nx=1"},
           {"-->\u2028x = 1", "-->\nx=1"},
           {"x\n<!-- c\u2028y", "x\n<!-- c\ny"},
           {"x\n--> c\u2029y", "x\n--> c\ny"},
           {"x\n<!-- c\r\ny", "x\n<!-- c\r\ny"},
           {"f(1// line\n<!-- h\n)", "f(1\n<!-- h\n)"},  // after a comment the windows took
           {"a = 1 /* c */ <!-- h\nx", "a=1<!-- h\nx"},
           {"let s\n-->\n/ a  b/g.test(x); var t\n<!--c\n/ a  b/", "let s\n-->\n/ a  b/g.test(x);var t\n<!--c\n/ a  b/"},
       }},
      {"a hashbang, which ends at the first line terminator: U+2028 and U+2029 too",
       {
           {"#!\u2028/*\n*/", "#!\n"},
           {"#!x\u2029/ a  b/g.test(c)", "#!x\n/ a  b/g.test(c)"},
           {"#!/usr/bin/env node\u2028x = 1", "#!/usr/bin/env node\nx=1"},
       }},
      {"Unicode white space and line terminators",
       {
           {"function f() { return\u00A0\n(x) }", "function f(){return\n(x)}"},
           {"x =\u00A0/ a  b/", "x=/ a  b/"},
           {"\uFEFF/ a  b/.test(c)", "/ a  b/.test(c)"},
           {"var\u00A0x\u3000=\u20031", "var x=1"},
           {"x = a\u202F+\u205Fb\u1680+\u200Ac", "x=a+b+c"},
           {"a\u2028b", "a\nb"},
           {"a\u2029(b)", "a\n(b)"},
           {"function f() { return\u2028x }", "function f(){return\nx}"},
           {"x = caf\u00E9 + \u00A0\u00E9t\u00E9", "x=caf\u00E9+\u00E9t\u00E9"},
           {"s = 'a\u00A0 b' + `c\u2028 d`", "s='a\u00A0 b'+`c\u2028 d`"},
           {"x = `${1 // c\u2028}` + 1", "x=`${1 // c\u2028}`+1"},
           // After a number or a regular expression's flags, in a template's ${ }.
           {"x = `${1\u00A0in /[[]/}`, `${/a/\u3000instanceof /a*/}`", "x=`${1\u00A0in /[[]/}`,`${/a/\u3000instanceof /a*/}`"},
       }},
      {"braces that end a statement: a catch block without a binding, an export list",
       {
           {"try {} catch {} / a  b/.test(c)", "try{}catch{}/ a  b/.test(c)"},
           {"try {} catch {}\n/ a  b/.test(c)", "try{}catch{}\n/ a  b/.test(c)"},
           {"let a; export { a }\n/ a  b/.test(c)", "let a;export{a}\n/ a  b/.test(c)"},
           {"let a; export { a }\n(0)", "let a;export{a}\n(0)"},
       }},
      {"a keyword after a spread's «...», which is no property's dot",
       {
           {"async function f() { g(...await / a  b/g) }", "async function f(){g(...await/ a  b/g)}"},
           {"function* f() { g(...yield / a  b/g) }", "function*f(){g(...yield/ a  b/g)}"},
           {"x = [...typeof / a  b/]", "x=[...typeof/ a  b/]"},
           {"x = {...void / a  b/}", "x={...void/ a  b/}"},
           {"x = [... typeof / a  b/, a.typeof / 2 / b]", "x=[...typeof/ a  b/,a.typeof/2/b]"},
       }},
      {"the decimal point of an integer before a division, a comment or a name",
       {
           {"x = 1./*\n*/5", "x=1.\n5"},
           {"x = 1.//c\ny", "x=1.\ny"},
           {"x = 1./**/in a", "x=1. in a"},
           {"x = 2./ 1; y = '/'", "x=2./1;y='/'"},
           {"x = 1_000./ 2 / b", "x=1_000./2/b"},
           {"x = 1_000.//c\ny", "x=1_000.\ny"},
           {"x = 1_000./*\n*/5", "x=1_000.\n5"},
           {"x = 1_0_0./**/in a", "x=1_0_0. in a"},
           {"x = 0x1_F./**/toString()", "x=0x1_F.toString()"},
           {"x = [0./ 2 / b, .../ a b/g]", "x=[0./2/b,.../ a b/g]"},
           {"x = 1..toFixed(1) / 2 / b", "x=1..toFixed(1)/2/b"},
           // Nor does a number with an exponent.
           {"x = 1e+1. in / 1, 1e+2. typeof / 2 / b", "x=1e+1.in/1,1e+2.typeof/2/b"},
           // A legacy octal integer takes no decimal point: its dot is a property's.
           {"x = 07. typeof / 2 / b, 07 .x, 08 .x", "x=07. typeof/2/b,07.x,08 .x"},
           // After a spread's «...» the digits are an integer, whose «.» follows apart.
           {"x = [...1 .x, ...2./ 1]", "x=[...1 .x,...2./1]"},
           {"f(...1 .toString(), ....5 .x)", "f(...1 .toString(),....5.x)"},
       }},
      {"a name that ends with an escape in braces, before a word",
       {
           {"x = \\u{62} in y; for (\\u{61} of b);", "x=\\u{62} in y;for(\\u{61} of b);"},
           {"x = a.\\u{62} instanceof c, \\u{62}\\u{63} in d", "x=a.\\u{62} instanceof c,\\u{62}\\u{63} in d"},
           // Leading zeros make an escape as long as it likes.
           {"x = \\u{000000062} in y; for (\\u{00000000061} of b);", "x=\\u{000000062} in y;for(\\u{00000000061} of b);"},
           {"x = a\\u{0000000062} instanceof c", "x=a\\u{0000000062} instanceof c"},
       }},
      {"a prefix ++ or -- before a regular expression",
       {
           {"x = ++/ b/.lastIndex", "x=++/ b/.lastIndex"},
           {"x = --/ b/.lastIndex", "x=--/ b/.lastIndex"},
           {"x = y\n++/ b/.lastIndex", "x=y\n++/ b/.lastIndex"},
           {"x = a++ / 2 / b", "x=a++/2/b"},
           {"x = (a)++ / 2 / b", "x=(a)++/2/b"},
       }},
  };
  // The rows on numbers near the end depend on whether a dot belongs to the number. In "07 .x" the
  // blank can go, because a legacy octal integer takes no decimal point and the dot is the
  // property's; in "08 .x" it must stay, as 08 is read as a decimal and would absorb the dot,
  // leaving a name directly after a number. After a spread, "...1 .x" keeps its blank for the same
  // reason, while "....5 .x" loses it: .5 already has its point, so the next dot cannot be part of
  // the number.
  return classes;
}
