// Helpers shared by the tokenizer tests: a recording language and a readable
// form of WordInfo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/language.h"
#include "tokenizer/lexical.h"

// The JavaScript delimiter set, with the backtick.
inline constexpr std::string_view kJsDelimiters = kJavaScriptDelimiters;

// "LS LE SB NUM DEL AD BB I2": the flags that are set, and Indent when not 0.
inline std::string FlagsOf(const WordInfo& w) {
  std::string s;
  auto add = [&](bool on, const char* name) {
    if (!on) return;
    if (!s.empty()) s += ' ';
    s += name;
  };
  add(w.LineStart, "LS");
  add(w.LineEnd, "LE");
  add(w.SpaceBefore, "SB");
  add(w.IsNumber, "NUM");
  add(w.IsDelimiter, "DEL");
  add(w.AfterDelimiter, "AD");
  add(w.BreakBefore, "BB");
  if (w.Indent != 0) {
    if (!s.empty()) s += ' ';
    s += 'I';
    s += std::to_string(w.Indent);
  }
  return s;
}

// Shows a byte string with \n, \r, \t and \0 spelled out.
inline std::string Visible(std::string_view text) {
  std::string s;
  for (char c : text) {
    switch (c) {
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      case '\0': s += "\\0"; break;
      default: s += c;
    }
  }
  return s;
}
