// The C interface: plain structs over the C++ one. No exception leaves it:
// a failure to allocate becomes a diagnostic, or a null result when not even
// that can be made.
#include <exception>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "trimwell/trimwell.h"

namespace {

// A result and the storage its pointers point into; the result comes first,
// so that trimwell_result_free finds the whole from it.
struct Held {
  trimwell_result result;
  std::string code, map;
  std::vector<trimwell::Diagnostic> findings;
  // Each entry's file and message point into the strings of findings, so findings must not change
  // once Hand has filled this.
  std::vector<trimwell_diagnostic> diagnostics;
};
// Standard layout makes the address of a Held that of its first member, which is what lets the
// free function cast back; a member that breaks it, such as a virtual one, stops the build here.
static_assert(std::is_standard_layout_v<Held>, "the result must be the address of the whole");

trimwell::Options FromC(const trimwell_options* c) {
  trimwell::Options o;
  if (c == nullptr) return o;
  o.compact = c->compact != 0;
  o.legalComments = static_cast<trimwell::LegalComments>(c->legal_comments);
  o.sourceMap = static_cast<trimwell::SourceMap>(c->source_map);
  o.sourcesContent = c->sources_content != 0;
  // A null name keeps the default of the C++ options, since a std::string cannot be assigned from
  // null.
  if (c->file_name != nullptr) o.fileName = c->file_name;
  o.includes = c->includes != 0;
  if (c->include_folder != nullptr) o.includeFolder = c->include_folder;
  o.maxOutput = c->max_output;
  o.threads = c->threads;
  o.makeFolders = c->make_folders != 0;
  o.module = c->module != 0;
  return o;
}

trimwell_result* Hand(Held* h) {
  h->diagnostics.reserve(h->findings.size());
  for (const trimwell::Diagnostic& d : h->findings) {
    h->diagnostics.push_back(trimwell_diagnostic{static_cast<int>(d.severity), d.file.c_str(), d.line, d.column,
                                                 d.message.c_str()});
  }
  // The pointers are taken last, when the strings have their final contents: a short string may
  // keep its bytes inside the Held itself, so neither may be moved or changed after this.
  h->result.code = h->code.c_str();
  h->result.code_size = h->code.size();
  // An empty map is told as null, while code is never null: an empty output is "" with size 0.
  h->result.map = h->map.empty() ? nullptr : h->map.c_str();
  h->result.map_size = h->map.size();
  h->result.diagnostics = h->diagnostics.empty() ? nullptr : h->diagnostics.data();
  h->result.diagnostic_count = h->diagnostics.size();
  return &h->result;
}

// Runs `work`, which fills a Held; what it throws becomes one diagnostic.
template <typename Work>
trimwell_result* Guarded(Work work) {
  // The braces zero the plain result, so ok stays 0 when the work returns early with only a
  // finding.
  Held* h = new (std::nothrow) Held{};
  if (h == nullptr) return nullptr;
  try {
    work(*h);
    return Hand(h);
  } catch (const std::exception& e) {
    // Making the diagnostic allocates too, and may throw again when memory is short; the inner
    // catch then lets control fall to the delete and the null result below.
    try {
      h->code.clear();
      h->map.clear();
      h->findings.clear();
      h->diagnostics.clear();
      h->result.ok = 0;
      trimwell::Diagnostic d;
      d.message = dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what();
      h->findings.push_back(std::move(d));
      return Hand(h);
    } catch (...) {
    }
  } catch (...) {
  }
  delete h;
  return nullptr;
}

}  // namespace

extern "C" {

void trimwell_options_init(trimwell_options* options) {
  if (options == nullptr) return;
  // The defaults come from the C++ options, so that both interfaces start from the same ones. The
  // struct is zeroed first, which leaves its two paths null, and FromC reads null as "keep the
  // default".
  const trimwell::Options o;
  *options = trimwell_options{};
  options->compact = o.compact;
  options->legal_comments = static_cast<int>(o.legalComments);
  options->source_map = static_cast<int>(o.sourceMap);
  options->sources_content = o.sourcesContent;
  options->includes = o.includes;
  options->max_output = o.maxOutput;
  options->threads = o.threads;
  options->make_folders = o.makeFolders;
  options->module = o.module;
}

trimwell_result* trimwell_minify(const char* code, size_t size, const trimwell_options* options) {
  return Guarded([&](Held& h) {
    // Null with size 0 is accepted as an empty text; only null with a size is refused.
    if (code == nullptr && size > 0) {
      h.findings.push_back(trimwell::Diagnostic{trimwell::Diagnostic::Error, {}, 0, 0, "bad argument: no code"});
      return;
    }
    trimwell::Result r = trimwell::Minify(std::string_view(code == nullptr ? "" : code, size), FromC(options));
    h.result.ok = r.ok;
    h.code = std::move(r.code);
    h.map = std::move(r.map);
    h.findings = std::move(r.diagnostics);
  });
}

trimwell_result* trimwell_minify_file(const char* source, const char* target, const trimwell_options* options) {
  return Guarded([&](Held& h) {
    if (source == nullptr || *source == '\0') {
      h.findings.push_back(trimwell::Diagnostic{trimwell::Diagnostic::Error, {}, 0, 0, "bad argument: no source file"});
      return;
    }
    trimwell::FileResult r = trimwell::MinifyFile(source, target == nullptr ? "" : target, FromC(options));
    // Only ok and the findings are set here, so the caller gets "" for the code and null for the
    // map.
    h.result.ok = r.written;
    h.findings = std::move(r.diagnostics);
  });
}

// Frees the strings and diagnostics along with the result, so no pointer read from it may be used
// afterwards. Null does nothing.
void trimwell_result_free(trimwell_result* result) { delete reinterpret_cast<Held*>(result); }

const char* trimwell_version(void) { return trimwell::Version(); }

}  // extern "C"
