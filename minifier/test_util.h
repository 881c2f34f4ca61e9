// Helpers for the minifier tests.
#pragma once

#include <string>
#include <string_view>

#include "minifier/javascript.h"
#include "tokenizer/test_language.h"

// Minifies a text as the window's RUN does and returns ResultText.
inline std::string Minify(std::string_view text) {
  RegisterJavaScript();
  RunJavaScript(text);
  return ResultText;
}
