// What the frame code needs from the word rules.
#pragma once

#include <cstddef>
#include <string>

#include "minifier/frame.h"

// The word hook: what the word `Word` of the run's innermost frame adds to
// its output, and the closer for the next word (see NextWordHook).
std::string_view JsNextWord(std::string_view Word, WordInfo Info, CompileScriptData* Run);

// Ends a frame's run: writes what Pending holds and reports a literal or
// comment still open.
void FinishFrame(recData& frame);

// Adds a diagnostic at byte `offset` of the frame's text.
void AddDiagnostic(recData& frame, Diagnostic::Severity severity, DiagnosticCode code, std::size_t offset,
                   std::string message);

// Where the word naming the file being included stands in the frame's text.
std::size_t IncludeOffset(const recData& frame);
