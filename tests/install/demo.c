/* Minifies its argument with the C interface; diagnostics to stderr. It
 * compiles as C99 and as C++ before C++17 with TRIMWELL_C_ONLY. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <trimwell/trimwell.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  trimwell_options options;
  trimwell_options_init(&options);
  options.file_name = "arg.js";
  trimwell_result* r = trimwell_minify(argv[1], strlen(argv[1]), &options);
  if (r == NULL) return 3;
  for (size_t i = 0; i < r->diagnostic_count; ++i) {
    const trimwell_diagnostic* d = &r->diagnostics[i];
    fprintf(stderr, "%s:%" PRId64 ":%" PRId64 ": %s (code %d)\n", d->file, d->line, d->column, d->message, d->code);
  }
  int status = r->ok ? 0 : 1;
  if (r->ok) fwrite(r->code, 1, r->code_size, stdout);
  trimwell_result_free(r);
  return status;
}
