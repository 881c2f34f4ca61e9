/*
 * Turns JavaScript text or a file into minified output and writes it, with a source map if the
 * options ask for one. Text goes first to MinifyInPieces and, when that gives no result, whole to
 * RunJavaScript. For a file, ProcessFile runs the steps in order: MinifyFile reads and minifies,
 * InputMap loads a map to chain, and Write checks the targets, attaches the map and stores the
 * outputs. The steps share one MinifyResult, and failures travel in its diagnostics. InputMap must
 * come before Write, because Write appends the map's comment to the output text that InputMap
 * measures.
 */
#include "minifier/minifier.h"

#include <filesystem>

#include "minifier/file_access.h"
#include "minifier/pieces.h"

namespace {

// The file name of `target`, as a map and its comment name it.
std::string FileNameOf(const std::string& target) {
  const std::u8string file = file_access::PathOf(target).filename().u8string();
  return std::string(file.begin(), file.end());
}

}  // namespace

// The includer is kept by address, so it must outlive this object.
Minifier::Minifier(MinifyOptions options, const Includer& includer)
    : options_(options), includer_(&includer), language_(JavaScriptLanguage()) {}

MinifyResult Minifier::Minify(std::string_view text, std::string_view fileName) const {
  return Minify(MinifyInput{text, std::string(fileName), {}, {}, {}});
}

MinifyResult Minifier::Minify(MinifyInput input) const {
  if (std::optional<MinifyResult> pieces = MinifyInPieces(language_, options_, input.text)) return std::move(*pieces);
  RunStart start;
  start.text = input.text;
  start.fileName = std::move(input.fileName);
  start.folder = std::move(input.folder);
  start.buffer = std::move(input.buffer);
  start.keyPath = std::move(input.keyPath);
  return RunJavaScript(language_, options_, *includer_, std::move(start));
}

// With `buffers`, the text is read into the caller's buffer and stays there, so the caller must
// keep it unchanged while the result's map sources are in use. Without them, the result takes the
// text over.
MinifyResult Minifier::MinifyFile(const std::string& source, FileBuffers* buffers) const {
  std::string own, error;
  std::string& text = buffers != nullptr ? buffers->text : own;
  if (!file_access::ReadWholeFile(source, text, error)) {
    MinifyResult failed;
    failed.diagnostics.push_back(Failure(DiagnosticCode::Unreadable, "cannot read \"" + source + "\": " + error));
    return failed;
  }
  MinifyResult result;
  if (std::optional<MinifyResult> pieces = MinifyInPieces(language_, options_, text)) {
    result = std::move(*pieces);
  } else {
    RunStart start;
    start.text = text;
    start.fileName = source;
    start.folder = FolderOf(source);
    start.keyPath = source;
    if (buffers != nullptr) start.buffer = std::move(buffers->output);
    result = RunJavaScript(language_, options_, *includer_, std::move(start));
  }
  // A map's first source is the file's text, which the result keeps.
  if (!result.mapSources.empty() && buffers == nullptr) {
    // The source's text is set again after the move: a short string holds its characters inside
    // the object, so a view into `own` would dangle once this method returns.
    result.mapTexts.push_front(std::move(text));
    result.mapSources.front().text = result.mapTexts.front();
  }
  return result;
}

// Write looks at the diagnostics again, so an error that InputMap adds also keeps the output from
// being written. With `buffers`, the result comes back without its text and map sources; the
// diagnostics and the return value tell how it went.
bool Minifier::ProcessFile(const std::string& source, const std::string& target, MinifyResult& result,
                           FileBuffers* buffers, const InputMapRequest& inputMap) const {
  result = MinifyFile(source, buffers);
  std::optional<InputSourceMap> chained;
  if (!HasErrors(result.diagnostics) && !result.mapSources.empty())
    chained = InputMap(result, inputMap, result.mapSources.front().text, source);
  const bool written = Write(result, target, source, chained ? &*chained : nullptr);
  if (buffers != nullptr) {
    // Buffers of very large files are given back rather than kept.
    constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
    // The output's storage goes back to the caller, for the next MinifyFile to hand on as its
    // start buffer. The map sources are dropped because that next run overwrites the text they
    // stand for.
    buffers->output = std::move(result.text);
    result.text.clear();
    result.mapSources.clear();
    // Swapping with a temporary frees the storage, which clear() need not do. Capacity counts, not
    // size: a buffer of exactly 64 MiB is kept, a larger one is freed.
    if (buffers->output.capacity() > kKeptBytes) std::string().swap(buffers->output);
    if (buffers->text.capacity() > kKeptBytes) std::string().swap(buffers->text);
  }
  return written;
}

// No map can mean that none was asked for or named, that the comment's map was unreadable (a
// warning), or that loading failed (a failure); only the diagnostics tell these apart.
std::optional<InputSourceMap> Minifier::InputMap(MinifyResult& result, const InputMapRequest& request,
                                                 std::string_view text, const std::string& textName) const {
  if (options_.maps == SourceMaps::None || request.kind == InputMapRequest::Kind::None) return std::nullopt;
  try {
    std::string warning;
    // The comment is looked for in what the output drops of the text (the
    // text is the map's first source), not in its literals.
    std::vector<KeptStretch> kept;
    // The last mark holds up to the end of the output, so the size must be that of the text before
    // AttachSourceMap lengthens it.
    if (request.kind == InputMapRequest::Kind::Comment) kept = KeptStretches(result.marks, result.text.size(), 0);
    std::optional<InputSourceMap> map = LoadInputMap(request, text, textName, warning, &kept);
    if (!warning.empty())
      result.diagnostics.push_back(Diagnostic{Diagnostic::Warning, {}, 0, 0, warning, DiagnosticCode::Unreadable, {}});
    return map;
  } catch (const MapChainError& e) {
    result.diagnostics.push_back(Failure(e.unreadable ? DiagnosticCode::Unreadable : DiagnosticCode::BadInputMap, e.message));
    return std::nullopt;
  }
}

std::string Minifier::SourceMap(const MinifyResult& result, const std::string& target,
                                const InputSourceMap* chained) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Sources are named relative to the folder the map will lie in, or to the current folder when
  // there is no target. From /p, target out/a.min.js gives /p/out, and source src/a.js becomes
  // ../src/a.js.
  const fs::path folder = target.empty() ? fs::current_path(ec)
                                         : fs::absolute(file_access::PathOf(target), ec).lexically_normal().parent_path();
  std::vector<std::string> paths;
  for (const MapSource& source : result.mapSources) {
    if (source.name.empty() || source.name.front() == '<') {  // <stdin>, <text>
      paths.push_back(source.name.empty() ? "<text>" : source.name);
      continue;
    }
    const fs::path full = fs::absolute(file_access::PathOf(source.name), ec).lexically_normal();
    const std::u8string relative = full.lexically_relative(folder).generic_u8string();
    paths.push_back(UrlReference(std::string(relative.begin(), relative.end())));
  }
  std::string json = SourceMapJson(result.text, result.marks, result.mapSources, FileNameOf(target), paths,
                                   options_.sourcesContent);
  // The input map describes source 0, the minified text itself, so a chained map needs at least
  // one map source whose text is still alive.
  if (chained != nullptr)
    json = ChainSourceMaps(json, 0, *chained, folder, options_.sourcesContent, result.mapSources[0].text);
  return json;
}

// Changes `result.text`, so call it once per result. The JSON is made before the comment is
// appended, and since the comment goes on lines after the output, no mapped position moves. An
// empty return means that the map is in the text itself, which is also the case in File mode
// without a target, as there is no name to derive a map file from.
std::string Minifier::AttachSourceMap(MinifyResult& result, const std::string& target,
                                      const InputSourceMap* chained) const {
  std::string json = SourceMap(result, target, chained);
  std::string& out = result.text;
  if (options_.maps == SourceMaps::Inline || target.empty()) {
    out += "\n//# sourceMappingURL=data:application/json;charset=utf-8;base64,";
    out += Base64(json);
    out += '\n';
    return {};
  }
  out += "\n//# sourceMappingURL=" + UrlReference(FileNameOf(target) + ".map") + "\n";
  return json;
}

// The refusals come before any folder is made or the text is changed, so a refused run leaves
// `result.text` as it was. A failure in WriteFiles comes after the comment was appended.
bool Minifier::Write(MinifyResult& result, const std::string& target, const std::string& source,
                     const InputSourceMap* chained) const {
  if (HasErrors(result.diagnostics)) return false;
  const auto fail = [&](DiagnosticCode code, std::string message) {
    result.diagnostics.push_back(Failure(code, std::move(message)));
    return false;
  };
  const bool maps = options_.maps != SourceMaps::None;
  const bool mapFile = options_.maps == SourceMaps::File && !target.empty();
  const std::string map = mapFile ? target + ".map" : std::string();
  // Only an output that exists can be the source, or the input map that
  // the output's map is composed with: their identities are looked up once
  // one does.
  const std::string& inputMap = chained != nullptr ? chained->file : std::string();
  // An input map given as JSON or in a data URL has no file, so there is nothing to protect.
  if (!source.empty() || !inputMap.empty()) {
    std::string sourceId, inputMapId;
    // Both outputs are checked against both inputs. With target a.js and input map a.js.map, the
    // target passes but the map beside it is refused. An output without an identity is skipped, so
    // the empty `sourceId` or `inputMapId` of an absent input never matches.
    for (const std::string& out : {target, map}) {
      const std::string outId = out.empty() ? std::string() : file_access::FileIdentity(out);
      if (outId.empty()) continue;
      if (sourceId.empty() && !source.empty()) sourceId = file_access::FileIdentity(source);
      if (outId == sourceId)
        return fail(DiagnosticCode::TargetIsSource, "output \"" + out + "\" would replace its source");
      if (inputMapId.empty() && !inputMap.empty()) inputMapId = file_access::FileIdentity(inputMap);
      if (outId == inputMapId)
        return fail(DiagnosticCode::TargetIsSource, "output \"" + out + "\" would replace its input source map");
    }
  }
  // A device or a FIFO has no folder of its own to hold a map beside it
  // («-o /dev/null --source-map» would make /dev/null.map).
  if (!map.empty() && file_access::IsWrittenInto(target))
    return fail(DiagnosticCode::Unwritable, "no source map beside \"" + target +
                "\", which is no regular file (--source-map=inline puts the map in the output)");
  std::string error;
  if (options_.makeFolders && !file_access::MakeFoldersFor(target, error)) return fail(DiagnosticCode::Unwritable, error);
  // Must run before `outputs` is filled, since it adds the comment to `result.text`. For an inline
  // map `json` is empty and the target is the sole output.
  const std::string json = maps ? AttachSourceMap(result, target, chained) : std::string();
  // The output first: its rename comes before its map's, so that an end the
  // program cannot catch (SIGKILL, power) between the two leaves the new
  // program with a stale map, never the old program with a map of the new.
  std::vector<file_access::Output> outputs{{target, result.text}};
  if (!map.empty()) outputs.push_back({map, json});
  std::size_t failed = 0;
  // `failed` is the index in `outputs` of the file that the message names.
  if (!file_access::WriteFiles(outputs, failed, error, faults_))
    return fail(DiagnosticCode::Unwritable, "cannot write \"" + outputs[failed].path + "\": " + error);
  return true;
}
