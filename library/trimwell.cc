// The library's C++ interface over the engine: each call sets the thread's
// settings from its options, runs, and hands back what the run left.
#include "trimwell/trimwell.h"

#include <mutex>
#include <system_error>
#include <utility>

#include "minifier/file_access.h"
#include "minifier/javascript.h"

namespace trimwell {

namespace {

// The descriptor is registered once, before the first run on any thread,
// unless the program registered it already.
void Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (JavaScriptLanguage.NextWord == nullptr) RegisterJavaScript();
  });
}

Diagnostic Failure(std::string message) {
  Diagnostic d;
  d.message = std::move(message);
  return d;
}

// What is wrong with `o`, as diagnostics; none when it may be used.
std::vector<Diagnostic> Check(const Options& o) {
  std::vector<Diagnostic> wrong;
  const int legal = static_cast<int>(o.legalComments);
  if (legal < TRIMWELL_LEGAL_NONE || legal > TRIMWELL_LEGAL_EOF)
    wrong.push_back(Failure("bad option: legal comments " + std::to_string(legal) + " (none 0, inline 1, eof 2)"));
  const int map = static_cast<int>(o.sourceMap);
  if (map < TRIMWELL_MAP_NONE || map > TRIMWELL_MAP_INLINE)
    wrong.push_back(Failure("bad option: source map " + std::to_string(map) + " (none 0, separate 1, inline 2)"));
  if (o.maxOutput == 0) wrong.push_back(Failure("bad option: the most output must be more than 0"));
  return wrong;
}

// The options' enums are the engine's, in the same order.
static_assert(static_cast<int>(::LegalComments::None) == TRIMWELL_LEGAL_NONE &&
              static_cast<int>(::LegalComments::Inline) == TRIMWELL_LEGAL_INLINE &&
              static_cast<int>(::LegalComments::Eof) == TRIMWELL_LEGAL_EOF);

// Whether the file `source` is a module by its name: «app.mjs».
bool ModuleByName(const std::string& source) {
  return source.size() >= 4 && source.compare(source.size() - 4, 4, ".mjs") == 0;
}

// The thread's settings for one call.
void Apply(const Options& o) {
  Register();
  UseCompact(o.compact);
  UseModule(o.module);
  UseOutputLimit(o.maxOutput);
  UseLegalComments(static_cast<::LegalComments>(o.legalComments));
  UseSourceMaps(o.sourceMap == SourceMap::Inline     ? SourceMaps::Inline
                : o.sourceMap == SourceMap::Separate ? SourceMaps::File
                                                     : SourceMaps::None,
                o.sourcesContent);
  UseIncludes(o.includes);
  UseMakeFolders(o.makeFolders);
  UsePieces(o.threads);
}

// Takes the run's diagnostics and included files off the thread.
template <typename R>
void TakeFindings(R& r) {
  for (::Diagnostic& d : ::Diagnostics()) {
    r.diagnostics.push_back(Diagnostic{d.severity == ::Diagnostic::Error ? Diagnostic::Error : Diagnostic::Warning,
                                       std::move(d.file), d.line, d.column, std::move(d.message)});
  }
  ::Diagnostics().clear();
  r.included = std::move(::IncludedFiles());
  ::IncludedFiles().clear();
}

// Runs `text` (the file `source` when `text` is null) into `target`, for
// MinifyFile and MinifyToFile.
FileResult ToFile(const std::string_view* text, const std::string& source, std::string target, const Options& o) {
  FileResult r;
  r.source = source;
  r.target = target.empty() && text == nullptr ? OutputPathFor(source) : std::move(target);
  r.diagnostics = Check(o);
  if (r.target.empty()) r.diagnostics.push_back(Failure("bad argument: no target file"));
  if (!r.diagnostics.empty()) return r;
  Apply(o);
  if (text == nullptr && ModuleByName(source)) UseModule(true);
  IncludedFiles().clear();
  try {
    if (text == nullptr) {
      r.written = ProcessFile(r.source, r.target);
    } else {
      if (!o.includeFolder.empty()) ThisThread.NextFileFolder = o.includeFolder;
      RunJavaScript(*text, o.fileName);
      r.written = WriteLastRun(r.target);
    }
    TakeFindings(r);
  } catch (const MinifyError& e) {
    TakeFindings(r);
    r.diagnostics.push_back(Failure(e.what()));
  }
  return r;
}

}  // namespace

std::string Diagnostic::Format() const {
  std::string s;
  if (line > 0) s = (file.empty() ? std::string("<text>") : file) + ':' + std::to_string(line) + ':' + std::to_string(column) + ": ";
  s += severity == Error ? "error: " : "warning: ";
  return s + message;
}

Result Minify(std::string_view code, const Options& o) {
  Result r;
  r.diagnostics = Check(o);
  if (!r.diagnostics.empty()) return r;
  Apply(o);
  bool failed = false;
  try {
    if (!o.includeFolder.empty()) ThisThread.NextFileFolder = o.includeFolder;
    RunJavaScript(code, o.fileName);
    failed = HasErrors(::Diagnostics());
    TakeFindings(r);
  } catch (const MinifyError& e) {
    TakeFindings(r);
    r.diagnostics.push_back(Failure(e.what()));
    return r;
  }
  if (failed) {
    r.code = std::move(ResultText());  // as far as the run got, to be shown
    ResultText().clear();
    return r;
  }
  if (o.sourceMap == SourceMap::Separate) r.map = LastRunSourceMap("");
  if (o.sourceMap == SourceMap::Inline) {
    AttachSourceMap("");  // inline
  }
  r.code = std::move(ResultText());
  ResultText().clear();
  r.ok = true;
  return r;
}

FileResult MinifyFile(const std::string& source, const std::string& target, const Options& options) {
  return ToFile(nullptr, source, target, options);
}

FileResult MinifyToFile(std::string_view code, const std::string& target, const Options& options) {
  return ToFile(&code, options.fileName, target, options);
}

std::string OutputPathFor(const std::string& path) {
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

void RemoveTemporaryFiles() { file_access::RemoveTemporaryFiles(); }

unsigned UsableCores() { return ::UsableCores(); }

const char* Version() { return TRIMWELL_VERSION; }

}  // namespace trimwell
