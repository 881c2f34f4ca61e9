// Minifies standard input with the C++ interface; diagnostics to stderr.
#include <iostream>
#include <iterator>
#include <string>

#include <trimwell/trimwell.h>

int main() {
  const std::string code(std::istreambuf_iterator<char>(std::cin), {});
  trimwell::Options options;
  options.fileName = "in.js";
  const trimwell::Result result = trimwell::Minify(code, options);
  for (const trimwell::Diagnostic& d : result.diagnostics) std::cerr << d.Format() << '\n';
  if (!result.ok) return 1;
  std::cout << result.code;
  return 0;
}
