// libFuzzer target: the whole minifier on arbitrary bytes, in an empty
// temporary folder so that includes find nothing. Beyond "no crash" it checks
// that a run leaves no state behind, that it is deterministic, that taking
// runs of plain code in one loop gives what the loop without its windows and
// the word-by-word rules give, that the look back over the output agrees with
// reading the context back, that a text minified in pieces on several
// threads gives what one run gives, that the output is never longer than
// the input, and the compact output never longer than that; that marks for
// a source map change nothing and point into their texts; and that with
// legal comments kept the loop and the word rules agree (the paths are
// compared in paths_agree.cc, as the tests' token-gap table compares them).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "minifier/minifier.h"
#include "minifier/paths_agree.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "minify_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/trimwell-fuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  Check(dir != nullptr, "cannot make a temporary folder");
  std::filesystem::current_path(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const PathOutput first = RunCounted(text, "fuzz.js");
  Check(first.text.size() <= size, "the output is longer than the input");
  // The other paths cut the text into pieces.
  const Minifier whole({.pieceThreads = 1});
  Check(whole.Minify(text, "fuzz.js").text == first.text, "the same input gave another output");
  if (const char* path = OtherPathDisagrees(text, first, "fuzz.js")) Check(false, path);
  const Minifier compact({.compact = true, .pieceThreads = 1});
  Check(compact.Minify(text, "fuzz.js").text.size() <= first.text.size(),
        "the compact output is longer than the plain one");
  // Marks for a source map change no byte of the output, and every mark
  // points into its source.
  const MinifyResult mapped = Minifier({.maps = SourceMaps::File, .pieceThreads = 1}).Minify(text, "fuzz.js");
  Check(mapped.text == first.text, "making a source map changed the output");
  for (const MapMark& m : mapped.marks)
    Check(m.source < mapped.mapSources.size() && m.in <= mapped.mapSources[m.source].text.size() &&
              m.out <= first.text.size(),
          "a source-map mark points outside its texts");
  // The map's JSON (the mappings and the escaped sources) is the same on the
  // encoders' AVX2 paths and on those of any processor, with sources read
  // through their blocks and from mark to mark.
  const std::vector<std::string> paths{"fuzz.js"};
  const auto mapJson = [&] {
    return SourceMapJson(mapped.text, mapped.marks, mapped.mapSources, "out.js", paths, true);
  };
  const std::string map = mapJson();
  UseAvx2InSourceMaps(false);
  Check(mapJson() == map, "the source map's paths for any processor gave another map");
  UseLineBlocksInSourceMaps(false);
  Check(mapJson() == map, "the source map's paths from mark to mark gave another map");
  UseAvx2InSourceMaps(true);
  Check(mapJson() == map, "the source map's AVX2 paths from mark to mark gave another map");
  UseLineBlocksInSourceMaps(true);
  return 0;
}
