// Prints the junction cases as JSON lines ({"class", "parser", "input",
// "output", "module"}) for tests/corpus/cases.mjs, which checks with that
// parser that each output is the same program as its input.
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/junction_cases.h"

namespace {

std::string Json(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 32) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main() {
  for (const JunctionClass& k : JunctionClasses())
    for (const JunctionCase& c : k.cases)
      std::printf("{\"class\":%s,\"parser\":%s,\"input\":%s,\"output\":%s,\"module\":%s}\n", Json(k.name).c_str(),
                  Json(k.parser).c_str(), Json(c.input).c_str(), Json(c.output).c_str(), c.module ? "true" : "false");
  for (const JunctionCase& c : CompactCases())
    std::printf("{\"class\":\"compact\",\"input\":%s,\"output\":%s}\n", Json(c.input).c_str(), Json(c.output).c_str());
  for (const JunctionCase& c : LegalAtEndCases())
    std::printf("{\"class\":\"legal comments at the end\",\"input\":%s,\"output\":%s}\n", Json(c.input).c_str(),
                Json(c.output).c_str());
  return std::ferror(stdout) ? 1 : 0;
}
