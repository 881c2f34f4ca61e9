// The library's interface, in C, over the engine: each call makes a
// Minifier from its options, runs it, and hands back the run's result in
// one that owns its storage. No exception leaves it: a failure to
// allocate becomes a diagnostic, or a null result when not even that can be
// made. The C++ interface is the header's, over this one.
#include "library/calls.h"
#include "minifier/file_access.h"
#include "minifier/pieces.h"

using namespace calls;

NextWordHook calls::TestWordHook = nullptr;
file_access::WriteFaults calls::TestWriteFaults;

extern "C" {

trimwell_result* trimwell_minify(const char* code, size_t size, const trimwell_options* options) {
  return Guarded(options, [&](Held& h, const trimwell_options& o) {
    if (code == nullptr && size > 0) {
      h.findings.push_back(Failure(DiagnosticCode::BadOption, "bad argument: no code"));
      return;
    }
    const Minifier m = MinifierFor(o, false);
    MinifyResult r = RunText(m, code, size, o);
    const std::string_view text(code == nullptr ? "" : code, size);
    std::optional<InputSourceMap> chained;
    if (!HasErrors(r.diagnostics)) chained = m.InputMap(r, InputMapOf(o.input_source_map), text, Name(o.file_name));
    if (HasErrors(r.diagnostics)) {
      h.partial = std::move(r.text);  // as far as the run got, to be shown
    } else {
      const InputSourceMap* input = chained ? &*chained : nullptr;
      if (o.source_map == TRIMWELL_MAP_SEPARATE) h.map = m.SourceMap(r, "", input);
      if (o.source_map == TRIMWELL_MAP_INLINE) m.AttachSourceMap(r, "", input);
      h.code = std::move(r.text);
      h.result.ok = 1;
    }
    TakeFindings(h, r);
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
    // A batch minifies file after file on each of its threads, each thread
    // into storage of its own, kept from one file to the next.
    thread_local FileBuffers buffers;
    MinifyResult r;
    h.result.ok =
        MinifierFor(o, ModuleByName(from)).ProcessFile(from, to, r, &buffers, InputMapOf(o.input_source_map));
    TakeFindings(h, r);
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
    const Minifier m = MinifierFor(o, false);
    MinifyResult r = RunText(m, code, size, o);
    std::optional<InputSourceMap> chained;
    if (!HasErrors(r.diagnostics))
      chained = m.InputMap(r, InputMapOf(o.input_source_map), std::string_view(code == nullptr ? "" : code, size),
                           Name(o.file_name));
    h.result.ok = m.Write(r, target, {}, chained ? &*chained : nullptr);
    TakeFindings(h, r);
  });
}

void trimwell_result_free(trimwell_result* result) { delete reinterpret_cast<Held*>(result); }

void trimwell_remove_temporary_files(void) { file_access::RemoveTemporaryFiles(); }

unsigned trimwell_usable_cores(void) { return ::UsableCores(); }

const char* trimwell_version(void) { return TRIMWELL_VERSION_STRING; }

}  // extern "C"
