// The junction of two tokens: whether a line break between them must stay,
// and whether a "/" after a token opens a regular expression. Every path
// that writes output (the word rules, the plain-run loop, the 64-byte
// windows and their tables) asks these functions and no others.
//
// Most answers follow from the kind of the token before and the first bytes
// of the token after (constexpr, so that the windows' tables are made from
// them at compile time). A few depend on what the last open bracket opened:
// a "/" after «)» (the head of `if`, or a call?), after «}» (a block, or an
// object literal?), after `of`, `yield` and `await` (keywords, or names?),
// after «++» (prefix, or postfix?), after a string (a module's name?).
// Where a look back over the output can tell (RegexAfterParen,
// RegexAfterLiteral, RegexAfterParenFrom), it does; otherwise Context
// does, which reads the output written so far as JavaScript tokens and
// keeps a stack of what each open bracket opened, after acorn's token
// contexts. Both read the same bytes the same way, and the tests and the
// fuzz target compare them (UseLookBack).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "minifier/keywords.h"
#include "tokenizer/lexical.h"

// The kind of the last token written, for the choices that depend on what
// came before: regular expression or division, and where a line break must stay.
enum class TokenKind : std::uint8_t {
  Start,         // nothing yet, or a line of its own (hashbang, include)
  Word,          // identifier or keyword after which "/" divides
  Keyword,       // return, typeof, in, ...: after them "/" opens a regular expression
  Number,
  Literal,       // closed string or template literal
  Regex,         // closed regular-expression literal
  CloseParen,
  CloseBracket,
  CloseBrace,
  IncDec,        // "++" or "--"
  Plus,          // a single "+"
  Minus,         // a single "-"
  Dot,           // "."
  Division,      // a "/" taken as division
  Other,         // any other delimiter
};

// The start of the token after a gap, as the line-break rule sees it.
enum class Head : std::uint8_t {
  Word,        // a name, keyword or number: «a», «1», «.5»
  Statement,   // «"», «'», «`», «{», «!», «~»: they begin a statement and continue none
  IncDec,      // «++», «--»
  Arrow,       // «=>», which no line break may stand before («x\n=> x» is no arrow function)
  // These continue an expression, or begin a statement after one that cannot go on:
  Opens,       // «(», «[»
  Operator,    // «*», a single «+» or «-», a regular expression
  Other,       // the rest: «.», «,», «;», «)», «=», a division, ...
};

constexpr Head HeadOf(unsigned char c0, unsigned char c1, bool startsWord, bool regex) {
  if (startsWord) return Head::Word;
  switch (c0) {
    case '"': case '\'': case '`': case '{': case '!': case '~':
      return Head::Statement;
    case '+': case '-':
      return c1 == c0 ? Head::IncDec : Head::Operator;
    case '(': case '[':
      return Head::Opens;
    case '*':
      return Head::Operator;
    case '=':
      return c1 == '>' ? Head::Arrow : Head::Other;
    case '/':
      return regex ? Head::Operator : Head::Other;
    default:
      return Head::Other;
  }
}

// Would a punctuator that ends in `tail`, written right before one that
// starts with `head`, be read as one longer punctuator? «= >» «=>», «= =»
// «==», «! =» «!=», «+ =» «+=», «* *» «**», «? ?» «??», «& &» «&&», «> >»
// «>>», «? .» «?.»; the longer ones go by their last byte: «>> >» «>>>»,
// «** =» «**=», «?? =» «??=». What else keeps them apart («?.5», a regular
// expression's "/", «++») the word rules tell (see Fuses).
constexpr bool PunctuatorsJoin(unsigned char tail, unsigned char head) {
  switch (head) {
    case '=':
      switch (tail) {
        case '=': case '!': case '<': case '>': case '+': case '-': case '*': case '/': case '%':
        case '&': case '|': case '^': case '?':
          return true;
        default:
          return false;
      }
    case '>': return tail == '=' || tail == '>';
    case '<': case '*': case '?': case '&': case '|': case '+': case '-': return tail == head;
    case '.': return tail == '?';
    default: return false;
  }
}

// A statement can end after these: «a», «1», «"s"», «/re/», «)», «]», «}», «++».
constexpr bool EndsStatement(TokenKind k) {
  switch (k) {
    case TokenKind::Word: case TokenKind::Keyword: case TokenKind::Number:
    case TokenKind::Literal: case TokenKind::Regex: case TokenKind::CloseParen:
    case TokenKind::CloseBracket: case TokenKind::CloseBrace: case TokenKind::IncDec:
      return true;
    default:
      return false;
  }
}

// Must a line break between a token of kind `last` and one starting with
// `head` stay? Where the token after begins a statement and continues none
// («a\nb», «)\n{», «x\n++y»), always. Where it may continue the expression
// before («a\n(b)», «a\n[b]», «a\n+b»), the line break is where a semicolon
// is inserted when what came before cannot go on: a name declared without a
// value («let a\n[b] = c»), a class field («class A { a\n*g(){} }», «async\n*a(){}»),
// a postfix «++» («a++\n(b)»), the body of an arrow function
// («() => {}\n(b)»), a module declaration («import x from "m"\n(b)»).
// Telling those apart needs the whole context; a line break kept where the
// expression goes on means the same program, so it stays after every token
// that can end one of them. A «)» ends none of them (the head of `if`, or a
// call, goes on either way), nor does a regular expression; after «++» only
// «(» and «[» begin a statement («a++\n+b» is «a++ + b»). Before «=>» a
// line break stays after each token that may end an arrow function's
// parameters: no valid text has one there, and dropping it would make one
// («x\n=> x», «()\n=> x»).
constexpr bool BreakStays(TokenKind last, Head head) {
  switch (head) {
    case Head::Word: case Head::Statement: case Head::IncDec: case Head::Arrow:
      return EndsStatement(last);
    case Head::Opens: case Head::Operator:
      switch (last) {
        case TokenKind::Word: case TokenKind::Keyword: case TokenKind::Number: case TokenKind::Literal:
        case TokenKind::CloseBracket: case TokenKind::CloseBrace:
          return true;
        case TokenKind::IncDec:
          return head == Head::Opens;
        default:
          return false;
      }
    default:
      return false;
  }
}

// The start of the token after a gap, as the space rule sees it.
struct TokenHead {
  unsigned char c0 = 0;  // its first byte; 0 when there is none
  unsigned char c1 = 0;  // the byte after that in the text; 0 at the end
  bool number = false;   // a number word, possibly starting with "." (".5")
  bool regex = false;    // a "/" that opens a regular expression
};

// Begins like an identifier, keyword or number: «x», «1», «.5», «\u0061».
constexpr bool StartsWord(const TokenHead& n) {
  return n.c0 != 0 && (IsNameByte(n.c0) || n.number || (n.c0 == '\\' && n.c1 == 'u'));
}

// Whether the output's end and the next token would run together into
// another token, so that a space must stand between them. Most answers
// follow from the output's last byte `tail`, the kind of the last token and
// the next token's start; the rest depend on more of the output's end, and
// say which question settles them.
enum class Fusion : std::uint8_t {
  No,
  Yes,
  IfInteger,             // «1 .x»: the output ends with a decimal integer (EndsWithInteger)
  IfHtmlOpener,          // «<! --x»: the output ends with «<!», which «--» makes a comment's opener
  IfBracedEscape,        // «\u{62} in»: the output ends with a name's escape in braces (NameEscapeTail)
  IfLineStartDecrement,  // «\n-- >»: the output ends with «--» at a line's start
  IfTwoDots,             // «.. .x»: the output ends with «..», which a «.» makes a spread
};

// Would a "/" that the output ends with and the byte `next` written right
// after it open a comment? «a/ /re/», «a/ *b» keep their space, and so does
// a comment written after a division's "/" («a/ /*! c */b»).
constexpr bool OpensComment(unsigned char tail, unsigned char next) {
  return tail == '/' && (next == '/' || next == '*');
}

//   «a b»  two word bytes          «a+ +b»  «a- -b»  «a/ /re/»  «a/ *b»
//   «a= >1», «a* *b», «a? .b»  punctuators that would be read as one
//   «1. in», «1. 5»  a number's decimal point and a word
//   «/re/ in x»  a regular expression and a word (flags)
//   «1e- /re/»  a number that the scanner ended with its exponent's sign
//   «a< !--b»  an HTML comment opener in scripts
// and the answers of Fusion's other values.
constexpr Fusion TokensFuse(unsigned char tail, TokenKind last, const TokenHead& n) {
  const bool word = StartsWord(n);
  if (IsNameByte(tail) && word) return Fusion::Yes;
  if ((tail == '+' || tail == '-') && n.c0 == tail) return Fusion::Yes;
  // «a= >1», «a* *b», «a? .b»: punctuators that would be read as one, but a
  // regular expression's "/" («/re/ ==x»), a comment's («a/*!c*/=b»), «++»
  // («a++ ==b») and «?» before a number («a? .5»).
  if (PunctuatorsJoin(tail, n.c0) && last != TokenKind::IncDec && last != TokenKind::Regex &&
      (tail != '/' || last == TokenKind::Division) && !(n.c0 == '.' && n.number))
    return Fusion::Yes;
  if (OpensComment(tail, n.c0)) return Fusion::Yes;
  if (tail == '<' && n.c0 == '!') return Fusion::Yes;
  if (tail == '.' && last == TokenKind::Number && word) return Fusion::Yes;
  // A regular expression's closing "/", which a word right after would give
  // flags; after an HTML-like comment that followed it, the output ends its
  // line instead.
  if (tail == '/' && last == TokenKind::Regex && word) return Fusion::Yes;
  // A number that the scanner ended with its exponent's sign («1e- /re/»,
  // which no valid text has), whose sign would else go to what follows.
  if ((tail == '+' || tail == '-') && last == TokenKind::Number) return Fusion::Yes;
  if (tail == '!' && n.c0 == '-' && n.c1 == '-') return Fusion::IfHtmlOpener;
  if (n.c0 == '.' && !n.number && IsNameByte(tail)) return Fusion::IfInteger;  // an integer ends in a digit
  if (tail == '}' && word) return Fusion::IfBracedEscape;
  if (tail == '-' && n.c0 == '>') return Fusion::IfLineStartDecrement;
  if (tail == '.' && n.c0 == '.') return Fusion::IfTwoDots;
  return Fusion::No;
}

// Does output that ends with `tail` (0 when there is none) stand at a
// line's start? Bitwise, for the plain rule below.
constexpr bool AtLineStart(unsigned char tail) { return (tail == 0) | (tail == '\n') | (tail == '\r'); }

// The plain rule's space before a word that is no delimiter: after white
// space (`spaceBefore`), unless the last word was a delimiter word
// (`afterDelimiter`; after a line comment, that comment's last word: «a; //
// c\nb» keeps «a; b») or the output stands at a line's start. It counts
// where the junction asks for no line break and no space.
// Bitwise, not short-circuit: at every white space of plain code the answer
// follows the text, and a branch on each part would be guessed wrong often.
constexpr bool PlainSpace(unsigned char tail, bool spaceBefore, bool afterDelimiter) {
  return spaceBefore & !AtLineStart(tail) & !afterDelimiter;
}

// What goes before an HTML-like comment that the output keeps with its
// line («<!--x», or «-->x» at a line's start), after output that ends with
// `tail`: at a line's start, a line break unless the output stands at one;
// elsewhere a space after «<», even where the text held none, so that the
// comment's «<» goes on no «<» before it («x = a<<<!--b» gives «x=a<<
// <!--b»), else `separator`, the one the junction gives the gap before the
// comment's first token.
constexpr char HtmlCommentSeparator(unsigned char tail, bool lineStart, char separator) {
  if (lineStart) return AtLineStart(tail) ? 0 : '\n';
  if (tail == '<') return ' ';
  return separator;
}

// Must the text that an include directive brings in stay apart from what
// came before the directive (a CR between them)? Where a line break would
// stay between the two (BreakStays, as if the directive's line break stood
// between them, or `keepsBreak`: the word before keeps the one that stood
// there, «return\n$_INCLUDE_FILE_$ x»), and where their tokens would run
// together (`fuse`, the junction's answer with the output's end read).
constexpr bool IncludedTextStaysApart(TokenKind last, Head head, bool keepsBreak, bool fuse) {
  return keepsBreak || BreakStays(last, head) || fuse;
}

// How the output ends as far as a name's escape goes: within one or right
// after one that is not in braces («\», «\u», «\u{6», «\u0062»), where the
// scanner cuts the escape into words that only the word rules put together
// again; or right after one in braces («\u{62}», «\u{000000062}», any number
// of digits), which a word or a number right after would go on («\u{62}in»
// is one name).
enum class EscapeTail : std::uint8_t { None, Open, Braced };

// `written` and then `held` are the output.
constexpr EscapeTail NameEscapeTail(std::string_view written, std::string_view held) {
  const std::size_t n = held.size() + written.size();
  // The byte `i` places from the end, or -1 before the start.
  const auto back = [&](std::size_t i) -> int {
    if (i >= n) return -1;
    return static_cast<unsigned char>(i < held.size() ? held[held.size() - 1 - i]
                                                      : written[written.size() - 1 - (i - held.size())]);
  };
  const auto hex = [](int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  if (back(0) == '\\') return EscapeTail::Open;
  std::size_t i = 0;
  const bool closed = back(0) == '}';
  if (closed) ++i;
  const std::size_t digits = i;
  while (hex(back(i))) ++i;
  const bool braced = back(i) == '{';
  const bool anyDigit = i > digits;
  if (braced) ++i;
  if (back(i) != 'u' || back(i + 1) != '\\') return EscapeTail::None;
  return closed && braced && anyDigit ? EscapeTail::Braced : EscapeTail::Open;
}

// After a token of kind `last`, does a "/" open a regular expression?
enum class RegexAfter : std::uint8_t { No, Yes, Ask };

// Ask: the answer depends on the context (Context::RegexAllowed): «)»
// closes the head of `if` or a call, «}» a block or an object literal,
// «++» is prefix or postfix, a string is a module's name («import "m"\n/re/»)
// or not, a «.» is the decimal point of «2.» or not. A Keyword here is a
// reserved word; the contextual ones (`of`, `yield`, `await`) are asked by
// name (see IsContextualKeyword).
constexpr RegexAfter RegexAfterKind(TokenKind last) {
  switch (last) {
    case TokenKind::Word: case TokenKind::Number: case TokenKind::Regex: case TokenKind::CloseBracket:
      return RegexAfter::No;
    case TokenKind::CloseParen: case TokenKind::CloseBrace: case TokenKind::IncDec: case TokenKind::Literal:
    case TokenKind::Dot:
      return RegexAfter::Ask;
    default:
      return RegexAfter::Yes;
  }
}

// Reads output text as JavaScript tokens and keeps the context that the
// junction rules ask about. Each call of Read takes the bytes after those
// of the calls before, and where the word rules cut the output into calls
// changes no answer: a literal, a comment, an exponent's sign or a braced
// escape that runs into the end of a call's text is read with the next, and
// punctuator bytes that the next text may go on («=» and «>») are read
// again with it. A name or a number is read as whole where a call's text
// ends in it: the word rules never end a call inside one.
class Context {
 public:
  Context();
  // As a new Context, keeping the stack's room.
  void Reset();
  // For a piece of a larger text: what stood before its start is unknown.
  // A closer with no opener in the piece, or a `yield` or `await` with no
  // function around it in the piece, makes the answers doubtful.
  void StartsInside() { partial_ = true; }
  // For the text of a module, as the caller knows it (an .mjs file): `await`
  // is a keyword at the top, and «<!--» and «-->» are operators, from the
  // start (see HtmlComments).
  void ReadsModule() { module_ = true; }
  // Whether an HTML-like comment («<!--», «-->» at a line's start) may begin
  // after the tokens read: in a script; not in a module, known as one from
  // an import or export declaration read, or ReadsModule. A piece that has
  // read neither cannot tell: the answer is doubtful there.
  bool HtmlComments() {
    metHtmlComment_ = true;
    doubtful_ |= partial_ && !module_;
    return !module_;
  }
  // Whether an HTML-like comment was met, which a module reads as code.
  bool MetHtmlComment() const { return metHtmlComment_; }
  void Read(std::string_view text);
  // Whether a "/" after the tokens read opens a regular expression;
  // `lineBreak`: one stands between them and the "/".
  bool RegexAllowed(bool lineBreak) {
    doubtful_ |= after_.lastDoubtful;
    return exprAllowed_ && !(after_.statementMayEnd && !lineBreak && !after_.newline);
  }
  // Whether a statement may start after the tokens read («;» there is an
  // empty statement, «{» a block).
  bool StatementMayStart() const { return StatementStart(); }
  // Whether the last token is a «}» that closed a block, a function or
  // class declaration's body: what follows it starts a statement of its own.
  bool AfterStatementBrace() const {
    return last_ == Last::CloseBrace && !after_.lastDoubtful &&
           (closed_ == Frame::Block || closed_ == Frame::FunctionBody || closed_ == Frame::ClassDecl);
  }
  // Whether an answer may have differed from the whole text's (see StartsInside).
  bool Doubtful() const { return doubtful_; }
  // How a piece's reading stands to the frames open at its start and at its
  // end, for the joining of pieces to check that each piece read its start
  // as what stood there: statements. `outerClosers` has one entry for each
  // closer whose opener stood before the piece, in order: whether tokens
  // other than such closers were read after it, in the frame it uncovered,
  // before the next. `open` has one entry for each frame open at the end
  // above the piece's start, outermost first: whether a piece that starts
  // there reads it as it is (the «{» of a block or of a function's body),
  // not as an expression's («(», «[», an object literal, the head of `for`)
  // or a class body's, whose elements no statements read alike.
  struct Edges {
    std::vector<bool> outerClosers;
    std::vector<bool> open;
  };
  Edges PieceEdges() const;
  // See TemplateLiteralEnd.
  std::size_t TemplateEnd(std::string_view text, std::size_t open);
  // Whether a `yield` or `await` was read, whose meaning depends on the
  // function around it.
  bool MetYieldOrAwait() const { return metYieldOrAwait_; }
  // Reads on as inside the function that `around` has read up to, as far as
  // `yield` and `await` go, from the template's backtick at `at` on: `around`
  // first ends the arrow functions' expression bodies that end before it
  // («async () => () => {}\n`${await}`», where a semicolon is inserted). In a
  // piece with no function around, what they are is unknown: `around`
  // becomes doubtful.
  void TakeFunctionOf(Context& around, const char* at, const char* end);
  // See RegexAfterParenFrom.
  static RegexAfter ParenFrom(Context& scratch, std::string_view written, std::size_t from, std::string_view held);

 private:
  enum class Frame : std::uint8_t {
    Block,         // statements: a block, the text, a switch, a static block
    FunctionBody,  // statements of a function declaration's body
    FunctionExpr,  // ... of a function expression's or method's body
    ArrowBody,     // ... of an arrow function's body
    ArrowExpr,     // an arrow function's expression body, to the end of that expression
    ClassDecl,     // a class declaration's body
    ClassExpr,     // a class expression's body
    Object,        // an object literal, or braces in an expression (import, patterns)
    ExportList,    // «export { a, b }», «import "m" with { type: "json" }»: a semicolon may be inserted after it
    Paren,         // a parenthesis in an expression: a call, a group
    Head,          // the head of if, while, with, switch, catch
    ForHead,       // the head of for: `of` may be a keyword
    Params,        // a function's or method's parameters: a body may follow
    Bracket,
    Subst,         // a template literal's ${ }
  };
  // The words whose meaning the context follows.
  using Word = WordRole;  // see keywords.h
  // Its flags are bits, so that an Open fills no more than its counters and
  // its offset do (16 bytes where an offset has 8).
  struct Open {
    Frame frame;
    bool generator : 1 = false;     // a function body or Params: `yield` is a keyword inside
    bool async : 1 = false;         // ... `await` is a keyword inside
    bool declaration : 1 = false;   // Params: the body is a function declaration's
    bool ofFunction : 1 = false;    // Params after `function`, or a method's: `yield` and `await` are as in its body
    bool method : 1 = false;        // a method's Params or body, a static block: an element follows it
    bool afterAsync : 1 = false;    // a parenthesis right after `async`: an async arrow's parameters, maybe
    bool headWord : 1 = false;      // a parenthesis right after if, while, with or for: a "/" after it opens a regular expression
    bool functionNext : 1 = false;  // `function` read in this frame: its "(" opens Params
    bool functionDeclaration : 1 = false;
    bool functionGenerator : 1 = false;
    bool functionAsync : 1 = false;
    bool classNext : 1 = false;     // `class` read in this frame: its "{" opens the body
    bool classDeclaration : 1 = false;
    bool outerClassNext : 1 = false;  // ... and one more waits for its body («class A extends class {} {}»)
    bool outerClassDeclaration : 1 = false;
    bool elementStar : 1 = false;   // class body or object: a "*" before a method's name
    bool elementAsync : 1 = false;  // ... `async` before it
    bool keyNext : 1 = false;       // ... an element's name, or a word before it («static», «get»), may come next
    bool methodNext : 1 = false;    // ... a name was read: a «(» opens a method's parameters
    bool asyncNext : 1 = false;     // ... `async` was read there: it makes the method async if a name follows on its line
    bool computedKey : 1 = false;   // Bracket: the computed name of an element of a class
    bool declaring : 1 = false;       // in the names that var, let or const declare
    bool bindingNext : 1 = false;     // ... and a name declared comes next
    bool doubt : 1 = false;           // its kind was decided in a frame of unknown kind
    std::uint32_t ternaries = 0;  // "?" waiting for their ":"
    std::size_t at = 0;           // where it opened, as an offset into all text read
  };
  static_assert(sizeof(Open) <= 8 + sizeof(std::size_t));
  // The kind of the last token, as far as what follows it goes.
  enum class Last : std::uint8_t {
    Start, Name, Keyword, Operand, Dot, Punct, Arrow, CloseParen, CloseBrace, PrefixIncDec, PostfixIncDec,
    Statement,  // a token after which a statement starts: «;», the «{» of a block, a label's «:»
  };

  struct NoStack {};
  explicit Context(NoStack) {}
  // The context as it was before the punctuator bytes that ended the last
  // call's text, when the next may go on with them into another reading:
  // «=» and «>» are «=>», «?.» and «5» are «?» and «.5», «<!-» and «-»
  // open a comment. Those bytes wait in its tail_. Of the stack it keeps
  // only the frames that reading them may change (the arrow functions'
  // expression bodies that they may end, and the frame under those); the
  // `below` frames under them stay as they are. A copy holds none.
  struct BeforeCut {
    std::unique_ptr<Context> context;
    std::size_t below = 0;
    BeforeCut() = default;
    BeforeCut(const BeforeCut&) {}
    BeforeCut& operator=(const BeforeCut&) {
      context.reset();
      return *this;
    }
    BeforeCut(BeforeCut&&) = default;
    BeforeCut& operator=(BeforeCut&&) = default;
  };
  static bool MayGoOn(const char* p, const char* end);
  void SaveBeforeCut();
  void ReadAgainFromCut();
  const char* Step(const char* p, const char* end);
  void ReadToken(unsigned char c1, const char*& p, const char* end);
  bool SkipUnicodeSpace(const char*& p, const char* end);
  void SkipComment(const char*& p, const char* end);
  void ArrowExpressionEdge(const char* p, const char* end);
  void BeforeToken(const char* p, const char* end);
  void ElementEdge(const char* p, const char* end);
  void Token(Last kind, bool exprAllowed);
  // The tokens: each reads the one at p and moves p past it.
  void SlashToken(const char*& p, const char* end);
  void StringToken(const char*& p, const char* end);
  void NumberToken(const char*& p, const char* end);
  void NameToken(const char*& p, const char* end);
  // The words, by what they are to the context; `regex`: a "/" after the
  // word, as a keyword, opens a regular expression.
  void Name(std::string_view name);
  bool DeclaredNameOrLabel();
  bool ElementKey(std::string_view w, Word k, bool regex);
  void PlainName(std::string_view w, Word k);
  void AsyncWord();
  void FunctionWord(bool regex);
  void ClassWord(bool regex);
  void OfWord();
  void YieldOrAwait(Word k);
  void ImportWord(bool regex);
  void OtherKeyword(std::string_view w, Word k, bool regex);
  // The punctuators.
  void BeforePunctuator(const char* p);
  void EqualsOrArrow(const char*& p, const char* end);
  void Less(const char*& p, const char* end);
  void OpenBrace();
  void OpenParen();
  void OpenBracket();
  void Close(char c);
  void CloseBrace(const char*& p, const char* end);
  void Semicolon();
  void Comma();
  void Colon();
  void Question(const char*& p, const char* end);
  void Dots(const char*& p, const char* end);
  void Arrow();
  void PlusOrMinus(const char*& p, const char* end);
  void Star();
  bool StatementStart() const;
  bool InStatements() const;
  // In a piece, the bottom frame is read as statements, but it may be a
  // class body, whose elements no statements read alike: where what was read
  // there is only an element's («m() {}», «static {}», «*g() {}», «class()
  // {}», «function = 1», an element named class or function on the line
  // before its name), the answers are doubtful.
  void ElementInBottom(bool element) {
    if (element && partial_ && stack_.size() == 1) doubtful_ = true;
  }
  const Open* Function() const;  // the innermost function body or class body, or null
  void SkipTemplateText(const char*& p, const char* end);
  void SkipLine(const char*& p, const char* end);

  std::vector<Open> stack_;
  bool exprAllowed_ = true;
  // What the last token tells of the next, which each token sets anew
  // (Token clears them all at once).
  struct AfterToken {
    bool newline = false;          // a line break before the token being read
    bool lastDoubtful = false;     // what the last token allows depends on what stood before the piece
    // The last token is a name after which a statement may end (one that
    // var, let or const declares, the label of break or continue): a "/"
    // after it on the same line divides, as the word rules have it, and
    // opens a regular expression on the next.
    bool statementMayEnd = false;
    bool arrowExprOpened = false;  // an «=>» whose expression body's frame is open
    bool afterAsync = false;       // `async`
    bool nameAfterAsync = false;   // a name right after `async` («async x => {}»)
    bool afterFor = false;         // `for` (or `await` after it)
    bool afterExtends = false;
    bool afterLet = false;         // the name `let`
    bool breakLabelNext = false;   // `break` or `continue`
    bool moduleNameEnd = false;    // a module's name
    bool attributesNext = false;   // the `with` of a module's attributes
  };
  AfterToken after_;
  bool metYieldOrAwait_ = false;
  bool metHtmlComment_ = false;
  // For the token being read, in a class body or an object literal (see
  // ElementEdge): it stands where an element's name may, or it is a «(»
  // that opens a method's parameters.
  bool atKey_ = false;
  bool methodParen_ = false;
  std::size_t edgeAt_ = ~std::size_t{0};  // where that token starts, as an offset like Open::at
  bool inTemplate_ = false;     // the text read ended in template text
  bool partial_ = false;
  bool doubtful_ = false;
  bool bottomUnknown_ = false;  // nor is the frame it starts in known (see ParenFrom)
  bool mismatched_ = false;     // a closer closed another kind of bracket
  std::vector<bool> outerClosers_;  // see Edges
  std::size_t read_ = 0;        // bytes read by earlier calls of Read
  std::size_t tokenAt_ = 0;     // where the token being read starts, as an offset like Open::at
  std::size_t integerEnd_ = ~std::size_t{0};  // where an integer that ended a call's text ends
  const char* readBase_ = nullptr;  // the text of the Read in progress
  const char* incomplete_ = nullptr;  // where a token starts that ran into the end of the text
  std::string tail_;                  // ... kept to be read again with the next text
  BeforeCut beforeCut_;
  bool module_ = false;         // an import or export declaration was read: `await` is a keyword at the top
  bool importStatement_ = false;  // the last token is an `import` where a statement starts
  bool moduleDeclaration_ = false;  // in an import or export declaration that may name a module
  Last last_ = Last::Start;
  Word lastWord_ = Word::Name;  // for Name and Keyword: which word
  Frame closed_ = Frame::Block;  // what the last closer closed
  Open closedOpen_{Frame::Block};
  bool asyncStatementStart_ = false;  // ... and a statement could start before it
  bool arrowAsync_ = false;      // the last «=>» is an async arrow's
  bool letDoubtful_ = false;     // ... which may or may not declare (see Name)
};

// After the «)» that `written` and then `held` end with: Yes when it closes
// the head of `if`, `while`, `for` or `with` («if (a) /re/»), No when it
// closes anything else («f(a) / 2»), as a look back over the output tells;
// Ask where that look meets a literal or goes far, and only the context
// can tell.
// `reached`, when given, is set to how far back the look got: the «(» is
// before it when the answer is Ask. `divisions`, in increasing order, are
// offsets of the output where a "/" was written as a division: the look
// passes them, where alone it could not tell a division from the end of a
// regular expression («(1+a)/(1-a)»).
RegexAfter RegexAfterParen(std::string_view written, std::string_view held, std::size_t* reached = nullptr,
                           std::span<const std::size_t> divisions = {});

// The same question where the look back gave no answer, read forward from
// `from`, an offset of `written` right after a name in code: Ask when the
// answer depends on what stood before `from`. `scratch` is the caller's
// context to read with, whose stack's room is kept from one question to the
// next.
inline RegexAfter RegexAfterParenFrom(Context& scratch, std::string_view written, std::size_t from,
                                      std::string_view held) {
  return Context::ParenFrom(scratch, written, from, held);
}

// After the string or template literal that `written` and then `held` end
// with: Yes after the name of a module («import x from "m"\n/re/», where a
// semicolon is inserted), No after any other; Ask where a line break
// stands between a `from` and the string («var from\n""»).
RegexAfter RegexAfterLiteral(std::string_view written, std::string_view held);

// Does the output, `written` and then `held`, end with a decimal integer
// such as «1» or «1_000», which would take a «.» that follows into itself
// («1 .x» must keep its space; «2.», cut as «2» and «.», is one number)?
bool EndsWithInteger(std::string_view written, std::string_view held);
// Is `number`, as the scanner cuts it, a legacy octal integer and a dot
// («07.»)? That dot is a property's: no decimal point joins «07».
bool IsLegacyOctalAndDot(std::string_view number);

// After the «.» that `written` and then `held` end with: No where it is the
// decimal point of an integer («2./ 1», which the scanner takes apart as «2»
// and «.»), Yes after «...» and after the dot of a property (which no valid
// text has a "/" after).
RegexAfter RegexAfterDot(std::string_view written, std::string_view held);

// The end (past the closing backtick) of the template literal whose opening
// backtick is text[open], with the code in its ${ } read as the context reads
// code; npos when it does not close. A `yield` or `await` in it reads as in
// the function that the context `around` gives, where there is one, and an
// HTML-like comment as in a script or a module, as `around` is one.
// `scratch` is the caller's context to read with, as for RegexAfterParenFrom.
std::size_t TemplateLiteralEnd(Context& scratch, std::string_view text, std::size_t open,
                               const std::function<Context&()>& around = {});

// Whether the «.» right before `end` is the last of a spread's «...», after
// which a name may be a keyword («[...typeof x]», «f(...await y)»), rather
// than a property's dot («a.in», «....in»). The dots are read as the scanner
// reads them (see Tail::IntegerEndsAt in junction.cc). `begin` bounds the
// look back.
bool EndsSpread(const char* begin, const char* end);

