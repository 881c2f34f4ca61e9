// The WebAssembly module's side of the npm package: the C interface as it
// is, with the layout of its structs fixed here, where npm/lib/api.cjs reads
// them by offset.
#include <cstddef>

#include "trimwell/trimwell.h"

// The offsets below hold only where pointers and size_t take 4 bytes; a 64-bit build stops here.
static_assert(sizeof(void*) == 4 && sizeof(size_t) == 4, "a 32-bit WebAssembly module");
// Thirteen fields of 4 bytes each make the 52. A field moved, widened or added must be matched in
// the script that reads them.
static_assert(offsetof(trimwell_options, struct_size) == 0 && offsetof(trimwell_options, compact) == 4 &&
              offsetof(trimwell_options, legal_comments) == 8 && offsetof(trimwell_options, source_map) == 12 &&
              offsetof(trimwell_options, no_sources_content) == 16 && offsetof(trimwell_options, file_name) == 20 &&
              offsetof(trimwell_options, includes) == 24 && offsetof(trimwell_options, include_folder) == 28 &&
              offsetof(trimwell_options, max_output) == 32 && offsetof(trimwell_options, threads) == 36 &&
              offsetof(trimwell_options, make_folders) == 40 && offsetof(trimwell_options, module) == 44 &&
              offsetof(trimwell_options, input_source_map) == 48 && sizeof(trimwell_options) == 52);
// The offsets are fixed but not the total size, unlike the structs above and below.
static_assert(offsetof(trimwell_result, ok) == 0 && offsetof(trimwell_result, code) == 4 &&
              offsetof(trimwell_result, code_size) == 8 && offsetof(trimwell_result, map) == 12 &&
              offsetof(trimwell_result, map_size) == 16 && offsetof(trimwell_result, diagnostics) == 20 &&
              offsetof(trimwell_result, diagnostic_count) == 24);
// Line and column take 8 bytes each, at 8 and 16, which puts message at 24. The size of 32 matters
// as well: it is the step from one diagnostic to the next in the result's array.
static_assert(offsetof(trimwell_diagnostic, severity) == 0 && offsetof(trimwell_diagnostic, file) == 4 &&
              offsetof(trimwell_diagnostic, line) == 8 && offsetof(trimwell_diagnostic, column) == 16 &&
              offsetof(trimwell_diagnostic, message) == 24 && offsetof(trimwell_diagnostic, code) == 28 &&
              sizeof(trimwell_diagnostic) == 32);


