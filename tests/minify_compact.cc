// Minifies standard input to standard output with the compact rules, for
// the corpus test's run with them.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "minifier/minifier.h"

int main() {
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const MinifyResult r = Minifier({.compact = true}).Minify(text, "<stdin>");
  for (const Diagnostic& d : r.diagnostics) std::fprintf(stderr, "%s\n", d.Format().c_str());
  std::fwrite(r.text.data(), 1, r.text.size(), stdout);
  return HasErrors(r.diagnostics) || std::fflush(stdout) != 0 ? 1 : 0;
}
