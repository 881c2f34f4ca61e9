// Minifies each file given twice, once with runs of plain code taken in one
// loop and once word by word, and reports where the two results part.
// usage: word_by_word_check FILE...
#include <cstdint>
#include <cstdio>
#include <string>

#include "minifier/file_access.h"
#include "minifier/javascript.h"

namespace {

// The engine's count of words with LineEnd, as the outermost run ended.
std::int32_t lineEnds = 0;

void RecordLineEndsAndEnd(std::int32_t userData) {
  lineEnds = ActiveScan->LineEnds;
  JsEnd(userData);
}

// The result of one run, diagnostics and the engine's line-end count included.
std::string MinifyWith(bool plainRuns, const std::string& text, const std::string& name) {
  UsePlainRuns(plainRuns);
  RunJavaScript(text, name);
  std::string all = ResultText();
  for (const Diagnostic& d : Diagnostics()) all += "\n" + d.Format();
  return all + "\nline ends: " + std::to_string(lineEnds);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterJavaScript();
  JavaScriptLanguage.OnEnd = RecordLineEndsAndEnd;
  int differing = 0;
  for (int i = 1; i < argc; ++i) {
    std::string text, error;
    if (!file_access::ReadWholeFile(argv[i], text, error)) {
      std::fprintf(stderr, "word_by_word_check: cannot read \"%s\": %s\n", argv[i], error.c_str());
      return 2;
    }
    const std::string fast = MinifyWith(true, text, argv[i]);
    const std::string slow = MinifyWith(false, text, argv[i]);
    if (fast == slow) continue;
    ++differing;
    std::size_t at = 0;
    while (at < fast.size() && at < slow.size() && fast[at] == slow[at]) ++at;
    const std::size_t from = at > 40 ? at - 40 : 0;
    std::fprintf(stderr, "%s: results part at output byte %zu\n  in one loop: %s\n  word by word: %s\n",
                 argv[i], at, fast.substr(from, 80).c_str(), slow.substr(from, 80).c_str());
  }
  std::printf("%d files, %d differ\n", argc - 1, differing);
  return differing == 0 ? 0 : 1;
}
