// The descriptor, the frame stack and includes.
#include "minifier/javascript.h"

#include "minifier/gap_windows.h"
#include "minifier/large_buffer.h"
#include "minifier/plain_text.h"
#include "minifier/word_rules.h"

namespace {

ULSLanguage MakeJavaScript() {
  ULSLanguage js;
  InitLanguage(js, kJavaScriptDelimiters);
  js.UnicodeSpace = true;  // U+00A0, U+FEFF, U+2028, ... separate words
  js.StrictSpace = true;   // a NUL is no white space
  js.OnBegin = JsBegin;
  js.NextWord = JsNextWord;
  js.OnEnd = JsEnd;
  return js;
}

// Releases the frames above `keep`, innermost first.
void DropFramesAbove(JsRun& run, recData* keep) {
  while (run.top != nullptr && run.top != keep) {
    recData* parent = run.top->Parent;
    delete run.top;
    run.top = parent;
  }
}

// An included file's minified text goes into the including frame, within
// the output limit: the frames of the runs in progress all end up in the
// outermost output.
void AppendIncluded(recData& including, std::string_view text, const std::vector<MapMark>& marks,
                    const std::string& name) {
  const std::size_t limit = including.run->options.outputLimit;
  std::size_t total = text.size();
  for (const recData* f = &including; f != nullptr; f = f->Parent) total += f->Output.size();
  if (total > limit)
    throw MinifyError(DiagnosticCode::OutputLimit, "output would pass " + std::to_string(limit) +
                                                       " bytes at the include of \"" + name + "\" (see --max-output)");
  if (including.mapping) {
    const std::size_t at = including.Output.size();
    for (const MapMark& m : marks) including.marks.push_back(MapMark{at + m.out, m.in, m.source});
  }
  including.Output += text;
}

// Runs `text`, an included file's, inside the run in progress: its output
// lands in the including frame's. If an exception passes through, the
// frames it ended are released.
void RunIncluded(JsRun& run, std::string_view text, const std::string& fileName) {
  recData* outer = run.top;
  run.nextFileName = fileName;
  try {
    RunLanguage(run.language, text, &run);
  } catch (...) {
    DropFramesAbove(run, outer);
    run.nextFileName.clear();
    run.nextFileKey.clear();
    run.nextFileKeyPath.clear();
    run.nextFileFolder.clear();
    throw;
  }
}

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
void IncludeFile(recData& including, const std::string& name) {
  JsRun& run = *including.run;
  const Includer& includer = run.includer;
  if (!includer.Reads()) {
    AddDiagnostic(including, Diagnostic::Error, DiagnosticCode::IncludesOff, IncludeOffset(including),
                  "includes are off: \"" + name + "\" not read");
    return;
  }
  const std::string source = includer.PathOf(name, including.Folder);
  if (including.Depth >= kMaxIncludeDepth) {
    throw MinifyError(DiagnosticCode::IncludesTooDeep, "includes nested deeper than " +
                                                           std::to_string(kMaxIncludeDepth) +
                                                           " files: " + IncludeChain(&including, source));
  }
  std::string key = includer.Identity(source);
  for (recData* f = &including; f != nullptr; f = f->Parent) {
    if (!f->FileKeyPath.empty()) {
      f->FileKey = includer.Identity(f->FileKeyPath);
      f->FileKeyPath.clear();
    }
    if (!key.empty() && f->FileKey == key) {
      throw MinifyError(DiagnosticCode::IncludeCycle, "include cycle: " + IncludeChain(&including, source));
    }
  }
  if (!key.empty()) {
    if (const auto it = run.includeCache.find(key); it != run.includeCache.end()) {
      AppendIncluded(including, it->second.text, it->second.marks, source);
      return;
    }
  }
  std::string text, error;
  if (!includer.Read(source, text, error)) {
    AddDiagnostic(including, Diagnostic::Error, DiagnosticCode::IncludeUnreadable, IncludeOffset(including),
                  "cannot read include \"" + source + "\": " + error);
    return;
  }
  run.result.includedFiles.push_back(source);
  const std::size_t before = including.Output.size();
  const std::size_t marksBefore = including.marks.size();
  run.nextFileFolder = FolderOf(source);
  run.nextFileKey = key;
  std::string_view view = text;
  if (including.mapping) {
    view = run.result.mapTexts.emplace_back(std::move(text));
    run.result.mapSources.push_back(MapSource{source, view});
  }
  RunIncluded(run, view, source);
  if (!key.empty()) {
    JsRun::Included cached{including.Output.substr(before), {}};
    for (std::size_t i = marksBefore; i < including.marks.size(); ++i) {
      const MapMark& m = including.marks[i];
      cached.marks.push_back(MapMark{m.out - before, m.in, m.source});
    }
    run.includeCache.emplace(std::move(key), std::move(cached));
  }
}

}  // namespace

const ULSLanguage& JavaScriptLanguage() {
  static const ULSLanguage js = MakeJavaScript();
  return js;
}

void JsBegin(CompileScriptData* scan) {
  JsRun& run = *static_cast<JsRun*>(scan->Context);
  const MinifyOptions& options = run.options;
  auto* frame = new recData;
  frame->Parent = run.top;
  frame->run = &run;
  frame->scan = scan;
  frame->Text = ScanText(*scan);
  frame->FileName = std::move(run.nextFileName);
  frame->FileKey = std::move(run.nextFileKey);
  frame->FileKeyPath = std::move(run.nextFileKeyPath);
  frame->Folder = std::move(run.nextFileFolder);
  run.nextFileName.clear();
  run.nextFileKey.clear();
  run.nextFileKeyPath.clear();
  run.nextFileFolder.clear();
  if (frame->Parent == nullptr) {
    // The buffer the caller gave becomes this run's output.
    frame->Output.swap(run.buffer);
    frame->Output.clear();
  } else {
    frame->Depth = frame->Parent->Depth + 1;
  }
  // Plain code stops at an include directive (see IncludeDirectiveAt): no
  // pass over the whole text looks for one first.
  frame->plainRuns = options.plainRuns && scan->Language->NextWord == &JsNextWord;
  frame->gapWindows = options.gapWindows && GapWindowsAvailable();
  frame->lookBack = options.lookBack;
  frame->compact = options.compact;
  // The plain runs take every byte below 33 for white space; a text with
  // other control bytes goes word by word, where the rules see them.
  // A source map's marks come from the word rules, the plain runs and the
  // windows.
  frame->mapping = options.maps != SourceMaps::None;
  if (frame->mapping) {
    if (frame->Parent == nullptr) run.result.mapSources.push_back(MapSource{frame->FileName, frame->Text});
    frame->source = static_cast<std::uint32_t>(run.result.mapSources.size() - 1);
    frame->marks.reserve(frame->Text.size() / 4 + 16);
    frame->marks.push_back(MapMark{0, 0, frame->source});
  }
  // Legal comments are kept by the word rules: a text that may hold one
  // goes word by word.
  frame->legal = options.legal;
  if (frame->legal != LegalComments::None && frame->plainRuns && MayHoldLegalComment(frame->Text))
    frame->plainRuns = frame->gapWindows = false;
  // The output is never much longer than the text: one allocation up front.
  // Not in large pages for a piece: their rounding, piece by piece, would
  // add megabytes to the peak.
  if (run.piece) {
    frame->Output.reserve(frame->Text.size() + 16);
  } else {
    ReserveLarge(frame->Output, frame->Text.size() + 16);
  }
  if (run.piece && run.pieceInside && frame->Parent == nullptr) frame->context.StartsInside();
  if (options.module) frame->context.ReadsModule();
  run.top = frame;
}

void JsEnd(CompileScriptData* scan) {
  JsRun& run = *static_cast<JsRun*>(scan->Context);
  recData* frame = run.top;
  FinishFrame(*frame);
  if (frame->Parent == nullptr) {
    RunEnd& end = run.result.end;
    end.clean = !frame->InLiteral && !frame->InComment && !frame->blockCommentOpening && !frame->IncludeNext &&
                !frame->afterLineComment && !frame->lastKeepsLineBreak && frame->gap == Gap::None;
    end.doubtful = frame->context.Doubtful();
    if (run.piece) end.edges = frame->context.PieceEdges();
    end.last = frame->last;
    run.result.lineEnds = scan->LineEnds;
    // The legal comments moved to the end, each on a line of its own.
    for (const std::string& comment : run.endComments) {
      frame->Output += '\n';
      frame->Output += comment;
    }
    if (!run.endComments.empty()) frame->Output += '\n';
    run.endComments.clear();
    if (frame->mapping) run.result.marks = std::move(frame->marks);
    run.result.text = std::move(frame->Output);
  } else {
    AppendIncluded(*frame->Parent, frame->Output, frame->marks, frame->FileName);
  }
  run.top = frame->Parent;
  delete frame;
}

MinifyResult RunJavaScript(const ULSLanguage& language, const MinifyOptions& options, const Includer& includer,
                           RunStart start) {
  JsRun run(language, options, includer);
  run.include = IncludeFile;
  run.nextFileName = std::move(start.fileName);
  run.nextFileFolder = std::move(start.folder);
  run.nextFileKeyPath = std::move(start.keyPath);
  run.piece = start.piece;
  run.pieceInside = start.pieceInside;
  run.buffer = std::move(start.buffer);
  try {
    RunLanguage(language, start.text, &run);
  } catch (const MinifyError& e) {
    DropFramesAbove(run, nullptr);
    run.result.text.clear();
    run.result.diagnostics.push_back(Failure(e.code, e.what()));
  } catch (...) {
    DropFramesAbove(run, nullptr);
    throw;
  }
  return std::move(run.result);
}
