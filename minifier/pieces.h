// A large text minified in pieces on several threads (see pieces.cc).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "minifier/javascript.h"

// The cores this process may run on: those of its affinity mask where the
// system has one (taskset, a container's CPU set), else all the machine's.
unsigned UsableCores();

// Whether a text of `size` bytes is to be tried in pieces with `options`
// and the hooks of `language`.
bool CutsIntoPieces(const ULSLanguage& language, const MinifyOptions& options, std::size_t size);

// The result of `text` minified in pieces, each on a run of its own; none
// when the text is not cut or a piece ended where the cut was not clean (the
// caller then runs it whole). A text with pieces holds no include: its
// result names no included file.
std::optional<MinifyResult> MinifyInPieces(const ULSLanguage& language, const MinifyOptions& options,
                                           std::string_view text);
