#include "minifier/paths_agree.h"

#include "minifier/minifier.h"

namespace {

// The options of one path: `base`, whole texts (a piece's count of line
// ends is its own), with `change` made.
template <typename Change>
MinifyOptions PathOptions(const MinifyOptions& base, Change change) {
  MinifyOptions o = base;
  o.pieceThreads = 1;
  change(o);
  return o;
}

PathOutput Run(const MinifyOptions& options, std::string_view text, std::string_view fileName) {
  MinifyResult r = Minifier(options).Minify(text, fileName);
  return {std::move(r.text), r.lineEnds};
}

}  // namespace

PathOutput RunCounted(std::string_view text, std::string_view fileName, const MinifyOptions& base) {
  return Run(PathOptions(base, [](MinifyOptions&) {}), text, fileName);
}

const char* OtherPathDisagrees(std::string_view text, const PathOutput& first, std::string_view fileName,
                               const MinifyOptions& base) {
  const auto same = [&](const PathOutput& other) { return other.text == first.text; };
  PathOutput other = Run(PathOptions(base, [](MinifyOptions& o) { o.plainRuns = false; }), text, fileName);
  if (!same(other)) return "word by word the rules gave another output";
  if (other.lineEnds != first.lineEnds) return "word by word the engine counted other line ends";
  other = Run(PathOptions(base, [](MinifyOptions& o) { o.gapWindows = false; }), text, fileName);
  if (!same(other)) return "without the windows the loop gave another output";
  if (other.lineEnds != first.lineEnds) return "without the windows the engine counted other line ends";
  other = Run(PathOptions(base, [](MinifyOptions& o) { o.lookBack = false; }), text, fileName);
  if (!same(other)) return "reading the context back instead of a look back gave another output";
  // Legal comments kept: the windows and the word rules agree.
  const std::string kept = Run(PathOptions(base, [](MinifyOptions& o) { o.legal = LegalComments::Inline; }), text, fileName).text;
  other = Run(PathOptions(base, [](MinifyOptions& o) {
                o.legal = LegalComments::Inline;
                o.plainRuns = false;
              }),
              text, fileName);
  if (other.text != kept) return "with legal comments kept, word by word gave another output";
  // Read as a module: word by word and without the look back agree there too.
  const std::string module = Run(PathOptions(base, [](MinifyOptions& o) { o.module = true; }), text, fileName).text;
  other = Run(PathOptions(base, [](MinifyOptions& o) {
                o.module = true;
                o.plainRuns = false;
              }),
              text, fileName);
  if (other.text != module) return "as a module, word by word gave another output";
  other = Run(PathOptions(base, [](MinifyOptions& o) {
                o.module = true;
                o.lookBack = false;
              }),
              text, fileName);
  if (other.text != module) return "as a module, reading the context back instead of a look back gave another output";
  // Compact: the plain runs and the windows stop for the compact rules
  // where they decide otherwise, and give what the word rules give.
  if (!base.compact) {
    const PathOutput compact = Run(PathOptions(base, [](MinifyOptions& o) { o.compact = true; }), text, fileName);
    if (compact.lineEnds != first.lineEnds) return "compact, the engine counted other line ends";
    other = Run(PathOptions(base, [](MinifyOptions& o) {
                  o.compact = true;
                  o.plainRuns = false;
                }),
                text, fileName);
    if (other.text != compact.text) return "compact, word by word gave another output";
    other = Run(PathOptions(base, [](MinifyOptions& o) {
                  o.compact = true;
                  o.gapWindows = false;
                }),
                text, fileName);
    if (other.text != compact.text || other.lineEnds != first.lineEnds)
      return "compact, without the windows the loop gave another output";
  }
  // Cut into pieces of a few bytes on three threads, joined or dropped.
  other = Run(PathOptions(base, [](MinifyOptions& o) {
                o.pieceThreads = 3;
                o.pieceBytes = 8;
              }),
              text, fileName);
  if (!same(other)) return "minified in pieces the text gave another output";
  return nullptr;
}
