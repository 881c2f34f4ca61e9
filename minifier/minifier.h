// The minifier: made from its options and an Includer, it minifies texts
// and files into result values. It holds no state of a run, so one Minifier
// may serve several threads at once.
#pragma once

#include <string>
#include <string_view>

#include "minifier/file_access.h"
#include "minifier/javascript.h"
#include "minifier/map_chain.h"

// A text to minify: `fileName` names it in diagnostics and maps, its
// includes are looked for in `folder` first, and `buffer` is storage whose
// capacity the result's text may take (a former result's, say). `keyPath`,
// when given, is the file the text was read from: an include of that file
// is a cycle.
struct MinifyInput {
  std::string_view text;
  std::string fileName;
  std::string folder;
  std::string buffer;
  std::string keyPath;
};

// Storage that one file's minification after another takes again, the text
// read and the output, as a batch on one thread does: fresh buffers cost
// more, in allocating them and faulting their pages in, than minifying.
struct FileBuffers {
  std::string text;
  std::string output;
};

class Minifier {
 public:
  explicit Minifier(MinifyOptions options = {}, const Includer& includer = FileIncludes());

  const MinifyOptions& Options() const { return options_; }
  // The descriptor the runs use, the minifier's own unless a test wraps its
  // hooks (a run through other hooks is never cut into pieces).
  ULSLanguage& Language() { return language_; }
  // The faults that Write is to meet, for tests (none unless given).
  void MeetWriteFaults(const file_access::WriteFaults* faults) { faults_ = faults; }

  MinifyResult Minify(std::string_view text, std::string_view fileName = {}) const;
  // A large text is cut into pieces on several threads where the options
  // allow; their result is the whole run's.
  MinifyResult Minify(MinifyInput input) const;
  // Reads the file `source` and minifies it; when it cannot be read, the
  // result has no text and one failure that says why. With `buffers`, the
  // file is read into buffers->text, which the result's map sources then
  // view, and the output takes buffers->output's storage.
  MinifyResult MinifyFile(const std::string& source, FileBuffers* buffers = nullptr) const;
  // Minifies the file `source` and writes it to `target` (see Write); with
  // `buffers`, the output's storage goes back to them once written.
  // The map of the source before it (`inputMap`) is composed with the
  // output's map, when one is made.
  bool ProcessFile(const std::string& source, const std::string& target, MinifyResult& result,
                   FileBuffers* buffers = nullptr, const InputMapRequest& inputMap = {}) const;

  // Writes the result's text (with its source map as the options say) to
  // `target` and returns true, or returns false without writing when the run
  // found an error. The output and its map are written whole before either
  // replaces its old file (see file_access::WriteFiles). When the target or
  // its map cannot be written, or would replace the file `source` (when
  // given), returns false with a failure added to the result's diagnostics.
  // `chained` is the map of the text before, to be composed with the output's.
  bool Write(MinifyResult& result, const std::string& target, const std::string& source = {},
             const InputSourceMap* chained = nullptr) const;

  // The result's source map as JSON, for the output `target` ("" for one
  // that is no file): the sources are named relative to its folder.
  // With `chained`, the map of the run's text, the two are composed.
  std::string SourceMap(const MinifyResult& result, const std::string& target,
                        const InputSourceMap* chained = nullptr) const;
  // Gives the result's text its source map as the options say, for the
  // output `target` ("" for standard output, which takes an inline map
  // only): a comment that names `target`.map, whose JSON it returns to be
  // written there, or the map in a data URL (and then returns "").
  std::string AttachSourceMap(MinifyResult& result, const std::string& target,
                              const InputSourceMap* chained = nullptr) const;
  // The map of the result's text `text` (named `textName`) that `request`
  // asks for (see LoadInputMap), when the options make a map: a map that the
  // text's comment names but that cannot be read becomes a warning in the
  // result; a named map that cannot be read, or a malformed one, a failure
  // in the result (and then there is none).
  std::optional<InputSourceMap> InputMap(MinifyResult& result, const InputMapRequest& request, std::string_view text,
                                         const std::string& textName) const;

 private:
  MinifyOptions options_;
  const Includer* includer_;
  ULSLanguage language_;
  const file_access::WriteFaults* faults_ = nullptr;
};
