// trimwell-words: prints the words the scanner cuts from a file, one a line,
// with their flags. A tool for looking at what the word rules get.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tokenizer/language.h"
#include "tests/test_language.h"

namespace {
std::string_view PrintWord(std::string_view word, WordInfo info, CompileScriptData*) {
  std::cout << "«" << Visible(word) << "» " << FlagsOf(info) << '\n';
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: trimwell-words FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "trimwell-words: error: cannot read \"" << argv[1] << "\"\n";
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ULSLanguage lang;
  InitLanguage(lang, kJsDelimiters);
  lang.NextWord = PrintWord;
  RunLanguage(lang, text);
  return 0;
}
