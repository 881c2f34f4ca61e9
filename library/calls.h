// The calls of the library's C interface, shared by its definitions and its
// tests: the options read as far as the caller's struct reaches, the
// Minifier they make, and the guard that turns what a call throws into a
// diagnostic. Not installed.
#pragma once

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "minifier/minifier.h"
#include "trimwell/trimwell.h"

namespace calls {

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
inline trimwell_options Read(const trimwell_options* given) {
  trimwell_options o{};
  if (given == nullptr) return o;
  const std::size_t size = given->struct_size == 0 ? kFirstOptionsSize : given->struct_size;
  std::memcpy(&o, given, std::min(size, sizeof o));
  return o;
}

// What is wrong with `o`, as diagnostics; none when it may be used.
inline std::vector<Diagnostic> Check(const trimwell_options& o) {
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

// For the command line's tests: a word hook that wraps JsNextWord, which
// every call's Minifier takes instead of the engine's own, to meet faults
// (memory, a folder gone) that no text makes. Null in programs.
extern NextWordHook TestWordHook;
// ... and the faults that writing its files is to meet (a full disk, a
// program stopped between two chunks), none in programs.
extern file_access::WriteFaults TestWriteFaults;

// The Minifier of one call's options.
// What the option input_source_map asks for.
inline InputMapRequest InputMapOf(const char* given) {
  using Kind = InputMapRequest::Kind;
  if (given == nullptr) return {};
  const std::string_view s = given;
  if (s.empty()) return {Kind::Comment, {}};
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  return {first != std::string_view::npos && s[first] == '{' ? Kind::Json : Kind::File, std::string(s)};
}

inline Minifier MinifierFor(const trimwell_options& o, bool module) {
  MinifyOptions m;
  m.compact = o.compact != 0;
  m.module = module || o.module != 0;
  m.outputLimit = o.max_output == 0 ? TRIMWELL_DEFAULT_MAX_OUTPUT : o.max_output;
  m.legal = static_cast<::LegalComments>(o.legal_comments);
  m.maps = o.source_map == TRIMWELL_MAP_INLINE     ? SourceMaps::Inline
           : o.source_map == TRIMWELL_MAP_SEPARATE ? SourceMaps::File
                                                   : SourceMaps::None;
  m.sourcesContent = o.no_sources_content == 0;
  m.makeFolders = o.make_folders != 0;
  m.pieceThreads = std::max(o.threads, 1u);
  Minifier minifier(m, o.includes != 0 ? FileIncludes() : NoIncludes());
  if (TestWordHook != nullptr) minifier.Language().NextWord = TestWordHook;
  minifier.MeetWriteFaults(&TestWriteFaults);
  return minifier;
}

inline std::string Name(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// Runs a text of no file of its own: its includes are looked for in the
// include folder first.
inline MinifyResult RunText(const Minifier& m, const char* code, std::size_t size, const trimwell_options& o) {
  MinifyInput input;
  input.text = std::string_view(code == nullptr ? "" : code, size);
  input.fileName = Name(o.file_name);
  // A text named after a file is that file's for include cycles: an
  // include of the file itself is one («-o - app.js»).
  input.keyPath = input.fileName;
  if (o.include_folder != nullptr) input.folder = o.include_folder;
  return m.Minify(std::move(input));
}

// Takes the run's diagnostics and included files into the result.
inline void TakeFindings(Held& h, MinifyResult& r) {
  for (Diagnostic& d : r.diagnostics) h.findings.push_back(std::move(d));
  h.included = std::move(r.includedFiles);
}

// Whether the file `source` is a module by its name: «app.mjs».
inline bool ModuleByName(std::string_view source) { return source.size() >= 4 && source.substr(source.size() - 4) == ".mjs"; }

// Runs `work` on the engine with the options `given`, which fills a Held;
// bad options stop it first, and what it throws becomes a diagnostic.
template <typename Work>
trimwell_result* Guarded(const trimwell_options* given, Work work) {
  Held* h = new (std::nothrow) Held{};
  if (h == nullptr) return nullptr;
  try {
    const trimwell_options o = Read(given);
    h->findings = Check(o);
    if (h->findings.empty()) work(*h, o);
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

}  // namespace calls
