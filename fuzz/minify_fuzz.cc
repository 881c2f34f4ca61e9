// libFuzzer target: the whole minifier on arbitrary bytes, in an empty
// temporary folder so that includes find nothing. Beyond "no crash" it checks
// that a run leaves no state behind, that it is deterministic, that taking
// runs of plain code in one loop gives what the loop without its windows and
// the word-by-word rules give, that the look back over the output agrees with
// reading the context back, that a text minified in pieces on several
// threads gives what one run gives, that the output is never longer than
// the input, and the compact output never longer than that; that marks for
// a source map change nothing and point into their texts; and that with
// legal comments kept the loop and the word rules agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "minifier/javascript.h"

namespace {

// The engine's count of words with LineEnd, as the outermost run ended.
std::int32_t lineEnds = 0;

void RecordLineEndsAndEnd(std::int32_t userData) {
  lineEnds = ActiveScan->LineEnds;
  JsEnd(userData);
}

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
  RegisterJavaScript();
  JavaScriptLanguage.OnEnd = RecordLineEndsAndEnd;
  UsePieces(1);  // each check below says whether it cuts
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RunJavaScript(text, "fuzz.js");
  Check(CurrentState == nullptr, "a frame was left on the stack");
  Check(ActiveScan == nullptr, "a run was left active");
  const std::string first = ResultText();
  Check(first.size() <= size, "the output is longer than the input");
  RunJavaScript(text, "fuzz.js");
  Check(ResultText() == first, "the same input gave another output");
  const std::int32_t firstLineEnds = lineEnds;
  UsePlainRuns(false);
  RunJavaScript(text, "fuzz.js");
  UsePlainRuns(true);
  Check(ResultText() == first, "word by word the rules gave another output");
  Check(lineEnds == firstLineEnds, "word by word the engine counted other line ends");
  UseGapWindows(false);
  RunJavaScript(text, "fuzz.js");
  UseGapWindows(true);
  Check(ResultText() == first, "without the windows the loop gave another output");
  Check(lineEnds == firstLineEnds, "without the windows the engine counted other line ends");
  UseLookBack(false);
  RunJavaScript(text, "fuzz.js");
  UseLookBack(true);
  Check(ResultText() == first, "reading the context back instead of a look back gave another output");
  UseCompact(true);
  RunJavaScript(text, "fuzz.js");
  UseCompact(false);
  Check(ResultText().size() <= first.size(), "the compact output is longer than the plain one");
  // Marks for a source map change no byte of the output, and every mark
  // points into its source.
  UseSourceMaps(SourceMaps::File);
  RunJavaScript(text, "fuzz.js");
  UseSourceMaps(SourceMaps::None);
  Check(ResultText() == first, "making a source map changed the output");
  for (const MapMark& m : ThisThread.MapMarks)
    Check(m.source < ThisThread.MapSources.size() && m.in <= ThisThread.MapSources[m.source].text.size() &&
              m.out <= first.size(),
          "a source-map mark points outside its texts");
  // The map's JSON (the mappings and the escaped sources) is the same on the
  // encoders' AVX2 paths and on those of any processor, with sources read
  // through their blocks and from mark to mark.
  const std::vector<std::string> paths{"fuzz.js"};
  const auto mapJson = [&] {
    return SourceMapJson(ResultText(), ThisThread.MapMarks, ThisThread.MapSources, "out.js", paths, true);
  };
  const std::string map = mapJson();
  UseAvx2InSourceMaps(false);
  Check(mapJson() == map, "the source map's paths for any processor gave another map");
  UseLineBlocksInSourceMaps(false);
  Check(mapJson() == map, "the source map's paths from mark to mark gave another map");
  UseAvx2InSourceMaps(true);
  Check(mapJson() == map, "the source map's AVX2 paths from mark to mark gave another map");
  UseLineBlocksInSourceMaps(true);
  // Legal comments kept: the windows and the word rules agree.
  UseLegalComments(LegalComments::Inline);
  RunJavaScript(text, "fuzz.js");
  const std::string kept = ResultText();
  UsePlainRuns(false);
  RunJavaScript(text, "fuzz.js");
  UsePlainRuns(true);
  UseLegalComments(LegalComments::None);
  Check(ResultText() == kept, "with legal comments kept, word by word gave another output");
  // Read as a module: the paths agree there too.
  UseModule(true);
  RunJavaScript(text, "fuzz.js");
  const std::string module = ResultText();
  UsePlainRuns(false);
  RunJavaScript(text, "fuzz.js");
  UsePlainRuns(true);
  Check(ResultText() == module, "as a module, word by word gave another output");
  UseLookBack(false);
  RunJavaScript(text, "fuzz.js");
  UseLookBack(true);
  Check(ResultText() == module, "as a module, reading the context back instead of a look back gave another output");
  UseModule(false);
  // Cut into pieces of a few bytes on three threads, joined or dropped.
  UsePieces(3, 8);
  JavaScriptLanguage.OnEnd = JsEnd;  // pieces run only with the minifier's own hooks
  RunJavaScript(text, "fuzz.js");
  JavaScriptLanguage.OnEnd = RecordLineEndsAndEnd;
  UsePieces(1);
  Check(ResultText() == first, "minified in pieces the text gave another output");
  return 0;
}
