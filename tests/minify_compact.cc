// Minifies standard input to standard output with the compact rules
// (UseCompact), for the corpus test's run with them.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "minifier/javascript.h"

int main() {
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  RegisterJavaScript();
  UseCompact(true);
  RunJavaScript(text, "<stdin>");
  for (const Diagnostic& d : Diagnostics()) std::fprintf(stderr, "%s\n", d.Format().c_str());
  std::fwrite(ResultText().data(), 1, ResultText().size(), stdout);
  return HasErrors(Diagnostics()) || std::fflush(stdout) != 0 ? 1 : 0;
}
