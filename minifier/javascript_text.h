// What the text is cut by: the delimiters, the include directive, and what
// stands between two tokens.
#pragma once

#include <cstdint>
#include <string_view>

#include "tokenizer/lexical.h"  // kJavaScriptDelimiters

inline constexpr std::string_view kIncludeDirective = "$_INCLUDE_FILE_$";

// What the input had between the last token written and the next one.
enum class Gap : std::uint8_t { None, Space, Break };

// Which literal a frame is inside, when InLiteral is set.
enum class LiteralKind : std::uint8_t { None, String, Template, Regex, Hashbang, HtmlComment };
