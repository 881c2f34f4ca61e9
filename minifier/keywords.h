// Words that change how what follows them is read.
#pragma once

#include <string_view>

// After these words a "/" opens a regular expression rather than dividing.
inline bool IsRegexKeyword(std::string_view w) {
  switch (w.size()) {
    case 2: return w == "in" || w == "of" || w == "do";
    case 3: return w == "new";
    case 4: return w == "void" || w == "case" || w == "else";
    case 5: return w == "throw" || w == "yield" || w == "await";
    case 6: return w == "return" || w == "typeof" || w == "delete";
    case 10: return w == "instanceof";
    default: return false;
  }
}

// A line break after these words ends the statement (no line break may
// stand between them and what follows), so it must stay.
inline bool IsRestrictedKeyword(std::string_view w) {
  switch (w.size()) {
    case 5: return w == "break" || w == "throw" || w == "yield";
    case 6: return w == "return";
    case 8: return w == "continue";
    default: return false;
  }
}
