// Words that change how what follows them is read.
#pragma once

#include <cstring>
#include <string_view>

// Compares a word with a keyword of the same length; the length is a
// constant, so the compiler turns the comparison into a few loads.
template <std::size_t N>
inline bool Is(std::string_view w, const char (&keyword)[N]) {
  return std::memcmp(w.data(), keyword, N - 1) == 0;
}

// After these words a "/" opens a regular expression rather than dividing.
inline bool IsRegexKeyword(std::string_view w) {
  switch (w.size()) {
    case 2: return Is(w, "in") || Is(w, "of") || Is(w, "do");
    case 3: return Is(w, "new");
    case 4: return Is(w, "void") || Is(w, "case") || Is(w, "else");
    case 5: return Is(w, "throw") || Is(w, "yield") || Is(w, "await") || Is(w, "break");
    case 6: return Is(w, "return") || Is(w, "typeof") || Is(w, "delete");
    case 7: return Is(w, "default") || Is(w, "extends");  // «export default /re/», «extends /re/»
    // After these a statement ends: a "/" on the next line opens one («break\n/re/»).
    case 8: return Is(w, "continue") || Is(w, "debugger");
    case 10: return Is(w, "instanceof");
    default: return false;
  }
}

// A line break after these words ends the statement (no line break may
// stand between them and what follows), so it must stay.
inline bool IsRestrictedKeyword(std::string_view w) {
  switch (w.size()) {
    case 5: return Is(w, "break") || Is(w, "throw") || Is(w, "yield");
    case 6: return Is(w, "return");
    case 8: return Is(w, "continue");
    default: return false;
  }
}
