// Minifies each file given on every path: runs of plain code in one loop
// with its 64-byte windows, the loop token by token, word by word, with the
// context read back at every «)» and string before a "/" instead of a look
// back, and in small pieces on several threads; and the compact output in one
// loop, without windows and word by word. Reports where the results (the
// output, its diagnostics and its source map's segments) part.
// usage: word_by_word_check FILE...
#include <cstdint>
#include <cstdio>
#include <string>

#include "minifier/file_access.h"
#include "minifier/minifier.h"
#include "minifier/pieces.h"
#include "minifier/source_map.h"
#include "minifier/token_starts.h"

namespace {

int cutFiles = 0;  // files minified in pieces

// The result of one run, diagnostics and the engine's line-end count included.
// `pieces`: the text is cut into pieces of some 512 bytes on up to 4 threads.
struct Path {
  const char* name;
  bool plainRuns, gapWindows, lookBack;
  bool compact = false;
};
constexpr Path kPaths[] = {
    {"in one loop", true, true, true},
    {"without windows", true, false, true},
    {"word by word", false, false, true},
    {"without the look back", true, true, false},
};
// The compact paths, each compared with the first.
constexpr Path kCompactPaths[] = {
    {"compact in one loop", true, true, true, true},
    {"compact without windows", true, false, true, true},
    {"compact word by word", false, false, true, true},
};

std::string MinifyWith(const Path& path, bool pieces, const std::string& text, const std::string& name) {
  const MinifyOptions options{.plainRuns = path.plainRuns,
                              .gapWindows = path.gapWindows,
                              .lookBack = path.lookBack,
                              .compact = path.compact,
                              .pieceThreads = pieces ? 4u : 1u,
                              .pieceBytes = 512};
  if (pieces) {
    // The joined pieces have no single line-end count: the text alone counts.
    if (std::optional<MinifyResult> cut = MinifyInPieces(JavaScriptLanguage(), options, text)) {
      ++cutFiles;
      return std::move(cut->text);
    }
    return Minifier(options).Minify(text, name).text;
  }
  // With a source map (pieces make none), whose segments, found from the
  // marks that the path gave, are compared too.
  MinifyOptions mapped = options;
  mapped.maps = SourceMaps::File;
  const MinifyResult r = Minifier(mapped).Minify(text, name);
  std::string all = r.text;
  for (const Diagnostic& d : r.diagnostics) all += "\n" + d.Format();
  all += "\nmappings: " + EncodeMappings(r.text, MarksAtTokenStarts(r.text, r.marks), r.mapSources);
  return all + "\nline ends: " + std::to_string(r.lineEnds);
}

// Whether any of `paths` gives another result than the first, each told.
template <std::size_t N>
bool PathsPart(const Path (&paths)[N], const std::string& text, const char* name) {
  const std::string fast = MinifyWith(paths[0], false, text, name);
  bool differs = false;
  for (const Path& path : paths) {
    const std::string slow = MinifyWith(path, false, text, name);
    if (fast == slow) continue;
    differs = true;
    std::size_t at = 0;
    while (at < fast.size() && at < slow.size() && fast[at] == slow[at]) ++at;
    const std::size_t from = at > 40 ? at - 40 : 0;
    std::fprintf(stderr, "%s: results part at output byte %zu\n  %s: %s\n  %s: %s\n", name, at, paths[0].name,
                 fast.substr(from, 80).c_str(), path.name, slow.substr(from, 80).c_str());
  }
  return differs;
}

}  // namespace

int main(int argc, char** argv) {
  int differing = 0;
  for (int i = 1; i < argc; ++i) {
    std::string text, error;
    if (!file_access::ReadWholeFile(argv[i], text, error)) {
      std::fprintf(stderr, "word_by_word_check: cannot read \"%s\": %s\n", argv[i], error.c_str());
      return 2;
    }
    const std::string pieces = MinifyWith(kPaths[0], true, text, argv[i]);
    bool differs = false;
    if (pieces != Minifier({.pieceThreads = 1}).Minify(text, argv[i]).text) {
      differs = true;
      std::fprintf(stderr, "%s: minified in pieces, the result differs from one run\n", argv[i]);
    }
    differs |= PathsPart(kPaths, text, argv[i]);
    differs |= PathsPart(kCompactPaths, text, argv[i]);
    differing += differs;
  }
  std::printf("%d files, %d differ; %d of them were minified in pieces\n", argc - 1, differing, cutFiles);
  return differing == 0 ? 0 : 1;
}
