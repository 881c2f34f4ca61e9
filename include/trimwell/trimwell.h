/* Trimwell: a JavaScript minifier, as a library.
 *
 * Comments and needless white space go; string, template and regular
 * expression literals stay byte for byte. The directive
 * `$_INCLUDE_FILE_$ name` is replaced by the minified text of name.js when
 * includes are asked for (`includes`; they are off by default, so that a
 * text from elsewhere reads no file).
 *
 * The library's interface is the C one: plain structs, no exceptions cross
 * it, for C and for any language's foreign-function interface. The C++
 * interface in namespace trimwell is written in this header over the C one,
 * so that it is compiled with the program's own standard library and its
 * ABI (-D_GLIBCXX_USE_CXX11_ABI=0 among them); it needs C++17 (define
 * TRIMWELL_C_ONLY for the C interface alone in older C++). Calls on
 * different threads are independent; the library prints nothing and ends no
 * process: what goes wrong comes back as diagnostics.
 */
#ifndef TRIMWELL_TRIMWELL_H
#define TRIMWELL_TRIMWELL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* The version of this header; trimwell_version() gives the library's. */
#define TRIMWELL_VERSION_MAJOR 0
#define TRIMWELL_VERSION_MINOR 1
#define TRIMWELL_VERSION_PATCH 0
#define TRIMWELL_VERSION_STRING "0.1.0"

/* The most output a call makes through includes unless told (1 GiB). */
#define TRIMWELL_DEFAULT_MAX_OUTPUT ((size_t)1 << 30)

#if defined(_WIN32) && defined(TRIMWELL_SHARED)
#if defined(TRIMWELL_BUILDING)
#define TRIMWELL_API __declspec(dllexport)
#else
#define TRIMWELL_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) && !defined(_WIN32)
#define TRIMWELL_API __attribute__((visibility("default")))
#else
#define TRIMWELL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What becomes of legal comments: those that start with an exclamation
 * mark (a line comment "//!" or its block form), or hold "@license" or
 * "@preserve". */
enum trimwell_legal_comments {
  TRIMWELL_LEGAL_NONE = 0,   /* they go, as every comment does */
  TRIMWELL_LEGAL_INLINE = 1, /* each stays where it stands */
  TRIMWELL_LEGAL_EOF = 2     /* each goes, once, to the end of the output */
};

enum trimwell_source_map {
  TRIMWELL_MAP_NONE = 0,
  /* trimwell_minify: the map comes back in `map`. trimwell_minify_file:
   * it is written beside the target (app.min.js.map) and named by a comment
   * at the output's end. */
  TRIMWELL_MAP_SEPARATE = 1,
  /* In a data URL in a comment at the output's end. */
  TRIMWELL_MAP_INLINE = 2
};

enum trimwell_severity { TRIMWELL_WARNING = 0, TRIMWELL_ERROR = 1 };

/* What a diagnostic is about, for a program that acts on it rather than
 * shows its message. Values are only ever added, at the end. */
enum trimwell_diagnostic_code {
  TRIMWELL_DIAG_OTHER = 0,
  TRIMWELL_DIAG_BAD_OPTION = 1,             /* an option or argument out of range */
  TRIMWELL_DIAG_OUT_OF_MEMORY = 2,
  TRIMWELL_DIAG_UNREADABLE = 3,             /* the source file cannot be read */
  TRIMWELL_DIAG_UNWRITABLE = 4,             /* the target, its map or its folder cannot be written */
  TRIMWELL_DIAG_TARGET_IS_SOURCE = 5,       /* the target or its map is the source */
  TRIMWELL_DIAG_INCLUDES_OFF = 6,           /* an include directive while includes are off */
  TRIMWELL_DIAG_INCLUDE_UNREADABLE = 7,     /* an included file cannot be read */
  TRIMWELL_DIAG_INCLUDE_CYCLE = 8,
  TRIMWELL_DIAG_INCLUDES_TOO_DEEP = 9,
  TRIMWELL_DIAG_BAD_INCLUDE_NAME = 10,      /* an include's name that is no file name */
  TRIMWELL_DIAG_OUTPUT_LIMIT = 11,          /* includes would pass max_output */
  TRIMWELL_DIAG_UNTERMINATED_STRING = 12,   /* also a line break in a string */
  TRIMWELL_DIAG_UNTERMINATED_TEMPLATE = 13,
  TRIMWELL_DIAG_UNTERMINATED_REGEX = 14,
  TRIMWELL_DIAG_UNTERMINATED_COMMENT = 15,
  TRIMWELL_DIAG_UNEXPECTED_BYTE = 16,       /* a control byte that is no JavaScript */
  TRIMWELL_DIAG_INTERNAL = 17,              /* a fault inside the library, to be reported */
  TRIMWELL_DIAG_BAD_INPUT_MAP = 18          /* the input source map is malformed */
};

/* Every field's zero is its default, so `trimwell_options o = {0};` asks
 * for the defaults, as trimwell_options_init does. */
typedef struct trimwell_options {
  /* sizeof(trimwell_options) as the caller was compiled with it, so that
   * the struct can grow: the library reads no field past it, and takes
   * the default for the fields it does not reach. 0 stands for the size of
   * this first version of the struct (up to and with `module`). */
  size_t struct_size;
  int compact;            /* the smaller, slower output (--compact) */
  int legal_comments;     /* enum trimwell_legal_comments */
  int source_map;         /* enum trimwell_source_map */
  int no_sources_content; /* the sources' texts stay out of the map */
  const char* file_name;  /* names the text in diagnostics and the map; NULL: none */
  /* Whether the include directive reads files: off by default, so that a
   * text from elsewhere reads nothing from the file system. */
  int includes;
  /* Where trimwell_minify looks for a text's includes first; then, as
   * for any include, in the current folder (NULL or "": there only). A
   * file's includes are looked for beside the file that holds them, then
   * in the current folder, as the command line does: this does not apply
   * to them. */
  const char* include_folder;
  size_t max_output;      /* the most output includes may make; 0: TRIMWELL_DEFAULT_MAX_OUTPUT */
  /* The most threads one call may take for one large text, the calling
   * one among them; 0 and 1: the calling thread alone. One call never
   * starts more, so calls from a pool of threads do not multiply them. */
  unsigned threads;
  int make_folders;       /* trimwell_minify_file makes the target's folders */
  /* The text is a module: `await` is a keyword at the top, and "<!--"
   * begins no comment. Otherwise it is read as a script until an import or
   * export declaration in it shows it to be a module. trimwell_minify_file
   * takes a source whose name ends in ".mjs" for a module either way. */
  int module;
  /* The source map of the text before it, which the output's map (when
   * one is made) is composed with, so that its positions lead back to the
   * sources of that map (a TypeScript or Babel source): NULL, none; "", the
   * map that the text's last `//# sourceMappingURL=` line names, a data
   * URL or a file relative to the text's file (file_name, or the source of
   * trimwell_minify_file; the current folder for a text of no file), in its
   * folder or below it (one elsewhere is a warning and is not read); a text
   * that starts with "{", the map's JSON itself; anything else, the path of
   * the map file. A map the comment names that cannot be read is a warning
   * and chains nothing; a named file that cannot be read is an error
   * (TRIMWELL_DIAG_UNREADABLE), and so is a malformed map
   * (TRIMWELL_DIAG_BAD_INPUT_MAP). The sources of the input map are named
   * relative to the output's map, their contents carried over. */
  const char* input_source_map;
} trimwell_options;

/* A finding: `line` and `column` (1-based, bytes; 64 bits, as a text may
 * be longer than 2 GiB) are 0 for a failure that concerns the whole job,
 * such as an unreadable file or an include cycle. */
typedef struct trimwell_diagnostic {
  int severity; /* enum trimwell_severity */
  const char* file;
  int64_t line;
  int64_t column;
  const char* message;
  int code;     /* enum trimwell_diagnostic_code */
} trimwell_diagnostic;

typedef struct trimwell_result {
  int ok;           /* no error: the output was made (and written) */
  /* The minified text, NUL-terminated; "" when not ok, and for a file. */
  const char* code;
  size_t code_size;
  const char* map;  /* the source map (TRIMWELL_MAP_SEPARATE) or NULL */
  size_t map_size;
  const trimwell_diagnostic* diagnostics;
  size_t diagnostic_count;
  /* When trimwell_minify is not ok: the output as far as the run got, to
   * be shown beside the diagnostics, never to be used; otherwise "". */
  const char* partial;
  size_t partial_size;
  /* The files that includes read, in order. */
  const char* const* included;
  size_t included_count;
} trimwell_result;

/* The defaults: every field zero, struct_size the caller's
 * sizeof(trimwell_options) (it is in the header so that the size is the one
 * the caller was compiled with). Legal comments go, no source map, no
 * includes, output up to 1 GiB, one thread. The C interface needs C99. */
static inline void trimwell_options_init(trimwell_options* options) {
  if (options == NULL) return;
  memset(options, 0, sizeof *options);
  options->struct_size = sizeof *options;
}

/* Minifies `size` bytes at `code`; `options` NULL takes the defaults. The
 * result is NULL only when not even it could be allocated; free it with
 * trimwell_result_free. */
TRIMWELL_API trimwell_result* trimwell_minify(const char* code, size_t size, const trimwell_options* options);

/* Minifies the file `source` into `target` (NULL or "": app.js into
 * app.min.js beside it). The target and its map are replaced whole or not
 * at all; a target (or map) that is the source, a folder or a read-only
 * file is an error. `code` is "" in this result. */
TRIMWELL_API trimwell_result* trimwell_minify_file(const char* source, const char* target,
                                                   const trimwell_options* options);

/* Minifies `size` bytes at `code`, a text with no file of its own
 * (standard input, an editor), into the file `target`, which must be
 * named; a separate source map goes beside it, as for a file. */
TRIMWELL_API trimwell_result* trimwell_minify_to_file(const char* code, size_t size, const char* target,
                                                      const trimwell_options* options);

TRIMWELL_API void trimwell_result_free(trimwell_result* result);

/* Removes the temporary files of the writes in progress on every thread,
 * leaving their targets as they were, or, for an output and its source map
 * whose renames have begun, completes them: for a handler of SIGINT or
 * SIGTERM that then ends the process. Safe in a signal handler. */
TRIMWELL_API void trimwell_remove_temporary_files(void);

/* The cores this process may run on (its affinity mask, a container's CPU
 * set): a `threads` for a program that has the machine to itself. */
TRIMWELL_API unsigned trimwell_usable_cores(void);

/* The library's version, "0.1.0". */
TRIMWELL_API const char* trimwell_version(void);

#ifdef __cplusplus
}  // extern "C"
#endif

/* C++ before C++17 takes the C interface alone, with TRIMWELL_C_ONLY
 * defined before this header. */
#if defined(__cplusplus) && !defined(TRIMWELL_C_ONLY)

#if __cplusplus < 201703L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)
#error Trimwell's C++ interface needs C++17; use trimwell.h's C interface
#endif

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trimwell {

enum class LegalComments { None = TRIMWELL_LEGAL_NONE, Inline = TRIMWELL_LEGAL_INLINE, Eof = TRIMWELL_LEGAL_EOF };
enum class SourceMap { None = TRIMWELL_MAP_NONE, Separate = TRIMWELL_MAP_SEPARATE, Inline = TRIMWELL_MAP_INLINE };

// See trimwell_diagnostic_code.
enum class DiagnosticCode {
  Other = TRIMWELL_DIAG_OTHER,
  BadOption = TRIMWELL_DIAG_BAD_OPTION,
  OutOfMemory = TRIMWELL_DIAG_OUT_OF_MEMORY,
  Unreadable = TRIMWELL_DIAG_UNREADABLE,
  Unwritable = TRIMWELL_DIAG_UNWRITABLE,
  TargetIsSource = TRIMWELL_DIAG_TARGET_IS_SOURCE,
  IncludesOff = TRIMWELL_DIAG_INCLUDES_OFF,
  IncludeUnreadable = TRIMWELL_DIAG_INCLUDE_UNREADABLE,
  IncludeCycle = TRIMWELL_DIAG_INCLUDE_CYCLE,
  IncludesTooDeep = TRIMWELL_DIAG_INCLUDES_TOO_DEEP,
  BadIncludeName = TRIMWELL_DIAG_BAD_INCLUDE_NAME,
  OutputLimit = TRIMWELL_DIAG_OUTPUT_LIMIT,
  UnterminatedString = TRIMWELL_DIAG_UNTERMINATED_STRING,
  UnterminatedTemplate = TRIMWELL_DIAG_UNTERMINATED_TEMPLATE,
  UnterminatedRegex = TRIMWELL_DIAG_UNTERMINATED_REGEX,
  UnterminatedComment = TRIMWELL_DIAG_UNTERMINATED_COMMENT,
  UnexpectedByte = TRIMWELL_DIAG_UNEXPECTED_BYTE,
  Internal = TRIMWELL_DIAG_INTERNAL,
  BadInputMap = TRIMWELL_DIAG_BAD_INPUT_MAP,
};

// The same options as trimwell_options, with the same defaults.
struct Options {
  bool compact = false;
  LegalComments legalComments = LegalComments::None;
  SourceMap sourceMap = SourceMap::None;
  bool sourcesContent = true;
  std::string fileName;       // names a text in diagnostics and the map
  bool includes = false;      // off unless asked for: see trimwell_options
  std::string includeFolder;  // see trimwell_options
  std::size_t maxOutput = TRIMWELL_DEFAULT_MAX_OUTPUT;  // 0: the default too
  unsigned threads = 1;       // 0 and 1: the calling thread alone; see trimwell_options
  bool makeFolders = false;
  bool module = false;        // see trimwell_options
  // See trimwell_options' input_source_map: none, "" for the text's
  // comment, a map's JSON, or a map file.
  std::optional<std::string> inputSourceMap;
};

struct Diagnostic {
  enum Severity { Warning = TRIMWELL_WARNING, Error = TRIMWELL_ERROR } severity = Error;
  std::string file;
  std::int64_t line = 0;  // 0: no position
  std::int64_t column = 0;
  std::string message;
  DiagnosticCode code = DiagnosticCode::Other;
  // "app.js:10:5: error: unterminated string literal", or without a
  // position "error: include cycle: app.js -> b.js -> app.js"
  std::string Format() const {
    std::string s;
    if (line > 0) {
      s = file.empty() ? std::string("<text>") : file;
      s += ':' + std::to_string(line) + ':' + std::to_string(column) + ": ";
    }
    s += severity == Error ? "error: " : "warning: ";
    return s + message;
  }
};

struct Result {
  bool ok = false;
  std::string code;     // the minified text; empty when not ok
  std::string partial;  // when not ok: the output as far as the run got, to be shown, never used
  std::string map;      // SourceMap::Separate
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> included;  // the files includes read, in order
};

struct FileResult {
  bool written = false;
  std::string source, target;
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> included;
};

// The target of a source path: ".min" goes before the first "." of the file
// name, ignoring the dots that start it, or at the end when there is none.
//   app.js -> app.min.js     lib.ui.core.js -> lib.min.ui.core.js
//   README -> README.min     web.v2/app.js -> web.v2/app.min.js
inline std::string OutputPathFor(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.rfind('/');
#endif
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  while (name < path.size() && path[name] == '.') ++name;  // ".eslintrc.js"
  const std::size_t dot = path.find('.', name);
  std::string target = path;
  if (dot == std::string::npos)
    target += ".min";
  else
    target.insert(dot, ".min");
  return target;
}

namespace detail {

// The C options for `o`; they point into `o`, which must outlive them.
inline trimwell_options ToC(const Options& o) {
  trimwell_options c;
  trimwell_options_init(&c);
  c.compact = o.compact;
  c.legal_comments = static_cast<int>(o.legalComments);
  c.source_map = static_cast<int>(o.sourceMap);
  c.no_sources_content = !o.sourcesContent;
  c.file_name = o.fileName.empty() ? nullptr : o.fileName.c_str();
  c.includes = o.includes;
  c.include_folder = o.includeFolder.c_str();
  c.max_output = o.maxOutput;
  c.threads = o.threads;
  c.make_folders = o.makeFolders;
  c.module = o.module;
  c.input_source_map = o.inputSourceMap ? o.inputSourceMap->c_str() : nullptr;
  return c;
}

// Frees the C result when the C++ one has been taken from it. A call that
// ran out of memory throws std::bad_alloc, and one that met a fault inside
// the library std::runtime_error, as C++ calls do.
struct Held {
  trimwell_result* r;
  explicit Held(trimwell_result* result) : r(result) {
    if (r == nullptr) throw std::bad_alloc();
    for (std::size_t i = 0; i < r->diagnostic_count; ++i) {
      const trimwell_diagnostic& d = r->diagnostics[i];
      if (d.code != TRIMWELL_DIAG_OUT_OF_MEMORY && d.code != TRIMWELL_DIAG_INTERNAL) continue;
      const bool memory = d.code == TRIMWELL_DIAG_OUT_OF_MEMORY;
      const std::string what = d.message != nullptr ? d.message : "";
      trimwell_result_free(r);
      if (memory) throw std::bad_alloc();
      throw std::runtime_error(what);
    }
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { trimwell_result_free(r); }
};

inline std::vector<Diagnostic> Diagnostics(const trimwell_result& r) {
  std::vector<Diagnostic> out;
  out.reserve(r.diagnostic_count);
  for (std::size_t i = 0; i < r.diagnostic_count; ++i) {
    const trimwell_diagnostic& d = r.diagnostics[i];
    out.push_back(Diagnostic{d.severity == TRIMWELL_ERROR ? Diagnostic::Error : Diagnostic::Warning,
                             d.file == nullptr ? std::string() : std::string(d.file), d.line, d.column,
                             d.message == nullptr ? std::string() : std::string(d.message),
                             static_cast<DiagnosticCode>(d.code)});
  }
  return out;
}

inline std::vector<std::string> Included(const trimwell_result& r) {
  return std::vector<std::string>(r.included, r.included + r.included_count);
}

inline FileResult ToFileResult(const trimwell_result& r, std::string source, std::string target) {
  return FileResult{r.ok != 0, std::move(source), std::move(target), Diagnostics(r), Included(r)};
}

}  // namespace detail

// Minifies `code`. Mistakes in the text and bad options come back as
// diagnostics; only a failure to allocate memory (std::bad_alloc) and a
// fault inside the library (std::runtime_error) are thrown, by this call
// and the two below.
inline Result Minify(std::string_view code, const Options& options = {}) {
  const trimwell_options c = detail::ToC(options);
  const detail::Held h(trimwell_minify(code.data(), code.size(), &c));
  Result r;
  r.ok = h.r->ok != 0;
  r.code.assign(h.r->code, h.r->code_size);
  r.partial.assign(h.r->partial, h.r->partial_size);
  if (h.r->map != nullptr) r.map.assign(h.r->map, h.r->map_size);
  r.diagnostics = detail::Diagnostics(*h.r);
  r.included = detail::Included(*h.r);
  return r;
}

// Minifies the file `source` into `target` (empty: OutputPathFor(source)).
inline FileResult MinifyFile(const std::string& source, const std::string& target = {},
                             const Options& options = {}) {
  const trimwell_options c = detail::ToC(options);
  std::string to = target.empty() && !source.empty() ? OutputPathFor(source) : target;
  const detail::Held h(trimwell_minify_file(source.c_str(), to.c_str(), &c));
  return detail::ToFileResult(*h.r, source, std::move(to));
}

// Minifies `code`, a text with no file of its own (standard input, an
// editor), into `target` (which must be named), the source map beside it
// as for a file.
inline FileResult MinifyToFile(std::string_view code, const std::string& target, const Options& options = {}) {
  const trimwell_options c = detail::ToC(options);
  const detail::Held h(trimwell_minify_to_file(code.data(), code.size(), target.c_str(), &c));
  return detail::ToFileResult(*h.r, options.fileName, target);
}

// See trimwell_remove_temporary_files.
inline void RemoveTemporaryFiles() { trimwell_remove_temporary_files(); }

// See trimwell_usable_cores.
inline unsigned UsableCores() { return trimwell_usable_cores(); }

inline const char* Version() { return trimwell_version(); }

}  // namespace trimwell

#endif  // __cplusplus && !TRIMWELL_C_ONLY

#endif  // TRIMWELL_TRIMWELL_H
