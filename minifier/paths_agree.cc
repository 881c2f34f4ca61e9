#include "minifier/paths_agree.h"

#include "minifier/javascript.h"

namespace {

// OnEnd has no room for a result: the count goes through here, on the one
// thread that runs a text whole.
thread_local std::int32_t recordedLineEnds = 0;

void RecordLineEndsAndEnd(std::int32_t userData) {
  recordedLineEnds = ActiveScan->LineEnds;
  JsEnd(userData);
}

}  // namespace

PathOutput RunCounted(std::string_view text, std::string_view fileName) {
  const auto onEnd = JavaScriptLanguage.OnEnd;
  JavaScriptLanguage.OnEnd = RecordLineEndsAndEnd;
  RunJavaScript(text, fileName);
  JavaScriptLanguage.OnEnd = onEnd;
  return {ResultText(), recordedLineEnds};
}

const char* OtherPathDisagrees(std::string_view text, const PathOutput& first, std::string_view fileName) {
  const auto same = [&](const PathOutput& other) { return other.text == first.text; };
  UsePlainRuns(false);
  PathOutput other = RunCounted(text, fileName);
  UsePlainRuns(true);
  if (!same(other)) return "word by word the rules gave another output";
  if (other.lineEnds != first.lineEnds) return "word by word the engine counted other line ends";
  UseGapWindows(false);
  other = RunCounted(text, fileName);
  UseGapWindows(true);
  if (!same(other)) return "without the windows the loop gave another output";
  if (other.lineEnds != first.lineEnds) return "without the windows the engine counted other line ends";
  UseLookBack(false);
  other = RunCounted(text, fileName);
  UseLookBack(true);
  if (!same(other)) return "reading the context back instead of a look back gave another output";
  // Legal comments kept: the windows and the word rules agree.
  UseLegalComments(LegalComments::Inline);
  RunJavaScript(text, fileName);
  const std::string kept = ResultText();
  UsePlainRuns(false);
  RunJavaScript(text, fileName);
  UsePlainRuns(true);
  UseLegalComments(LegalComments::None);
  if (ResultText() != kept) return "with legal comments kept, word by word gave another output";
  // Read as a module: word by word and without the look back agree there too.
  UseModule(true);
  RunJavaScript(text, fileName);
  const std::string module = ResultText();
  UsePlainRuns(false);
  RunJavaScript(text, fileName);
  UsePlainRuns(true);
  const bool wordByWord = ResultText() == module;
  UseLookBack(false);
  RunJavaScript(text, fileName);
  UseLookBack(true);
  UseModule(false);
  if (!wordByWord) return "as a module, word by word gave another output";
  if (ResultText() != module) return "as a module, reading the context back instead of a look back gave another output";
  // Cut into pieces of a few bytes on three threads, joined or dropped; the
  // pieces run with the minifier's own hooks only.
  const unsigned threads = ThisThread.PieceThreads;
  const std::size_t pieceBytes = ThisThread.PieceBytes;
  UsePieces(3, 8);
  const auto onEnd = JavaScriptLanguage.OnEnd;
  JavaScriptLanguage.OnEnd = JsEnd;
  RunJavaScript(text, fileName);
  JavaScriptLanguage.OnEnd = onEnd;
  UsePieces(threads, pieceBytes);
  if (ResultText() != first.text) return "minified in pieces the text gave another output";
  return nullptr;
}
