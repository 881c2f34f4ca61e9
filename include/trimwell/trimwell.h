/* Trimwell: a JavaScript minifier, as a library.
 *
 * Comments and needless white space go; string, template and regular
 * expression literals stay byte for byte. The directive
 * `$_INCLUDE_FILE_$ name` is replaced by the minified text of name.js.
 *
 * Two interfaces over the same engine: a C one (plain structs, no exceptions
 * cross it), for C and for any language's foreign-function interface, and a
 * C++ one in namespace trimwell. Calls on different threads are independent;
 * the library prints nothing and ends no process: what goes wrong comes back
 * as diagnostics.
 */
#ifndef TRIMWELL_TRIMWELL_H
#define TRIMWELL_TRIMWELL_H

#include <stddef.h>
#include <stdint.h>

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

typedef struct trimwell_options {
  int compact;           /* the smaller, slower output (--compact) */
  int legal_comments;    /* enum trimwell_legal_comments */
  int source_map;        /* enum trimwell_source_map */
  int sources_content;   /* the sources' texts go into the map */
  const char* file_name; /* names the text in diagnostics and the map; NULL: none */
  int includes;          /* whether the include directive reads files */
  /* Where trimwell_minify looks for a text's includes first; then, as
   * for any include, in the current folder (NULL or "": there only). A
   * file's includes are looked for beside the file that holds them, then
   * in the current folder, as the command line does: this does not apply
   * to them. */
  const char* include_folder;
  size_t max_output;     /* the most output includes may make; 0 is refused */
  unsigned threads;      /* threads for one large text (0: one per core) */
  int make_folders;      /* trimwell_minify_file makes the target's folders */
  /* The text is a module: `await` is a keyword at the top, and "<!--"
   * begins no comment. Otherwise it is read as a script until an import or
   * export declaration in it shows it to be a module. trimwell_minify_file
   * takes a source whose name ends in ".mjs" for a module either way. */
  int module;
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
} trimwell_diagnostic;

typedef struct trimwell_result {
  int ok;           /* no error: the output was made (and written) */
  /* The minified text, NUL-terminated. When not ok: the output as far as
   * the run got (for display, never for use), or "". */
  const char* code;
  size_t code_size;
  const char* map;  /* the source map (TRIMWELL_MAP_SEPARATE) or NULL */
  size_t map_size;
  const trimwell_diagnostic* diagnostics;
  size_t diagnostic_count;
} trimwell_result;

/* The defaults: legal comments go, no source map, includes on, output up
 * to 1 GiB. */
TRIMWELL_API void trimwell_options_init(trimwell_options* options);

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

TRIMWELL_API void trimwell_result_free(trimwell_result* result);

/* "0.1.0" */
TRIMWELL_API const char* trimwell_version(void);

#ifdef __cplusplus
}  // extern "C"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trimwell {

enum class LegalComments { None = TRIMWELL_LEGAL_NONE, Inline = TRIMWELL_LEGAL_INLINE, Eof = TRIMWELL_LEGAL_EOF };
enum class SourceMap { None = TRIMWELL_MAP_NONE, Separate = TRIMWELL_MAP_SEPARATE, Inline = TRIMWELL_MAP_INLINE };

struct Options {
  bool compact = false;
  LegalComments legalComments = LegalComments::None;
  SourceMap sourceMap = SourceMap::None;
  bool sourcesContent = true;
  std::string fileName;       // names a text in diagnostics and the map
  bool includes = true;
  std::string includeFolder;  // see trimwell_options
  std::size_t maxOutput = std::size_t{1} << 30;
  unsigned threads = 0;
  bool makeFolders = false;
  bool module = false;        // see trimwell_options
};

struct Diagnostic {
  enum Severity { Warning = TRIMWELL_WARNING, Error = TRIMWELL_ERROR } severity = Error;
  std::string file;
  std::int64_t line = 0;  // 0: no position
  std::int64_t column = 0;
  std::string message;
  // "app.js:10:5: error: unterminated string literal", or without a
  // position "error: include cycle: app.js -> b.js -> app.js"
  std::string Format() const;
};

struct Result {
  bool ok = false;
  std::string code;  // see trimwell_result
  std::string map;  // SourceMap::Separate
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> included;  // the files includes read, in order
};

struct FileResult {
  bool written = false;
  std::string source, target;
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> included;
};

// Minifies `code`. Mistakes in the text and bad options come back as
// diagnostics; only a failure to allocate memory is thrown.
TRIMWELL_API Result Minify(std::string_view code, const Options& options = {});

// Minifies the file `source` into `target` (empty: OutputPathFor(source)).
TRIMWELL_API FileResult MinifyFile(const std::string& source, const std::string& target = {},
                                   const Options& options = {});

// Minifies `code`, a text with no file of its own (standard input, an
// editor), into `target` (which must be named), the source map beside it
// as for a file.
TRIMWELL_API FileResult MinifyToFile(std::string_view code, const std::string& target, const Options& options = {});

// The target of a source path: ".min" goes before the first "." of the file
// name, ignoring the dots that start it, or at the end when there is none.
//   app.js -> app.min.js     lib.ui.core.js -> lib.min.ui.core.js
//   README -> README.min     web.v2/app.js -> web.v2/app.min.js
TRIMWELL_API std::string OutputPathFor(const std::string& path);

// Removes the temporary files of the writes in progress on every thread,
// leaving their targets as they were, or, for an output and its source map
// whose renames have begun, completes them: for a handler of SIGINT or
// SIGTERM that then ends the process. Safe in a signal handler.
TRIMWELL_API void RemoveTemporaryFiles();

// The cores this process may run on (its affinity mask, a container's CPU
// set): what `threads = 0` takes.
TRIMWELL_API unsigned UsableCores();

TRIMWELL_API const char* Version();

}  // namespace trimwell

#endif  // __cplusplus

#endif  // TRIMWELL_TRIMWELL_H
