// Registration, the frame stack, and file processing.
#include "minifier/javascript.h"

#include <filesystem>

#include "minifier/file_access.h"
#include "minifier/gap_windows.h"
#include "minifier/large_buffer.h"
#include "minifier/plain_text.h"
#include "minifier/word_rules.h"

ULSLanguage JavaScriptLanguage;
constinit thread_local recData* CurrentState = nullptr;
thread_local MinifierThreadState ThisThread;

std::string& ResultText() { return ThisThread.ResultText; }
std::vector<Diagnostic>& Diagnostics() { return ThisThread.Diagnostics; }
std::vector<std::string>& IncludedFiles() { return ThisThread.IncludedFiles; }
void UseOutputLimit(std::size_t bytes) { ThisThread.OutputLimit = bytes; }
void UseLegalComments(LegalComments legal) { ThisThread.Legal = legal; }
void UseSourceMaps(SourceMaps maps, bool withSourcesContent) {
  ThisThread.SourceMaps = maps != SourceMaps::None;
  ThisThread.InlineMaps = maps == SourceMaps::Inline;
  ThisThread.SourcesContent = withSourcesContent;
}

namespace {

// The file name of `target`, as a map and its comment name it.
std::string FileNameOf(const std::string& target) {
  const std::u8string file = file_access::PathOf(target).filename().u8string();
  return std::string(file.begin(), file.end());
}

}  // namespace

std::string LastRunSourceMap(const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = target.empty() ? fs::current_path(ec)
                                         : fs::absolute(file_access::PathOf(target), ec).lexically_normal().parent_path();
  std::vector<std::string> paths;
  for (const MapSource& source : ThisThread.MapSources) {
    if (source.name.empty() || source.name.front() == '<') {  // <stdin>, <text>
      paths.push_back(source.name.empty() ? "<text>" : source.name);
      continue;
    }
    const fs::path full = fs::absolute(file_access::PathOf(source.name), ec).lexically_normal();
    const std::u8string relative = full.lexically_relative(folder).generic_u8string();
    paths.push_back(UrlReference(std::string(relative.begin(), relative.end())));
  }
  return SourceMapJson(ResultText(), ThisThread.MapMarks, ThisThread.MapSources, FileNameOf(target), paths,
                       ThisThread.SourcesContent);
}

std::string AttachSourceMap(const std::string& target) {
  std::string json = LastRunSourceMap(target);
  std::string& out = ResultText();
  if (ThisThread.InlineMaps || target.empty()) {
    out += "\n//# sourceMappingURL=data:application/json;charset=utf-8;base64,";
    out += Base64(json);
    out += '\n';
    return {};
  }
  out += "\n//# sourceMappingURL=" + UrlReference(FileNameOf(target) + ".map") + "\n";
  return json;
}
void UsePlainRuns(bool on) { ThisThread.PlainRuns = on; }
void UseGapWindows(bool on) { ThisThread.GapWindows = on; }
void UseLookBack(bool on) { ThisThread.LookBack = on; }
void UseCompact(bool on) { ThisThread.Compact = on; }
void UseModule(bool on) { ThisThread.Module = on; }
void UseIncludes(bool on) { ThisThread.Includes = on; }
void UseMakeFolders(bool on) { ThisThread.MakeFolders = on; }
void UsePieces(unsigned threads, std::size_t pieceBytes) {
  ThisThread.PieceThreads = threads;
  ThisThread.PieceBytes = pieceBytes;
}

namespace {

// Releases the frames above `keep`, innermost first.
void DropFramesAbove(recData* keep) {
  while (CurrentState != nullptr && CurrentState != keep) {
    recData* parent = CurrentState->Parent;
    delete CurrentState;
    CurrentState = parent;
  }
}

// The folder of a file's path, "" for a bare name (the working folder).
std::string FolderOf(const std::string& path) {
  const std::u8string folder = file_access::PathOf(path).parent_path().generic_u8string();
  return std::string(folder.begin(), folder.end());
}

// Where an include names `name`: beside the including file when it is
// there, else in the working folder.
std::string IncludePath(const recData& including, const std::string& name) {
  if (including.Folder.empty()) return name;
  const std::u8string beside = (file_access::PathOf(including.Folder) / file_access::PathOf(name)).generic_u8string();
  std::string path(beside.begin(), beside.end());
  std::error_code ec;
  return std::filesystem::exists(file_access::PathOf(path), ec) ? path : name;
}

// An included file's minified text goes into the including frame, within
// the output limit: the frames of the runs in progress all end up in the
// outermost output.
void AppendIncluded(recData& including, std::string_view text, const std::vector<MapMark>& marks,
                    const std::string& name) {
  std::size_t total = text.size();
  for (const recData* f = &including; f != nullptr; f = f->Parent) total += f->Output.size();
  if (total > ThisThread.OutputLimit)
    throw MinifyError(DiagnosticCode::OutputLimit, "output would pass " + std::to_string(ThisThread.OutputLimit) +
                                                       " bytes at the include of \"" + name + "\" (see --max-output)");
  if (including.mapping) {
    const std::size_t at = including.Output.size();
    for (const MapMark& m : marks) including.marks.push_back(MapMark{at + m.out, m.in, m.source});
  }
  including.Output += text;
}

}  // namespace

std::string Diagnostic::Format() const {
  std::string s = file.empty() ? std::string("<text>") : file;
  s += ':' + std::to_string(line) + ':' + std::to_string(column) + ": ";
  s += severity == Error ? "error: " : "warning: ";
  s += message;
  return s;
}

bool HasErrors(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics)
    if (d.severity == Diagnostic::Error) return true;
  return false;
}

void RegisterJavaScript() {
  InitLanguage(JavaScriptLanguage, "JavaScript", kJavaScriptDelimiters, ".js", 0);
  JavaScriptLanguage.UnicodeSpace = true;  // U+00A0, U+FEFF, U+2028, ... separate words
  JavaScriptLanguage.StrictSpace = true;   // a NUL is no white space
  JavaScriptLanguage.OnBegin = JsBegin;
  JavaScriptLanguage.NextWord = JsNextWord;
  JavaScriptLanguage.OnEnd = JsEnd;
  CurrentState = nullptr;
}

void JsBegin(std::int32_t) {
  auto* frame = new recData;
  frame->Parent = CurrentState;
  frame->Text = ScanText();
  frame->FileName = std::move(ThisThread.NextFileName);
  frame->FileKey = std::move(ThisThread.NextFileKey);
  frame->FileKeyPath = std::move(ThisThread.NextFileKeyPath);
  frame->Folder = std::move(ThisThread.NextFileFolder);
  ThisThread.NextFileName.clear();
  ThisThread.NextFileKey.clear();
  ThisThread.NextFileKeyPath.clear();
  ThisThread.NextFileFolder.clear();
  if (frame->Parent == nullptr) {
    // The last result's buffer becomes this run's output (see SourceText).
    frame->Output.swap(ResultText());
    frame->Output.clear();
    ResultText().clear();
    Diagnostics().clear();
    IncludedFiles().clear();
    ThisThread.IncludeCache.clear();
    ThisThread.EndComments.clear();
  } else {
    frame->Depth = frame->Parent->Depth + 1;
  }
  // Plain code stops at an include directive (see IncludeDirectiveAt): no
  // pass over the whole text looks for one first.
  frame->plainRuns = ThisThread.PlainRuns && ActiveScan->Language->NextWord == &JsNextWord;
  frame->gapWindows = ThisThread.GapWindows && GapWindowsAvailable();
  frame->lookBack = ThisThread.LookBack;
  frame->compact = ThisThread.Compact;
  if (frame->compact) frame->plainRuns = frame->gapWindows = false;  // the compact rules are the word rules
  // A source map's marks come from the word rules, the plain runs and the
  // windows.
  frame->mapping = ThisThread.SourceMaps;
  if (frame->mapping) {
    if (frame->Parent == nullptr) {
      ThisThread.MapSources.clear();
      ThisThread.MapSources.push_back(MapSource{frame->FileName, frame->Text});
      ThisThread.MapIncludedTexts.clear();
      ThisThread.MapMarks.clear();
    }
    frame->source = static_cast<std::uint32_t>(ThisThread.MapSources.size() - 1);
    frame->marks.reserve(frame->Text.size() / 4 + 16);
    frame->marks.push_back(MapMark{0, 0, frame->source});
  }
  // Legal comments are kept by the word rules: a text that may hold one
  // goes word by word.
  frame->legal = ThisThread.Legal;
  if (frame->legal != LegalComments::None && frame->plainRuns && MayHoldLegalComment(frame->Text))
    frame->plainRuns = frame->gapWindows = false;
  // The output is never much longer than the text: one allocation up front.
  // Not in large pages for a piece: their rounding, piece by piece, would
  // add megabytes to the peak.
  if (ThisThread.InPieces) {
    frame->Output.reserve(frame->Text.size() + 16);
  } else {
    ReserveLarge(frame->Output, frame->Text.size() + 16);
  }
  if (ThisThread.InPieces && ThisThread.PieceInside && frame->Parent == nullptr) frame->context.StartsInside();
  if (ThisThread.Module) frame->context.ReadsModule();
  CurrentState = frame;
}

void JsEnd(std::int32_t) {
  recData* frame = CurrentState;
  FinishFrame(*frame);
  if (frame->Parent == nullptr) {
    ThisThread.LastRunClean = !frame->InLiteral && !frame->InComment && !frame->blockCommentOpening &&
                              !frame->IncludeNext && !frame->afterLineComment && !frame->lastRestricted &&
                              frame->gap == Gap::None;
    ThisThread.LastRunDoubtful = frame->context.Doubtful();
    if (ThisThread.InPieces) ThisThread.LastRunEdges = frame->context.PieceEdges();
    ThisThread.LastRunLast = frame->last;
    // The legal comments moved to the end, each on a line of its own.
    for (const std::string& comment : ThisThread.EndComments) {
      frame->Output += '\n';
      frame->Output += comment;
    }
    if (!ThisThread.EndComments.empty()) frame->Output += '\n';
    ThisThread.EndComments.clear();
    if (frame->mapping) ThisThread.MapMarks = std::move(frame->marks);
    ResultText() = std::move(frame->Output);
  } else {
    AppendIncluded(*frame->Parent, frame->Output, frame->marks, frame->FileName);
  }
  CurrentState = frame->Parent;
  delete frame;
}

void RunJavaScript(std::string_view text, std::string_view fileName) {
  recData* outer = CurrentState;
  if (outer == nullptr && MinifyInPieces(text)) return;
  ThisThread.NextFileName = fileName;
  try {
    RunLanguage(JavaScriptLanguage, text);
  } catch (...) {
    DropFramesAbove(outer);
    ThisThread.NextFileName.clear();
    ThisThread.NextFileKey.clear();
    ThisThread.NextFileKeyPath.clear();
    ThisThread.NextFileFolder.clear();
    throw;
  }
}

namespace {

constexpr std::size_t kKeptBufferBytes = std::size_t{64} << 20;

// "a.js -> b.js -> a.js": the files of the runs in progress, outermost first,
// then `name`.
std::string IncludeChain(const recData* top, const std::string& name) {
  std::vector<const recData*> frames;
  for (const recData* f = top; f != nullptr; f = f->Parent) frames.push_back(f);
  std::string chain;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    chain += (*it)->FileName.empty() ? std::string("<text>") : (*it)->FileName;
    chain += " -> ";
  }
  return chain + name;
}

// The include case: the file's minified text goes into the including frame.
void IncludeFile(const std::string& name) {
  recData& including = *CurrentState;
  if (!ThisThread.Includes) {
    AddDiagnostic(including, Diagnostic::Error, DiagnosticCode::IncludesOff, IncludeOffset(including),
                  "includes are off: \"" + name + "\" not read");
    return;
  }
  const std::string source = IncludePath(including, name);
  if (including.Depth >= kMaxIncludeDepth) {
    throw MinifyError(DiagnosticCode::IncludesTooDeep, "includes nested deeper than " +
                                                           std::to_string(kMaxIncludeDepth) +
                                                           " files: " + IncludeChain(&including, source));
  }
  std::string key = file_access::FileIdentity(source);
  for (recData* f = &including; f != nullptr; f = f->Parent) {
    if (!f->FileKeyPath.empty()) {
      f->FileKey = file_access::FileIdentity(f->FileKeyPath);
      f->FileKeyPath.clear();
    }
    if (!key.empty() && f->FileKey == key) {
      throw MinifyError(DiagnosticCode::IncludeCycle, "include cycle: " + IncludeChain(&including, source));
    }
  }
  if (!key.empty()) {
    if (const auto it = ThisThread.IncludeCache.find(key); it != ThisThread.IncludeCache.end()) {
      AppendIncluded(including, it->second.text, it->second.marks, source);
      return;
    }
  }
  std::string text, error;
  if (!file_access::ReadWholeFile(source, text, error)) {
    AddDiagnostic(including, Diagnostic::Error, DiagnosticCode::IncludeUnreadable, IncludeOffset(including),
                  "cannot read include \"" + source + "\": " + error);
    return;
  }
  ThisThread.IncludedFiles.push_back(source);
  const std::size_t before = including.Output.size();
  const std::size_t marksBefore = including.marks.size();
  ThisThread.NextFileFolder = FolderOf(source);
  ThisThread.NextFileKey = key;
  std::string_view run = text;
  if (including.mapping) {
    run = ThisThread.MapIncludedTexts.emplace_back(std::move(text));
    ThisThread.MapSources.push_back(MapSource{source, run});
  }
  RunJavaScript(run, source);
  if (!key.empty()) {
    MinifierThreadState::Included cached{including.Output.substr(before), {}};
    for (std::size_t i = marksBefore; i < including.marks.size(); ++i) {
      const MapMark& m = including.marks[i];
      cached.marks.push_back(MapMark{m.out - before, m.in, m.source});
    }
    ThisThread.IncludeCache.emplace(std::move(key), std::move(cached));
  }
}

}  // namespace

bool ProcessFile(const std::string& source, const std::string& target) {
  if (CurrentState != nullptr) {
    IncludeFile(source);
    return false;
  }
  std::string& text = ThisThread.SourceText;
  std::string error;
  // Buffers of very large files are given back rather than kept.
  struct Trim {
    std::string& text;
    ~Trim() {
      if (text.capacity() > kKeptBufferBytes) std::string().swap(text);
    }
  } trim{text};
  if (!file_access::ReadWholeFile(source, text, error)) {
    throw MinifyError(DiagnosticCode::Unreadable, "cannot read \"" + source + "\": " + error);
  }
  ThisThread.NextFileKeyPath = source;
  ThisThread.NextFileFolder = FolderOf(source);
  RunJavaScript(text, source);
  return WriteLastRun(target, source);
}

bool WriteLastRun(const std::string& target, const std::string& source) {
  if (HasErrors(Diagnostics())) return false;
  const bool mapFile = ThisThread.SourceMaps && !ThisThread.InlineMaps && !target.empty();
  const std::string map = mapFile ? target + ".map" : std::string();
  // Only an output that exists can be the source: the source's identity is
  // looked up once one does.
  if (!source.empty()) {
    std::string sourceId;
    for (const std::string& out : {target, map}) {
      const std::string outId = out.empty() ? std::string() : file_access::FileIdentity(out);
      if (outId.empty()) continue;
      if (sourceId.empty()) sourceId = file_access::FileIdentity(source);
      if (outId == sourceId)
        throw MinifyError(DiagnosticCode::TargetIsSource, "output \"" + out + "\" would replace its source");
    }
  }
  // A device or a FIFO has no folder of its own to hold a map beside it
  // («-o /dev/null --source-map» would make /dev/null.map).
  if (!map.empty() && file_access::IsWrittenInto(target))
    throw MinifyError(DiagnosticCode::Unwritable, "no source map beside \"" + target +
                      "\", which is no regular file (--source-map=inline puts the map in the output)");
  std::string error;
  if (ThisThread.MakeFolders && !file_access::MakeFoldersFor(target, error))
    throw MinifyError(DiagnosticCode::Unwritable, error);
  const std::string json = ThisThread.SourceMaps ? AttachSourceMap(target) : std::string();
  // The output first: its rename comes before its map's, so that an end the
  // program cannot catch (SIGKILL, power) between the two leaves the new
  // program with a stale map, never the old program with a map of the new.
  std::vector<file_access::Output> outputs{{target, ResultText()}};
  if (!map.empty()) outputs.push_back({map, json});
  std::size_t failed = 0;
  if (!file_access::WriteFiles(outputs, failed, error))
    throw MinifyError(DiagnosticCode::Unwritable, "cannot write \"" + outputs[failed].path + "\": " + error);
  return true;
}
