// Large texts in pieces: a text of megabytes is cut at line breaks that
// most likely stand between two statements, the pieces are minified at once
// on several threads, and the results are joined. The cuts are checked
// afterwards: a piece must have ended clean, as a run of the whole text would
// have stood there, and otherwise the whole text is minified in one run.
//
// Why the joined result is the whole run's: a cut stands after a line break
// whose last byte before it, apart from white space, is ";" or "}", and
// before a name. A run of the whole text reaches the name with the gap of a
// line break after that ";" or "}"; the rules write nothing there after ";",
// and a line feed after "}" (a statement may end there and the name begin
// another). From the name on, nothing that came before the cut matters: the
// name's own kind does not depend on a ";" or "}" before it, and what follows
// depends on the name, as long as the name stands where statements do, as
// at a text's start: the frames that the pieces leave open are checked for
// that. A piece run from the name on, with
// nothing before it, so gives the same bytes, and its predecessor, run up to
// the cut, the bytes before. "Clean" makes sure the predecessor really ended on that ";" or "}"
// outside any literal or comment; a piece with diagnostics sends the text to
// one run too, so that messages keep their places.
#include "minifier/pieces.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "minifier/large_buffer.h"
#include "tokenizer/lexical.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// The first cut at or after `from`, within a window of 64 KB, or npos.
std::size_t FindCut(std::string_view text, std::size_t from) {
  const std::size_t limit = std::min(text.size(), from + (std::size_t{64} << 10));
  for (std::size_t j = text.find('\n', from); j != std::string_view::npos && j + 1 < limit;
       j = text.find('\n', j + 1)) {
    if (!IsAsciiNameStart(static_cast<unsigned char>(text[j + 1]))) continue;
    std::size_t b = j;
    while (b > 0 && IsWhiteByte(static_cast<unsigned char>(text[b - 1]))) --b;
    if (b > 0 && (text[b - 1] == ';' || text[b - 1] == '}')) return j + 1;
  }
  return std::string_view::npos;
}

struct Piece {
  std::string_view text;
  MinifyResult result;
  bool ran = false;  // ran to its end without a diagnostic
};

// Runs on the thread of the piece, each on a run of its own.
void MinifyPiece(Piece& piece, const ULSLanguage& language, const MinifyOptions& options, bool inside) {
  // An include belongs to the run of the whole text: its file's place in the
  // chain of includes, its messages. Each piece looks for the directive on
  // its own thread (none spans a cut, which follows a line break).
  if (piece.text.find(kIncludeDirective) != std::string_view::npos) return;
  try {
    RunStart start;
    start.text = piece.text;
    start.piece = true;
    start.pieceInside = inside;
    piece.result = RunJavaScript(language, options, NoIncludes(), std::move(start));
    piece.ran = piece.result.diagnostics.empty();
  } catch (...) {  // the run of the whole text will meet it again
    piece.ran = false;
  }
}

}  // namespace

unsigned UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

bool CutsIntoPieces(const ULSLanguage& language, const MinifyOptions& options, std::size_t size) {
  // Compact output, kept legal comments and source maps are made in one run.
  if (options.compact || options.legal != LegalComments::None || options.maps != SourceMaps::None) return false;
  // Hooks other than the minifier's own (a test's that wraps them) would run
  // on several threads at once.
  if (language.OnBegin != &JsBegin || language.NextWord != &JsNextWord || language.OnEnd != &JsEnd) return false;
  const unsigned threads = options.pieceThreads ? options.pieceThreads : UsableCores();
  const std::size_t pieceBytes = std::max<std::size_t>(options.pieceBytes, 1);
  return threads >= 2 && size >= 2 * pieceBytes;
}

std::optional<MinifyResult> MinifyInPieces(const ULSLanguage& language, const MinifyOptions& options,
                                           std::string_view text) {
  if (!CutsIntoPieces(language, options, text.size())) return std::nullopt;
  const unsigned threads = options.pieceThreads ? options.pieceThreads : UsableCores();
  const std::size_t pieceBytes = std::max<std::size_t>(options.pieceBytes, 1);
  const std::size_t count = std::min<std::size_t>(threads, text.size() / pieceBytes);
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t cut = FindCut(text, std::max(cuts.back() + pieceBytes, k * (text.size() / count)));
    if (cut != std::string_view::npos) cuts.push_back(cut);
  }
  if (cuts.size() < 2) return std::nullopt;

  std::vector<Piece> pieces(cuts.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::size_t end = i + 1 < cuts.size() ? cuts[i + 1] : text.size();
    pieces[i].text = text.substr(cuts[i], end - cuts[i]);
  }
  std::vector<std::thread> workers;
  try {
    for (std::size_t i = 1; i < pieces.size(); ++i)
      workers.emplace_back(MinifyPiece, std::ref(pieces[i]), std::cref(language), std::cref(options), true);
  } catch (...) {  // no more threads: what was started finishes, then one run
    for (auto& w : workers) w.join();
    return std::nullopt;
  }
  MinifyPiece(pieces[0], language, options, false);
  for (auto& w : workers) w.join();

  // Every piece but the last must have ended on its ";" or "}", and none
  // may have found anything wrong.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const RunEnd& end = p.result.end;
    const std::string& out = p.result.text;
    if (!p.ran || end.doubtful) return std::nullopt;
    if (i + 1 == pieces.size()) break;
    const bool onSemicolon = end.last == TokenKind::Other && !out.empty() && out.back() == ';';
    const bool onBrace = end.last == TokenKind::CloseBrace && !out.empty() && out.back() == '}';
    if (!end.clean || !(onSemicolon || onBrace)) return std::nullopt;
  }
  // Each piece reads its start as statements, as where the text starts:
  // the frame open at each cut, as the pieces before leave the frames, must
  // hold statements («[{}\nclass {} /k/ a» has a class expression after its
  // cut, «class {{}\nc\n{} / 1/» a class body, where «{}» is no block); and
  // so must each frame that a piece's closers uncover and that it reads
  // tokens in («a;\n} ...»). A closer with nothing open in the whole text
  // leaves the text's frame open.
  std::vector<bool> open{true};
  for (const Piece& p : pieces) {
    const Context::Edges& edges = p.result.end.edges;
    if (!open.back()) return std::nullopt;
    for (const bool readAfter : edges.outerClosers) {
      if (open.size() > 1) open.pop_back();
      if (readAfter && !open.back()) return std::nullopt;
    }
    open.insert(open.end(), edges.open.begin(), edges.open.end());
  }

  // The result: the pieces in order, a line feed after a "}" (see above).
  MinifyResult joined;
  std::string& result = joined.text;
  std::size_t total = 0;
  for (const Piece& p : pieces) total += p.result.text.size() + 1;
  ReserveLarge(result, total);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && pieces[i - 1].result.end.last == TokenKind::CloseBrace) result += '\n';
    result += pieces[i].result.text;
    std::string().swap(pieces[i].result.text);
  }
  joined.end.clean = pieces.back().result.end.clean;
  joined.end.last = pieces.back().result.end.last;
  return joined;
}
