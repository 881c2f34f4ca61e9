// The library's interface, in C, over the engine: each call sets the
// thread's settings from its options, runs, and hands back what the run left
// in a result that owns its storage. No exception leaves it: a failure to
// allocate becomes a diagnostic, or a null result when not even that can be
// made. The C++ interface is the header's, over this one.
#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "minifier/file_access.h"
#include "minifier/javascript.h"
#include "trimwell/trimwell.h"

namespace {

// The engine's codes are the interface's, in the same order.
static_assert(static_cast<int>(DiagnosticCode::BadOption) == TRIMWELL_DIAG_BAD_OPTION &&
              static_cast<int>(DiagnosticCode::IncludeCycle) == TRIMWELL_DIAG_INCLUDE_CYCLE &&
              static_cast<int>(DiagnosticCode::UnexpectedByte) == TRIMWELL_DIAG_UNEXPECTED_BYTE &&
              static_cast<int>(DiagnosticCode::Internal) == TRIMWELL_DIAG_INTERNAL &&
              static_cast<int>(DiagnosticCode::BadInputMap) == TRIMWELL_DIAG_BAD_INPUT_MAP);
static_assert(static_cast<int>(::LegalComments::None) == TRIMWELL_LEGAL_NONE &&
              static_cast<int>(::LegalComments::Inline) == TRIMWELL_LEGAL_INLINE &&
              static_cast<int>(::LegalComments::Eof) == TRIMWELL_LEGAL_EOF);
static_assert(kDefaultOutputLimit == TRIMWELL_DEFAULT_MAX_OUTPUT);

// The size of the first trimwell_options with a struct_size, which a
// struct_size of 0 stands for.
constexpr std::size_t kFirstOptionsSize = offsetof(trimwell_options, module) + sizeof(int);

// A result and the storage its pointers point into; the result comes first,
// so that trimwell_result_free finds the whole from it.
struct Held {
  trimwell_result result;
  std::string code, partial, map;
  std::vector<Diagnostic> findings;
  std::vector<std::string> included;
  std::vector<trimwell_diagnostic> diagnostics;
  std::vector<const char*> includedNames;
};
static_assert(std::is_standard_layout_v<Held>, "the result must be the address of the whole");

// The caller's options as far as its struct_size reaches, the rest zero:
// each field's default.
trimwell_options Read(const trimwell_options* given) {
  trimwell_options o{};
  if (given == nullptr) return o;
  const std::size_t size = given->struct_size == 0 ? kFirstOptionsSize : given->struct_size;
  std::memcpy(&o, given, std::min(size, sizeof o));
  return o;
}

Diagnostic Failure(DiagnosticCode code, std::string message) {
  return Diagnostic{Diagnostic::Error, {}, 0, 0, std::move(message), code};
}

// What is wrong with `o`, as diagnostics; none when it may be used.
std::vector<Diagnostic> Check(const trimwell_options& o) {
  std::vector<Diagnostic> wrong;
  if (o.legal_comments < TRIMWELL_LEGAL_NONE || o.legal_comments > TRIMWELL_LEGAL_EOF)
    wrong.push_back(Failure(DiagnosticCode::BadOption, "bad option: legal comments " +
                                                           std::to_string(o.legal_comments) +
                                                           " (none 0, inline 1, eof 2)"));
  if (o.source_map < TRIMWELL_MAP_NONE || o.source_map > TRIMWELL_MAP_INLINE)
    wrong.push_back(Failure(DiagnosticCode::BadOption, "bad option: source map " + std::to_string(o.source_map) +
                                                           " (none 0, separate 1, inline 2)"));
  return wrong;
}

// The descriptor is registered once, before the first run on any thread,
// unless the program registered it already.
void Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (JavaScriptLanguage.NextWord == nullptr) RegisterJavaScript();
  });
}

std::string Name(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// What the option input_source_map asks for.
InputMapRequest InputMapOf(const char* given) {
  using Kind = InputMapRequest::Kind;
  if (given == nullptr) return {};
  const std::string_view s = given;
  if (s.empty()) return {Kind::Comment, {}};
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  return {first != std::string_view::npos && s[first] == '{' ? Kind::Json : Kind::File, std::string(s)};
}

// The thread's settings for one call.
void Apply(const trimwell_options& o) {
  Register();
  UseCompact(o.compact != 0);
  UseModule(o.module != 0);
  UseOutputLimit(o.max_output == 0 ? TRIMWELL_DEFAULT_MAX_OUTPUT : o.max_output);
  UseLegalComments(static_cast<::LegalComments>(o.legal_comments));
  UseSourceMaps(o.source_map == TRIMWELL_MAP_INLINE     ? SourceMaps::Inline
                : o.source_map == TRIMWELL_MAP_SEPARATE ? SourceMaps::File
                                                        : SourceMaps::None,
                o.no_sources_content == 0);
  UseIncludes(o.includes != 0);
  UseMakeFolders(o.make_folders != 0);
  UsePieces(std::max(o.threads, 1u));
}

// Runs a text of no file of its own: its includes are looked for in the
// include folder first.
void RunText(const char* code, std::size_t size, const trimwell_options& o) {
  if (o.include_folder != nullptr && *o.include_folder != '\0') ThisThread.NextFileFolder = o.include_folder;
  RunJavaScript(std::string_view(code == nullptr ? "" : code, size), Name(o.file_name));
}

// Takes the run's diagnostics and included files off the thread.
void TakeFindings(Held& h) {
  for (Diagnostic& d : ::Diagnostics()) h.findings.push_back(std::move(d));
  ::Diagnostics().clear();
  h.included = std::move(::IncludedFiles());
  ::IncludedFiles().clear();
}

// Whether the file `source` is a module by its name: «app.mjs».
bool ModuleByName(std::string_view source) { return source.size() >= 4 && source.substr(source.size() - 4) == ".mjs"; }

// Runs `work` on the engine with the options `given`, which fills a Held;
// bad options stop it first, and what it throws becomes a diagnostic.
template <typename Work>
trimwell_result* Guarded(const trimwell_options* given, Work work) {
  Held* h = new (std::nothrow) Held{};
  if (h == nullptr) return nullptr;
  try {
    const trimwell_options o = Read(given);
    h->findings = Check(o);
    if (h->findings.empty()) {
      Apply(o);
      IncludedFiles().clear();
      try {
        work(*h, o);
        TakeFindings(*h);
      } catch (const MinifyError& e) {
        TakeFindings(*h);
        h->findings.push_back(Failure(e.code, e.what()));
        h->result.ok = 0;
      }
    }
    if (HasErrors(h->findings)) {
      h->result.ok = 0;
      h->code.clear();
      h->map.clear();
    }
  } catch (const std::exception& e) {
    try {
      *h = Held{};
      const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
      h->findings.push_back(Failure(memory ? DiagnosticCode::OutOfMemory : DiagnosticCode::Internal,
                                    memory ? "out of memory" : e.what()));
    } catch (...) {
      delete h;
      return nullptr;
    }
  }
  trimwell_result& r = h->result;
  try {
    h->diagnostics.reserve(h->findings.size());
    h->includedNames.reserve(h->included.size());
  } catch (...) {
    delete h;
    return nullptr;
  }
  for (const Diagnostic& d : h->findings) {
    h->diagnostics.push_back(trimwell_diagnostic{d.severity == Diagnostic::Error ? TRIMWELL_ERROR : TRIMWELL_WARNING,
                                                 d.file.c_str(), d.line, d.column, d.message.c_str(),
                                                 static_cast<int>(d.code)});
  }
  for (const std::string& name : h->included) h->includedNames.push_back(name.c_str());
  r.code = h->code.c_str();
  r.code_size = h->code.size();
  r.partial = h->partial.c_str();
  r.partial_size = h->partial.size();
  r.map = h->map.empty() ? nullptr : h->map.c_str();
  r.map_size = h->map.size();
  r.diagnostics = h->diagnostics.empty() ? nullptr : h->diagnostics.data();
  r.diagnostic_count = h->diagnostics.size();
  r.included = h->includedNames.empty() ? nullptr : h->includedNames.data();
  r.included_count = h->includedNames.size();
  return &r;
}

}  // namespace

extern "C" {

trimwell_result* trimwell_minify(const char* code, size_t size, const trimwell_options* options) {
  return Guarded(options, [&](Held& h, const trimwell_options& o) {
    if (code == nullptr && size > 0) {
      h.findings.push_back(Failure(DiagnosticCode::BadOption, "bad argument: no code"));
      return;
    }
    RunText(code, size, o);
    std::string& text = ResultText();
    const std::optional<InputSourceMap> chained =
        HasErrors(::Diagnostics()) ? std::nullopt : LastRunInputMap(InputMapOf(o.input_source_map),
                                                                     std::string_view(code == nullptr ? "" : code, size),
                                                                     Name(o.file_name));
    if (HasErrors(::Diagnostics())) {
      h.partial = std::move(text);  // as far as the run got, to be shown
    } else {
      const InputSourceMap* input = chained ? &*chained : nullptr;
      if (o.source_map == TRIMWELL_MAP_SEPARATE) h.map = LastRunSourceMap("", input);
      if (o.source_map == TRIMWELL_MAP_INLINE) AttachSourceMap("", input);
      h.code = std::move(text);
      h.result.ok = 1;
    }
    text.clear();
  });
}

trimwell_result* trimwell_minify_file(const char* source, const char* target, const trimwell_options* options) {
  return Guarded(options, [&](Held& h, const trimwell_options& o) {
    if (source == nullptr || *source == '\0') {
      h.findings.push_back(Failure(DiagnosticCode::BadOption, "bad argument: no source file"));
      return;
    }
    const std::string from = source;
    const std::string to = target == nullptr || *target == '\0' ? trimwell::OutputPathFor(from) : target;
    if (ModuleByName(from)) UseModule(true);
    h.result.ok = ProcessFile(from, to, InputMapOf(o.input_source_map));
  });
}

trimwell_result* trimwell_minify_to_file(const char* code, size_t size, const char* target,
                                         const trimwell_options* options) {
  return Guarded(options, [&](Held& h, const trimwell_options& o) {
    if (code == nullptr && size > 0) {
      h.findings.push_back(Failure(DiagnosticCode::BadOption, "bad argument: no code"));
      return;
    }
    if (target == nullptr || *target == '\0') {
      h.findings.push_back(Failure(DiagnosticCode::BadOption, "bad argument: no target file"));
      return;
    }
    RunText(code, size, o);
    if (HasErrors(::Diagnostics())) return;
    const std::optional<InputSourceMap> chained = LastRunInputMap(
        InputMapOf(o.input_source_map), std::string_view(code == nullptr ? "" : code, size), Name(o.file_name));
    h.result.ok = WriteLastRun(target, {}, chained ? &*chained : nullptr);
  });
}

void trimwell_result_free(trimwell_result* result) { delete reinterpret_cast<Held*>(result); }

void trimwell_remove_temporary_files(void) { file_access::RemoveTemporaryFiles(); }

unsigned trimwell_usable_cores(void) { return ::UsableCores(); }

const char* trimwell_version(void) { return TRIMWELL_VERSION_STRING; }

}  // extern "C"
