// trimwell-minify: minifies standard input to standard output. A driver for
// the equivalence tests; diagnostics go to standard error.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "minifier/javascript.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  RegisterJavaScript();
  try {
    RunJavaScript(text, "<stdin>");
  } catch (const std::exception& e) {
    std::cerr << "trimwell-minify: error: " << e.what() << '\n';
    return 1;
  }
  for (const Diagnostic& d : Diagnostics) std::cerr << d.Format() << '\n';
  std::fwrite(ResultText.data(), 1, ResultText.size(), stdout);
  return HasErrors(Diagnostics) ? 1 : 0;
}
