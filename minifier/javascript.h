// The JavaScript minifier: its language descriptor, the stack of state frames
// (one per run in progress, so that included files nest), the result of the
// outermost run, and the processing of one file into another.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "minifier/junction.h"
#include "minifier/line_breaks.h"
#include "minifier/map_chain.h"
#include "minifier/source_map.h"
#include "tokenizer/language.h"
#include "tokenizer/lexical.h"

inline constexpr std::string_view kIncludeDirective = "$_INCLUDE_FILE_$";

// What the input had between the last token written and the next one.
enum class Gap : std::uint8_t { None, Space, Break };

// Which literal a frame is inside, when InLiteral is set.
enum class LiteralKind : std::uint8_t { None, String, Template, Regex, Hashbang, HtmlComment };

// What becomes of legal comments: those that start with «/*!» or «//!», or
// hold «@license» or «@preserve».
enum class LegalComments : std::uint8_t {
  None,    // they go, as every comment does
  Inline,  // each stays where it stands, byte for byte
  Eof,     // each goes, once, to the end of the output
};

// One frame of the minifier's state: the state of one run.
struct recData {
  std::string Pending;      // delimiters held back before they are written
  std::string Closer;       // what ends the literal or comment in progress
  bool InLiteral = false;
  bool InComment = false;
  bool IncludeNext = false;  // the next word names a file to include
  std::string Output;        // the minified text of this run so far
  recData* Parent = nullptr;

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
  bool gapWindows = false;  // ... and within them the 64-byte windows (see UseGapWindows)
  bool lookBack = true;     // see UseLookBack
  bool compact = false;     // see UseCompact
  LegalComments legal = LegalComments::None;
  // For a source map: where the output stops following the text byte for
  // byte (see MapMark), when one is made; the text's number among the
  // run's sources.
  bool mapping = false;
  std::uint32_t source = 0;
  std::vector<MapMark> marks;
  // Where the last diagnostic's line was counted to: diagnostics come mostly
  // in order, and each counts on from there.
  std::size_t countedTo = 0;
  LinePlace counted;
};

// What a diagnostic or a failure is about, for programs that act on it
// rather than show its message; the library's trimwell_diagnostic_code
// has the same values in the same order.
enum class DiagnosticCode {
  Other,
  BadOption,
  OutOfMemory,
  Unreadable,
  Unwritable,
  TargetIsSource,
  IncludesOff,
  IncludeUnreadable,
  IncludeCycle,
  IncludesTooDeep,
  BadIncludeName,
  OutputLimit,
  UnterminatedString,
  UnterminatedTemplate,
  UnterminatedRegex,
  UnterminatedComment,
  UnexpectedByte,
  Internal,
  BadInputMap,
};

struct Diagnostic {
  enum Severity { Warning, Error } severity;
  std::string file;
  std::int64_t line = 0;  // 1-based, 0: none
  std::int64_t column = 0;  // 1-based, in bytes
  std::string message;
  DiagnosticCode code = DiagnosticCode::Other;
  // "app.js:10:5: error: unterminated string literal"
  std::string Format() const;
};

// The failures that end a file's minification: an include cycle, includes
// nested too deep, a source or target that cannot be read or written.
class MinifyError : public std::runtime_error {
 public:
  MinifyError(DiagnosticCode code, const std::string& message) : std::runtime_error(message), code(code) {}
  DiagnosticCode code;
};

extern ULSLanguage JavaScriptLanguage;
extern constinit thread_local recData* CurrentState;

// The most output a run may make through its includes, unless set.
inline constexpr std::size_t kDefaultOutputLimit = std::size_t{1} << 30;

// The minifier's state on this thread, beyond its frames: the result of the
// most recent outermost run, what that run found wrong (in order of
// discovery), and what the next run's frame is to be called. One object, so
// that a thread ends with one destructor: mingw-w64's runtime crashed
// destroying several thread-locals of this file one by one.
struct MinifierThreadState {
  std::string ResultText;
  std::vector<Diagnostic> Diagnostics;
  std::string NextFileName;
  std::string NextFileKey;
  std::string NextFileKeyPath;
  std::string NextFileFolder;
  // The files that includes read in the outermost run, in order, and the
  // minified text of each by its identity: a file included many times is
  // read and minified once.
  std::vector<std::string> IncludedFiles;
  struct Included {
    std::string text;
    std::vector<MapMark> marks;  // from the text's start
  };
  std::unordered_map<std::string, Included> IncludeCache;
  // Whether runs mark their output for a source map; the sources and marks
  // of the last outermost run.
  bool SourceMaps = false;
  bool InlineMaps = false;
  bool SourcesContent = true;
  std::vector<MapSource> MapSources;
  std::deque<std::string> MapIncludedTexts;  // the texts of included files, for MapSources
  std::vector<MapMark> MapMarks;
  // The most output a run may make through its includes.
  std::size_t OutputLimit = kDefaultOutputLimit;
  LegalComments Legal = LegalComments::None;
  // The legal comments the outermost run moves to its end, each once.
  std::vector<std::string> EndComments;
  // The text of the file being minified by the outermost ProcessFile. Kept,
  // like ResultText's buffer, from one file to the next: a batch on several
  // threads spent more time allocating and faulting in fresh buffers (which
  // takes a lock of the whole process) than minifying.
  std::string SourceText;
  // Large texts are minified in pieces on this many threads (0: one per
  // core; 1: never in pieces), pieces of at least PieceBytes (see pieces.cc).
  unsigned PieceThreads = 0;
  std::size_t PieceBytes = std::size_t{1} << 20;
  bool InPieces = false;  // this thread runs a piece
  bool PieceInside = false;  // ... that does not start at the text's start
  // How the last outermost run ended: `clean` when nothing was left open
  // (literal, comment, include, a line comment's rule for the next word), a
  // break or space not yet written, or a word that keeps the line break
  // after it (KeepsLineBreakAfter) before it; and the kind of its last token.
  bool LastRunClean = false;
  // Whether an answer of the context in that run depended on what stood
  // before its text (see Context::StartsInside): a piece's result then
  // cannot stand for the whole text's, the last piece's neither.
  bool LastRunDoubtful = false;
  // For a piece: how its reading stands to the frames open at its start and
  // end (see Context::Edges), for the join to check them against the
  // pieces before.
  Context::Edges LastRunEdges;
  TokenKind LastRunLast = TokenKind::Start;
  // Whether the word rules take runs of plain code in one loop rather than
  // word by word. Both give the same output; tests turn the loop off to
  // check that.
  bool PlainRuns = true;
  bool GapWindows = true;
  bool LookBack = true;
  bool Compact = false;
  bool Module = false;
  bool Includes = true;
  bool MakeFolders = false;  // WriteLastRun makes the target's missing folders
};
extern thread_local MinifierThreadState ThisThread;
// Out of line, so that callers reach the thread's state through one
// function: GCC 12's UBSan reports a null pointer, wrongly, where tests
// inline several accesses to a thread_local with a dynamic initializer.
std::string& ResultText();
std::vector<Diagnostic>& Diagnostics();
// The files that includes read in the last outermost run on this thread.
std::vector<std::string>& IncludedFiles();
// The most output a run may make through its includes (1 GiB unless set):
// includes that fan out grow it exponentially with their depth.
void UseOutputLimit(std::size_t bytes);
// What becomes of legal comments (none by default).
void UseLegalComments(LegalComments legal);
// Source maps, none by default: a file beside each target («app.min.js.map»,
// named by a comment at the output's end), or a data URL in that comment.
// With either, MapSources and MapMarks of ThisThread describe the last
// outermost run.
enum class SourceMaps : std::uint8_t { None, File, Inline };
void UseSourceMaps(SourceMaps maps, bool withSourcesContent = true);

// Gives ResultText the source map of the last outermost run as
// UseSourceMaps says, for the output `target` ("" for standard output,
// which takes an inline map only): a comment that names `target`.map,
// whose JSON it returns to be written there, or the map in a data URL (and
// then returns "").
// With `chained`, the map is composed with it (see ChainSourceMaps).
std::string AttachSourceMap(const std::string& target, const InputSourceMap* chained = nullptr);
// The source map of the last outermost run as JSON, for the output `target`
// ("" for one that is no file): the sources are named relative to its folder.
// With `chained`, the map of the run's text, the two are composed.
std::string LastRunSourceMap(const std::string& target, const InputSourceMap* chained = nullptr);
// The map of the outermost text that `request` asks for (see LoadInputMap),
// when the run makes a map: a map that the text's comment names but that
// cannot be read becomes a warning among the run's diagnostics; a named map
// that cannot be read or one that is malformed throws MinifyError.
std::optional<InputSourceMap> LastRunInputMap(const InputMapRequest& request, std::string_view text,
                                              const std::string& textName);
// Whether the include directive reads files (the default); when off, each
// include is an error.
void UseIncludes(bool on);
// Whether WriteLastRun makes the folders that a target lacks, once it has
// something to write (off by default).
void UseMakeFolders(bool on);
// Whether the word rules take runs of plain code in one loop (the default)
// or every word from the engine; tests compare the two.
void UsePlainRuns(bool on);
// Whether the plain-run loop takes code 64 bytes at a time where the
// processor can (the default), or token by token; tests compare the two.
void UseGapWindows(bool on);
// Whether a «)» or a string before a "/" is settled by a look back over the
// output (the default), or always by reading the output back as tokens;
// tests compare the two.
void UseLookBack(bool on);
// The smaller output, off by default: a «;» right before «}» goes where it
// ends a statement, a line break after the «}» of a block or a declaration
// goes before what begins no statement of its own, and no space is left
// where a comment stood but to keep tokens apart. It takes every word from
// the engine and the context, in one run: several times slower.
void UseCompact(bool on);
// Whether the texts are modules (off by default: each is read as a script
// until an import or export declaration in it says otherwise): `await` is a
// keyword at the top, and «<!--» begins no comment.
void UseModule(bool on);
// How many threads may minify one large text in pieces (0: one per core,
// 1: none), and the least size of a piece; tests make pieces small.
void UsePieces(unsigned threads, std::size_t pieceBytes = std::size_t{1} << 20);
// The cores this process may run on: those of its affinity mask where the
// system has one (taskset, a container's CPU set), else all the machine's.
unsigned UsableCores();

// Minifies a large outermost text in pieces on several threads, into
// ResultText; false, having changed nothing, when the text is not cut or a
// piece ended where the cut was not clean (RunJavaScript then runs it whole).
bool MinifyInPieces(std::string_view text);

inline constexpr int kMaxIncludeDepth = 256;

void RegisterJavaScript();
void JsBegin(std::int32_t UserData);
void JsEnd(std::int32_t UserData);
std::string_view JsNextWord(std::string_view Word, WordInfo Info, std::int32_t UserData);

// Minifies `text` into ResultText (or, inside a run, into the enclosing
// frame's Output). `fileName` names the text in diagnostics. If an exception
// passes through, the frames of the runs it ended are released, so the stack
// is as it was before the call.
void RunJavaScript(std::string_view text, std::string_view fileName = {});

// Minifies the file `source`. Outside any run, writes the result to `target`
// and returns true; returns false without writing when the run found an error
// (see Diagnostics). Throws MinifyError when the source cannot be read or the
// target cannot be written. Inside a run (an include), the result lands in the
// including frame's Output, and an unreadable file becomes a diagnostic.
// The map of the source before it (`inputMap`) is composed with the
// output's map, when one is made.
bool ProcessFile(const std::string& source, const std::string& target, const InputMapRequest& inputMap = {});

// The outermost run's end, as ProcessFile has it: writes ResultText (with
// its source map as UseSourceMaps says) to `target` and returns true, or
// returns false without writing when the run found an error. The output and
// its map are written whole before either replaces its old file (see
// file_access::WriteFiles). Throws MinifyError when the target or its map
// cannot be written, or would replace the file `source` (when given).
// `chained` is the map of the text before, to be composed with the output's.
bool WriteLastRun(const std::string& target, const std::string& source = {},
                  const InputSourceMap* chained = nullptr);

bool HasErrors(const std::vector<Diagnostic>& diagnostics);
