// The minifier's paths on one text, compared: the plain-run loop with its
// 64-byte windows (the default), the loop token by token, the word rules
// word by word, the context read back instead of the looks back over the
// output, legal comments kept (the loop and the word rules), and the text
// cut into small pieces on several threads. Every path must give the same
// output and, where the engine runs the text whole, the same count of words
// that end a line; so must the compact output on the loop, with and without
// its windows, and word by word. The fuzz target and the token-gap table ask
// this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "minifier/options.h"

// The output of one run and the engine's count of words with LineEnd.
struct PathOutput {
  std::string text;
  std::int32_t lineEnds = 0;
};

// Runs `text` with the options `base` (the defaults unless given), whole,
// and records what came out.
PathOutput RunCounted(std::string_view text, std::string_view fileName = {}, const MinifyOptions& base = {});

// Runs `text` on every path but the default and compares each with `first`,
// the default path's output (RunCounted with the same `base`): null when
// all agree, else which path gave another result.
const char* OtherPathDisagrees(std::string_view text, const PathOutput& first, std::string_view fileName = {},
                               const MinifyOptions& base = {});
