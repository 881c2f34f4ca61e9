// The JavaScript minifier's run: its language descriptor with the hooks,
// and the run of one outermost text.
#pragma once

#include "minifier/frame.h"
#include "minifier/word_rules.h"

// The JavaScript descriptor with the minifier's hooks.
const ULSLanguage& JavaScriptLanguage();

void JsBegin(CompileScriptData* Run);
void JsEnd(CompileScriptData* Run);

// Minifies `start.text` whole through `language` (JavaScriptLanguage() or
// one whose hooks wrap its own). An include cycle, includes nested too deep
// or output past the limit end the run: the result then holds no text, and
// its last diagnostic, of no place, says why.
MinifyResult RunJavaScript(const ULSLanguage& language, const MinifyOptions& options, const Includer& includer,
                           RunStart start);
