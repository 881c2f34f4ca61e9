/*
 * Turns each argument into files to minify, keeping the order of the arguments. ExpandInputs tries
 * the cases in turn: "-" or an existing file, a folder, plain text that names nothing, and last a
 * pattern. A folder goes to FolderFiles; a pattern is cut at its first part with a wildcard, and
 * PatternWalk follows the rest part by part, From choosing the entries and Take going deeper or
 * storing the file. An iteration error ends the listing at hand instead of throwing, and what was
 * found before it still counts.
 */
#include "app/cli/inputs.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "minifier/file_access.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}

std::string NameOf(const fs::path& p) {
  const std::u8string s = p.filename().u8string();
  return std::string(s.begin(), s.end());
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool HoldsMin(std::string_view name) { return name.find(".min.") != std::string_view::npos; }

// The length of the UTF-8 character that starts at `s[i]`: "?" matches one
// character, not one byte.
std::size_t CharLength(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Whether `name` matches the part `pattern` ("*" any characters, "?" one).
bool Matches(std::string_view pattern, std::string_view name) {
  // Goes through the name from the left and, on a mismatch, returns only to the latest "*",
  // letting it take one more character. "*.js" on "a.js.js" first matches up to byte 4, then
  // retries until the "*" covers "a.js".
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      starN += CharLength(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A walk of one pattern's parts from a folder.
struct PatternWalk {
  std::vector<std::string> parts;
  bool keepMin = false;  // the last part itself holds ".min."
  // A set, since several "**" parts can reach one file by different routes; it also gives the
  // sorted order.
  std::set<std::string> found;

  void From(const fs::path& folder, std::size_t i) {
    if (i == parts.size()) return;
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    std::error_code ec;
    if (part == "**") {
      // "**" as no folder at all: the next part is tried right here. The loop then enters each
      // subfolder with the same `i`, so "**" can cover further levels.
      From(folder, i + 1);
      for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
           it.increment(ec)) {
        if (NameOf(it->path()).rfind('.', 0) == 0 || it->is_symlink(ec)) continue;
        if (it->is_directory(ec)) From(folder / it->path().filename(), i);
      }
      return;
    }
    // A plain part is looked up directly instead of listed, so a hidden name or a linked folder
    // spelled out in the pattern is still found.
    if (!HasWildcard(part)) {
      const fs::path next = folder / file_access::PathOf(part);
      if (last ? fs::is_regular_file(next, ec) : fs::is_directory(next, ec)) Take(next, last, i);
      return;
    }
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = NameOf(it->path());
      if (name.rfind('.', 0) == 0 && part.rfind('.', 0) != 0) continue;
      if (!Matches(part, name)) continue;
      const fs::path next = folder / it->path().filename();
      if (last ? it->is_regular_file(ec) : it->is_directory(ec)) Take(next, last, i);
    }
  }

  void Take(const fs::path& next, bool last, std::size_t i) {
    if (!last) return From(next, i + 1);
    if (keepMin || !HoldsMin(NameOf(next))) found.insert(Utf8(next));
  }
};

bool IsScript(const fs::path& p) {
  const fs::path ext = p.extension();
  return ext == ".js" || ext == ".mjs" || ext == ".cjs";
}

// Every .js, .mjs and .cjs file below `folder`, sorted; hidden names,
// symbolic links to folders and names holding ".min." left out.
std::vector<std::string> FolderFiles(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = NameOf(it->path());
    if (name.rfind('.', 0) == 0) {
      // Skipping the entry alone would still let the iterator go into a hidden folder.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec) && IsScript(it->path()) && !HoldsMin(name)) files.push_back(Utf8(it->path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<Input> ExpandInputs(const std::vector<std::string>& args, std::vector<std::string>& roots) {
  std::vector<Input> inputs;
  for (const std::string& arg : args) {
    std::error_code ec;
    const fs::path path = file_access::PathOf(arg);
    const fs::file_status status = arg == "-" ? fs::file_status() : fs::status(path, ec);
    // Comes before the wildcard test, so an existing file whose own name holds "*" or "?" is not
    // read as a pattern.
    if (arg == "-" || (fs::exists(status) && !fs::is_directory(status))) {
      inputs.push_back({arg, {}});
      continue;
    }
    if (fs::is_directory(status)) {
      roots.push_back(arg);
      const std::vector<std::string> files = FolderFiles(path);
      if (files.empty()) inputs.push_back({arg, "no .js, .mjs or .cjs file in \"" + arg + "\""});
      for (const std::string& f : files) inputs.push_back({f, {}});
      continue;
    }
    if (!HasWildcard(arg)) {
      inputs.push_back({arg, {}});
      continue;
    }
    // The parts before the first wildcard name the folder the walk starts from.
    PatternWalk walk;
    fs::path start;
    bool fixed = true;
    for (const fs::path& part : path) {
      const std::string text = Utf8(part);
      if (fixed && !HasWildcard(text)) {
        start /= part;
        continue;
      }
      fixed = false;
      if (!text.empty()) walk.parts.push_back(text);
    }
    if (!walk.parts.empty() && walk.parts.back() == "**") walk.parts.push_back("*");
    walk.keepMin = !walk.parts.empty() && HoldsMin(walk.parts.back());
    roots.push_back(start.empty() ? std::string(".") : Utf8(start));
    walk.From(start, 0);
    if (walk.found.empty()) inputs.push_back({arg, "no file matches \"" + arg + "\""});
    for (const std::string& f : walk.found) inputs.push_back({f, {}});
  }
  return inputs;
}
