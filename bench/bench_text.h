// Loads the JavaScript that the benchmarks run over: real library files from
// the npm packages that tests/corpus installs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

inline std::string CorpusDir() {
  if (const char* dir = std::getenv("TRIMWELL_CORPUS")) return dir;
  return TRIMWELL_SOURCE_DIR "/tests/corpus/node_modules";
}

inline std::string ReadOrDie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "bench: cannot read \"%s\"; run bench/run (it installs tests/corpus)\n",
                 path.c_str());
    std::exit(1);
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A text of at least `size` bytes: the file repeated, one line break between copies.
inline std::string Repeated(const std::string& file, std::size_t size) {
  std::string text;
  text.reserve(size + file.size() + 1);
  while (text.size() < size) {
    text += file;
    text += '\n';
  }
  return text;
}

}  // namespace bench
