// The state of a run: one frame per file in progress, so that included
// files nest, and the run they belong to, whose result comes back as a value.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "minifier/diagnostics.h"
#include "minifier/includer.h"
#include "minifier/javascript_text.h"
#include "minifier/junction.h"
#include "minifier/options.h"
#include "minifier/source_map.h"
#include "tokenizer/language.h"

struct JsRun;

inline constexpr int kMaxIncludeDepth = 256;

// One frame of the minifier's state: the state of one run.
struct recData {
  std::string Pending;      // delimiters held back before they are written
  std::string Closer;       // what ends the literal or comment in progress
  bool InLiteral = false;
  bool InComment = false;
  bool IncludeNext = false;  // the next word names a file to include
  std::string Output;        // the minified text of this run so far
  recData* Parent = nullptr;
  JsRun* run = nullptr;              // the outermost run this frame belongs to
  CompileScriptData* scan = nullptr;  // the engine's run of this frame's text

  // Beyond the word rules' own fields: where the run is and what came before.
  std::string_view Text;     // the run's text; words are views into it
  std::string FileName;      // as given; empty for text from the editor
  std::string Folder;        // the folder of its file, where its includes are looked for first
  std::string FileKey;       // identity of the file, for include cycles
  // The path whose identity FileKey is to be, worked out on the first
  // include: most files include nothing, and the identity (a canonical path)
  // costs a system call for every folder in it.
  std::string FileKeyPath;
  int Depth = 1;             // 1 for an outermost run
  Gap gap = Gap::None;
  TokenKind last = TokenKind::Start;
  bool lastKeepsLineBreak = false;  // last token is return/break/continue/throw/yield
  bool lastContextual = false;  // last token is `of`, `yield` or `await`: the context tells what it is
  Context context;              // reads the output back where the junction rules ask it
  // A reading of its own for the look back and the ends of templates, its
  // stack's room kept from one question to the next.
  Context scratch;
  std::size_t contextRead = 0;  // how much of Output and Pending it has read
  // Offsets of Output right after a name in code, some 128 bytes apart, the
  // last few thousand: where the look back may read forward from (see
  // RegexAfterParenFrom).
  std::vector<std::size_t> checkpoints;
  std::size_t nextCheckpoint = 0;
  // Offsets of Output and Pending where a "/" was written as a division,
  // the last few thousand (see RegexAfterParen).
  std::vector<std::size_t> divisions;
  bool expectCloserWord = false;  // the last result was a closer
  bool blockCommentOpening = false;  // a "/" followed by "*" was seen
  bool afterLineComment = false;            // the last word was a line comment's text
  bool lineCommentEndsWithDelimiter = false;  // ... and its last word a delimiter word
  LiteralKind literal = LiteralKind::None;
  std::size_t literalStart = 0;  // offset of the opening byte, for diagnostics
  bool literalReported = false;  // a diagnostic was given for the literal open
  bool regexInClass = false;
  std::size_t templateEnd = 0;  // past the closing backtick of the template literal open
  std::size_t includeOffset = 0;  // where the include's file name stands
  // The word rules may take runs of plain code in one loop (see
  // TakePlainRun): not in a text with the include directive, nor when the
  // descriptor's hook is not JsNextWord itself (a test's hook that wraps it
  // wants every word).
  bool plainRuns = false;
  bool gapWindows = false;  // ... and within them the 64-byte windows (see MinifyOptions::gapWindows)
  bool lookBack = true;     // see MinifyOptions::lookBack
  bool compact = false;     // see MinifyOptions::compact
  LegalComments legal = LegalComments::None;
  // For a source map: where the output stops following the text byte for
  // byte (see MapMark), when one is made; the text's number among the
  // run's sources.
  bool mapping = false;
  std::uint32_t source = 0;
  std::vector<MapMark> marks;
  LineCounter lines;  // the lines of the frame's diagnostics
};

// How an outermost run ended, for a piece of a larger text: `clean` when
// nothing was left open (literal, comment, include, a line comment's rule for
// the next word), a break or space not yet written, or a restricted word
// before it; and the kind of its last token.
struct RunEnd {
  bool clean = false;
  // Whether an answer of the context depended on what stood before the text
  // (see Context::StartsInside): a piece's result then cannot stand for the
  // whole text's, the last piece's neither.
  bool doubtful = false;
  // For a piece: how its reading stands to the frames open at its start and
  // end (see Context::Edges), for the join to check them against the pieces
  // before.
  Context::Edges edges;
  TokenKind last = TokenKind::Start;
};

// What one outermost run made.
struct MinifyResult {
  std::string text;
  std::vector<Diagnostic> diagnostics;  // in order of discovery
  std::vector<std::string> includedFiles;  // the files that includes read, in order
  // For a source map, when the options ask for one: the sources (the text
  // first, then each included file) and the marks of the output.
  std::vector<MapSource> mapSources;
  std::deque<std::string> mapTexts;  // the texts of included files, which mapSources view
  std::vector<MapMark> marks;
  std::int32_t lineEnds = 0;  // the engine's count of words that ended a line in the text
  RunEnd end;
};

// Where an outermost run starts.
struct RunStart {
  std::string_view text;
  std::string fileName;  // as given; empty for text from the editor
  std::string folder;    // where its includes are looked for first
  std::string keyPath;   // the path of its file, for include cycles
  bool piece = false;        // a piece of a larger text (see pieces.cc)
  bool pieceInside = false;  // ... that does not start at the text's start
  std::string buffer;        // storage for the output, whose capacity the run takes
};

// The state of one outermost run and of the runs of its includes.
struct JsRun {
  JsRun(const ULSLanguage& language, const MinifyOptions& options, const Includer& includer)
      : language(language), options(options), includer(includer) {}
  const ULSLanguage& language;
  const MinifyOptions& options;
  const Includer& includer;
  recData* top = nullptr;  // the innermost frame in progress
  // What the next frame is to be called.
  std::string nextFileName, nextFileKey, nextFileKeyPath, nextFileFolder;
  bool piece = false, pieceInside = false;
  std::string buffer;
  // The minified text of each included file by its identity: a file
  // included many times is read and minified once.
  struct Included {
    std::string text;
    std::vector<MapMark> marks;  // from the text's start
  };
  std::unordered_map<std::string, Included> includeCache;
  // The legal comments the outermost run moves to its end, each once.
  std::vector<std::string> endComments;
  // The include directive's step, which the word rules call: the file
  // `name`'s minified text goes into the frame's Output, or a diagnostic
  // says why not. The run sets it, so that the rules call no file above them.
  void (*include)(recData& including, const std::string& name) = nullptr;
  MinifyResult result;
};
