#include "minifier/map_chain.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "minifier/file_access.h"
#include "minifier/line_breaks.h"
#include "minifier/source_map.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}

[[noreturn]] void Malformed(const std::string& where, const std::string& what) {
  throw MapChainError{"malformed source map \"" + where + "\": " + what};
}

// The value of a base-64 digit, -1 for a byte that is none.
int Base64Digit(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// The bytes of a base-64 text (padding and white space ignored); none when
// it holds another byte.
std::optional<std::string> FromBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int d = Base64Digit(c);
    if (d < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(d);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URL's %XX escapes as the bytes they stand for.
std::string PercentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Whether a URL reference begins with a scheme («webpack:», «https:»); a
// drive letter («C:») is a path's.
bool HasScheme(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
    ++i;
  return i >= 2 && i < s.size() && s[i] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

// The folder that a text of the file `name` is in, absolute.
fs::path FolderOfText(const std::string& name) {
  std::error_code ec;
  if (name.empty() || name.front() == '<') return fs::current_path(ec);
  return fs::absolute(file_access::PathOf(name), ec).lexically_normal().parent_path();
}

// The largest line or column that a map's position may have.
constexpr std::int64_t kMaxPosition = std::int64_t{0xFFFFFFFF};

// One field of a segment: a base-64 VLQ from `p` on.
bool ReadVlq(std::string_view m, std::size_t& p, std::int64_t& value) {
  std::uint64_t result = 0;
  int shift = 0;
  for (;;) {
    if (p >= m.size()) return false;
    const int d = Base64Digit(static_cast<unsigned char>(m[p]));
    if (d < 0 || m[p] == '-' || m[p] == '_') return false;
    ++p;
    if (shift > 60) return false;
    result |= static_cast<std::uint64_t>(d & 31) << shift;
    shift += 5;
    if ((d & 32) == 0) break;
  }
  const auto magnitude = static_cast<std::int64_t>(result >> 1);
  value = (result & 1) ? -magnitude : magnitude;
  return true;
}

// The segments of a "mappings" field, line by line, with their fields made
// absolute; a message when it is not well formed. Lines past the first
// `kept` are read for their form, and not kept.
std::vector<std::vector<InputSourceMap::Segment>> DecodeMappings(
    std::string_view m, std::size_t sources, std::size_t names, const std::string& where,
    std::size_t kept = std::numeric_limits<std::size_t>::max()) {
  std::vector<std::vector<InputSourceMap::Segment>> lines(1);
  std::size_t number = 1;  // of the line read, for messages
  std::int64_t source = 0, line = 0, column = 0, name = 0;
  std::int64_t generated = 0;
  std::size_t p = 0;
  while (p < m.size()) {
    if (m[p] == ';') {
      if (++number <= kept) lines.emplace_back();
      generated = 0;
      ++p;
      continue;
    }
    if (m[p] == ',') {
      ++p;
      continue;
    }
    std::int64_t fields[5];
    int n = 0;
    while (p < m.size() && m[p] != ',' && m[p] != ';') {
      if (n == 5 || !ReadVlq(m, p, fields[n]))
        Malformed(where, "mappings: bad segment on line " + std::to_string(number));
      ++n;
    }
    if (n != 1 && n != 4 && n != 5)
      Malformed(where, "mappings: a segment of " + std::to_string(n) + " fields on line " + std::to_string(number));
    // Lines and columns are 32-bit numbers: a field or a sum beyond them is
    // an error, not a sum that overflows.
    const auto beyond = [&](std::int64_t v) { return v > kMaxPosition || v < -kMaxPosition; };
    if (std::any_of(fields, fields + n, beyond))
      Malformed(where, "mappings: a position beyond 32 bits on line " + std::to_string(number));
    generated += fields[0];
    InputSourceMap::Segment s{generated};
    if (n >= 4) {
      source += fields[1];
      line += fields[2];
      column += fields[3];
      if (source < 0 || static_cast<std::size_t>(source) >= sources)
        Malformed(where, "mappings: source " + std::to_string(source) + " out of range on line " +
                             std::to_string(number));
      s.source = static_cast<std::int32_t>(source);
      s.line = line;
      s.sourceColumn = column;
    }
    if (n == 5) {
      name += fields[4];
      if (name < 0 || static_cast<std::size_t>(name) >= names)
        Malformed(where, "mappings: name " + std::to_string(name) + " out of range on line " +
                             std::to_string(number));
      s.name = static_cast<std::int32_t>(name);
    }
    if (generated < 0 || line < 0 || column < 0)
      Malformed(where, "mappings: a negative position on line " + std::to_string(number));
    if (beyond(generated) || beyond(line) || beyond(column))
      Malformed(where, "mappings: a position beyond 32 bits on line " + std::to_string(number));
    if (number <= kept) lines.back().push_back(s);
  }
  for (auto& segments : lines)
    std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.column < b.column; });
  return lines;
}

// The strings of the array `key` of `map` (a null is ""); none when absent.
std::vector<std::optional<std::string>> Strings(const Json& map, const char* key, const std::string& where) {
  std::vector<std::optional<std::string>> out;
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return out;
  if (!it->is_array()) Malformed(where, std::string("\"") + key + "\" is no array");
  for (const Json& v : *it) {
    if (v.is_string()) out.push_back(v.get<std::string>());
    else if (v.is_null()) out.push_back(std::nullopt);
    else Malformed(where, std::string("\"") + key + "\" holds a value that is no string");
  }
  return out;
}

// A text's lines, and the byte of a line where a column (in UTF-16 units)
// stands: on a line of ASCII the column itself; on another, found from the
// nearest of the places that the line's first look-up notes every
// kStride bytes, so that no look-up walks more than a stride, in whatever
// order the columns are asked.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : text_(text) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    starts_.push_back(0);
    bool ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      ascii &= bytes[i] < 0x80;
      if (!EndsLineAt(bytes, i, text.size())) continue;
      const bool crlf = bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r';
      ends_.push_back(bytes[i] == '\n' || bytes[i] == '\r' ? i - crlf : i - 2);
      starts_.push_back(i + 1);
      ascii_.push_back(ascii);
      ascii = true;
    }
    ends_.push_back(text.size());
    ascii_.push_back(ascii);
  }

  // Line `line` without its break; empty past the text's end.
  std::string_view Line(std::int64_t line) const {
    if (line < 0 || static_cast<std::size_t>(line) >= starts_.size()) return {};
    const auto l = static_cast<std::size_t>(line);
    return text_.substr(starts_[l], ends_[l] - starts_[l]);
  }

  // The byte of line `line` where `column` begins; npos past the line's
  // end or within a character.
  std::size_t ByteOf(std::int64_t line, std::int64_t column) {
    if (line < 0 || static_cast<std::size_t>(line) >= starts_.size() || column < 0) return std::string_view::npos;
    const std::string_view text = Line(line);
    if (ascii_[static_cast<std::size_t>(line)])
      return static_cast<std::uint64_t>(column) <= text.size() ? static_cast<std::size_t>(column) : std::string_view::npos;
    const std::vector<Place>& places = PlacesOf(line);
    Place p = *(std::upper_bound(places.begin(), places.end(), column,
                                 [](std::int64_t c, const Place& q) { return c < q.column; }) - 1);
    while (p.column < column && Step(text, p)) {
    }
    return p.column == column ? p.byte : std::string_view::npos;
  }

  // The columns of line `line` (0 past the text's end).
  std::int64_t Columns(std::int64_t line) {
    if (line < 0 || static_cast<std::size_t>(line) >= starts_.size()) return 0;
    if (ascii_[static_cast<std::size_t>(line)]) return static_cast<std::int64_t>(Line(line).size());
    return PlacesOf(line).back().column;
  }

 private:
  // A column of a line and the byte where it begins.
  struct Place {
    std::int64_t column = 0;
    std::size_t byte = 0;
  };
  static constexpr std::size_t kStride = 256;

  // The places noted on line `line` (not ASCII), from its start to its end.
  const std::vector<Place>& PlacesOf(std::int64_t line) {
    std::vector<Place>& places = places_[static_cast<std::size_t>(line)];
    if (!places.empty()) return places;
    const std::string_view text = Line(line);
    Place p{};
    places.push_back(p);
    for (std::size_t next = kStride; Step(text, p);) {
      if (p.byte < next) continue;
      places.push_back(p);
      next = p.byte + kStride;
    }
    if (places.back().byte != p.byte) places.push_back(p);
    return places;
  }

  // Moves `p` past the character at it; false at the line's end.
  static bool Step(std::string_view text, Place& p) {
    if (p.byte >= text.size()) return false;
    const auto lead = static_cast<unsigned char>(text[p.byte]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    p.column += lead >= 0xF0 ? 2 : 1;
    p.byte = std::min(text.size(), p.byte + length);
    return true;
  }

  std::string_view text_;
  std::vector<std::size_t> starts_, ends_;
  std::vector<bool> ascii_;
  std::unordered_map<std::size_t, std::vector<Place>> places_;  // of the lines that are not ASCII
};

// Appends the VLQ of `value - last` and makes `last` the value.
void Field(std::string& out, std::int64_t value, std::int64_t& last) {
  out += VlqDigits(value - last);
  last = value;
}

}  // namespace

InputSourceMap ReadInputMap(std::string_view json, const std::string& where, const fs::path& folder,
                            std::size_t lines) {
  Json map;
  try {
    map = Json::parse(json.begin(), json.end());
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    if (const std::size_t close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos)
      what.erase(0, close + 2);
    Malformed(where, what);
  }
  if (!map.is_object()) Malformed(where, "no JSON object");
  if (map.contains("sections")) Malformed(where, "an indexed map (\"sections\") cannot be chained");
  const auto version = map.find("version");
  if (version == map.end() || !version->is_number_integer() || version->get<std::int64_t>() != 3)
    Malformed(where, "no \"version\": 3");
  const auto mappings = map.find("mappings");
  if (mappings == map.end() || !mappings->is_string()) Malformed(where, "no \"mappings\" string");
  std::string root;
  if (const auto it = map.find("sourceRoot"); it != map.end() && !it->is_null()) {
    if (!it->is_string()) Malformed(where, "\"sourceRoot\" is no string");
    root = it->get<std::string>();
    if (!root.empty() && root.back() != '/') root += '/';
  }
  const std::vector<std::optional<std::string>> sources = Strings(map, "sources", where);
  const std::vector<std::optional<std::string>> contents = Strings(map, "sourcesContent", where);
  InputSourceMap input;
  for (const std::optional<std::string>& name : Strings(map, "names", where)) input.names.push_back(name.value_or(""));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    InputSourceMap::Source s;
    const std::string given = sources[i].value_or("");
    const std::string full = HasScheme(given) || given.starts_with('/') ? given : root + given;
    // A null or empty name names no file: it stays as it is, not the folder.
    s.null = !sources[i];
    s.isPath = !given.empty() && !HasScheme(full);
    if (s.isPath) {
      const fs::path path = file_access::PathOf(PercentDecoded(full));
      s.name = Utf8((path.is_absolute() ? path : folder / path).lexically_normal());
    } else {
      s.name = given.empty() ? given : full;
    }
    if (i < contents.size()) s.content = contents[i];
    input.sources.push_back(std::move(s));
  }
  // The sources a debugger is to skip, and the key the map gives them
  // under, kept for the map composed with it, whose first sources are
  // these. The list only advises: a value that is no source's index is
  // left out, and a list that is no array is none.
  for (const char* key : {"ignoreList", "x_google_ignoreList"}) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_array()) continue;
    for (const Json& v : *it)
      if (v.is_number_unsigned() && v.get<std::uint64_t>() < input.sources.size())
        input.ignored.push_back(v.get<std::uint32_t>());
    input.ignoreKey = key;
    break;
  }
  input.lines =
      DecodeMappings(mappings->get_ref<const std::string&>(), input.sources.size(), input.names.size(), where, lines);
  return input;
}

std::vector<KeptStretch> KeptStretches(const std::vector<MapMark>& marks, std::size_t outputSize,
                                       std::uint32_t source) {
  std::vector<KeptStretch> kept;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].source != source) continue;
    const std::size_t end = i + 1 < marks.size() ? marks[i + 1].out : outputSize;
    if (end > marks[i].out) kept.push_back({marks[i].in, marks[i].in + (end - marks[i].out)});
  }
  std::sort(kept.begin(), kept.end(), [](const KeptStretch& a, const KeptStretch& b) { return a.from < b.from; });
  return kept;
}

namespace {

// Which «//» of a text begin a comment: one outside the stretches that the
// output keeps, which the dropped text it is in, read from its start as
// white space and comments, reaches outside a block comment. The block
// comments of the last dropped stretch asked about are kept, so that each
// is read once however many «//» it holds.
class DroppedComments {
 public:
  DroppedComments(std::string_view text, const std::vector<KeptStretch>& kept) : text_(text), kept_(kept) {}

  bool Begins(std::size_t at) {
    const auto after = std::upper_bound(kept_.begin(), kept_.end(), at,
                                        [](std::size_t a, const KeptStretch& k) { return a < k.from; });
    std::size_t from = 0;
    if (after != kept_.begin()) {
      if ((after - 1)->to > at) return false;
      from = (after - 1)->to;
    }
    if (from != read_) Read(from, after == kept_.end() ? text_.size() : after->from);
    const auto block = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                        [](std::size_t a, const KeptStretch& b) { return a < b.from; });
    return block == blocks_.begin() || (block - 1)->to <= at;
  }

 private:
  // Notes the block comments of the dropped text [from, to).
  void Read(std::size_t from, std::size_t to) {
    read_ = from;
    blocks_.clear();
    const std::string_view gap = text_.substr(0, std::min(to, text_.size()));
    for (std::size_t p = from; p + 1 < gap.size();) {
      if (gap[p] == '/' && gap[p + 1] == '*') {
        const std::size_t close = gap.find("*/", p + 2);
        const std::size_t end = close == std::string_view::npos ? gap.size() : close + 2;
        blocks_.push_back({p, end});
        p = end;
      } else if (gap[p] == '/' && gap[p + 1] == '/') {
        while (p < gap.size() && gap[p] != '\n' && gap[p] != '\r') ++p;
      } else {
        ++p;
      }
    }
  }

  std::string_view text_;
  const std::vector<KeptStretch>& kept_;
  std::size_t read_ = std::string_view::npos;  // where the dropped text read last starts
  std::vector<KeptStretch> blocks_;            // its block comments
};

}  // namespace

std::optional<std::string> SourceMappingUrl(std::string_view text, const std::vector<KeptStretch>* kept) {
  std::optional<std::string> url;
  std::size_t urlAt = 0;
  std::optional<DroppedComments> dropped;
  if (kept != nullptr) dropped.emplace(text, *kept);
  for (const std::string_view mark : {"//# sourceMappingURL=", "//@ sourceMappingURL="}) {
    for (std::size_t at = text.rfind(mark); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind(mark, at - 1)) {
      // Only a line of its own: the comment after white space at a line's start.
      std::size_t start = at;
      while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
      if (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') continue;
      if (dropped && !dropped->Begins(at)) continue;
      const std::size_t from = at + mark.size();
      std::size_t end = from;
      while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != ' ' && text[end] != '\t') ++end;
      if (end > from && (!url || at > urlAt)) {
        url = std::string(text.substr(from, end - from));
        urlAt = at;
      }
      break;
    }
  }
  return url;
}

namespace {

// The lines of `text`, as JavaScript counts them.
std::size_t LinesOf(std::string_view text) {
  std::size_t lines = 1;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size(); ++i) lines += EndsLineAt(bytes, i, text.size());
  return lines;
}

// The map of a «data:» URL that the text `named` gives: JSON, as base64 or
// percent-encoded; none, with a warning, when it holds no JSON.
std::optional<InputSourceMap> MapOfDataUrl(const std::string& url, const std::string& named,
                                           const std::string& textName, std::size_t lines, std::string& warning) {
  const std::size_t comma = url.find(',');
  const std::string type = url.substr(5, comma == std::string::npos ? std::string::npos : comma - 5);
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string where = "data URL in " + named;
  if (comma == std::string::npos || !lower.starts_with("application/json")) {
    warning = "the source map of \"" + named + "\" is a data URL of no JSON; it is not chained";
    return std::nullopt;
  }
  const std::string_view payload = std::string_view(url).substr(comma + 1);
  std::string json;
  if (lower.ends_with(";base64")) {
    std::optional<std::string> bytes = FromBase64(payload);
    if (!bytes) Malformed(where, "bad base64");
    json = std::move(*bytes);
  } else {
    json = PercentDecoded(payload);
  }
  return ReadInputMap(json, where, FolderOfText(textName), lines);
}

// The map in the file that the URL `url` of the text `named` names. The
// text steers this path: it may name a file in its own folder or below it,
// no other (one that climbs out with «..», an absolute path elsewhere), and
// no URL of another scheme; each refusal is a warning, and the text goes
// unchained.
std::optional<InputSourceMap> MapOfCommentFile(const std::string& url, const std::string& named,
                                               const std::string& textName, std::size_t lines,
                                               std::string& warning) {
  if (HasScheme(url) || PercentDecoded(url).find('\0') != std::string::npos) {
    warning = "the source map of \"" + named + "\" is at \"" + url + "\", which is no file; it is not chained";
    return std::nullopt;
  }
  const fs::path relative = file_access::PathOf(PercentDecoded(url));
  const fs::path folder = FolderOfText(textName);
  const fs::path path = relative.is_absolute() ? relative : folder / relative;
  const std::string file = Utf8(path.lexically_normal());
  // Messages name the map as the text's name and the URL spell it.
  const bool ofFile = !textName.empty() && textName.front() != '<';
  const std::string spelled =
      relative.is_absolute() || !ofFile ? Utf8(relative)
                                        : Utf8((file_access::PathOf(textName).parent_path() / relative).lexically_normal());
  const fs::path below = path.lexically_normal().lexically_relative(folder.lexically_normal());
  if (below.empty() || *below.begin() == "..") {
    warning = "the source map \"" + spelled + "\" that \"" + named + "\" names is outside " +
              (ofFile ? "its folder" : "the current folder") +
              "; it is not chained";
    return std::nullopt;
  }
#ifdef __EMSCRIPTEN__
  // The package's module has no files of the caller's to read.
  warning = "the source map \"" + spelled + "\" that \"" + named +
            "\" names is a file, which the package does not read (give the map as inputSourceMap); it is not chained";
  return std::nullopt;
#endif
  std::string json, error;
  if (!file_access::ReadWholeFile(file, json, error)) {
    warning = "cannot read the source map \"" + spelled + "\" that \"" + named + "\" names: " + error +
              "; it is not chained";
    return std::nullopt;
  }
  InputSourceMap map = ReadInputMap(json, spelled, path.lexically_normal().parent_path(), lines);
  map.file = file;
  return map;
}

}  // namespace

std::optional<InputSourceMap> LoadInputMap(const InputMapRequest& request, std::string_view text,
                                           const std::string& textName, std::string& warning,
                                           const std::vector<KeptStretch>* kept) {
  using Kind = InputMapRequest::Kind;
  const std::string named = textName.empty() ? "<text>" : textName;
  if (request.kind == Kind::None) return std::nullopt;
  // The map's lines past the text's cannot be looked up: they are not kept.
  const std::size_t lines = LinesOf(text);
  switch (request.kind) {
    case Kind::None:
      return std::nullopt;
    case Kind::Json:
      return ReadInputMap(request.value, "input source map of " + named, FolderOfText(textName), lines);
    case Kind::File: {
      std::string json, error;
      if (!file_access::ReadWholeFile(request.value, json, error))
        throw MapChainError{"cannot read \"" + request.value + "\": " + error, true};
      std::error_code ec;
      InputSourceMap map = ReadInputMap(
          json, request.value, fs::absolute(file_access::PathOf(request.value), ec).lexically_normal().parent_path(),
          lines);
      map.file = request.value;
      return map;
    }
    case Kind::Comment:
      break;
  }
  const std::optional<std::string> url = SourceMappingUrl(text, kept);
  if (!url) return std::nullopt;
  if (url->size() >= 5 && std::equal(url->begin(), url->begin() + 5, "data:", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
      }))
    return MapOfDataUrl(*url, named, textName, lines, warning);
  return MapOfCommentFile(*url, named, textName, lines, warning);
}

namespace {

// Where `found`, the input's segment at or before column `column` of line
// `line`, leads that column: its own place, or as far on from it as the
// text from the segment to the column is its source's, byte for byte (a
// tool that copies its source writes one segment for a stretch). How far
// the text after the segment last asked about follows its source is kept,
// so that the columns asked in one stretch compare each byte of it once.
class CopiedStretch {
 public:
  CopiedStretch(const InputSourceMap& input, LineIndex& generated)
      : input_(input), generated_(generated), sourceLines_(input.sources.size()) {}

  InputSourceMap::Segment Lead(const InputSourceMap::Segment& found, std::int64_t line, std::int64_t column) {
    InputSourceMap::Segment to = found;
    if (found.column == column || !input_.sources[static_cast<std::size_t>(found.source)].content) return to;
    if (found_ != &found) Enter(found, line);
    const std::size_t upTo = generated_.ByteOf(line, column);
    if (upTo == std::string_view::npos || from_ == std::string_view::npos) return to;
    const std::size_t length = upTo - from_;
    if (length > same_ && !differs_) {
      for (const std::size_t most = std::min(length, source_.size()); same_ < most; ++same_)
        if (text_[same_] != source_[same_]) break;
      differs_ = same_ < length;
    }
    if (length <= same_) to.sourceColumn += column - found.column;
    return to;
  }

 private:
  // A new stretch, from the segment `found` on line `line`.
  void Enter(const InputSourceMap::Segment& found, std::int64_t line) {
    auto& content = sourceLines_[static_cast<std::size_t>(found.source)];
    if (!content) content.emplace(*input_.sources[static_cast<std::size_t>(found.source)].content);
    found_ = &found;
    text_ = source_ = {};
    same_ = 0;
    differs_ = false;
    from_ = generated_.ByteOf(line, found.column);
    const std::size_t at = content->ByteOf(found.line, found.sourceColumn);
    if (from_ == std::string_view::npos || at == std::string_view::npos) {
      differs_ = true;
    } else {
      text_ = generated_.Line(line).substr(from_);
      source_ = content->Line(found.line).substr(at);
    }
  }

  const InputSourceMap& input_;
  LineIndex& generated_;
  std::vector<std::optional<LineIndex>> sourceLines_;
  const InputSourceMap::Segment* found_ = nullptr;
  std::string_view text_, source_;  // the line from the segment on, and its source's from its place
  std::size_t from_ = 0;            // the segment's byte on its line
  std::size_t same_ = 0;            // the bytes known to be the source's
  bool differs_ = false;            // ... and the next one is not
};

// The composed map's sources and their contents: those of the input map,
// then ours but the chained one. Returns where each of ours went (-1 for
// the chained one).
std::vector<std::int32_t> ComposeSources(nlohmann::ordered_json& out, const InputSourceMap& input,
                                         const std::vector<std::optional<std::string>>& ourSources,
                                         const std::vector<std::optional<std::string>>& ourContents,
                                         std::uint32_t chained, const fs::path& outFolder, bool withContent) {
  Json sources = Json::array(), contents = Json::array();
  for (const InputSourceMap::Source& s : input.sources) {
    std::string name = s.name;
    if (s.isPath) {
      const fs::path relative = file_access::PathOf(s.name).lexically_relative(outFolder);
      name = UrlReference(relative.empty() ? s.name : Utf8(relative));
    }
    sources.push_back(s.null ? Json(nullptr) : Json(name));
    contents.push_back(s.content ? Json(*s.content) : Json(nullptr));
  }
  std::vector<std::int32_t> renumbered(ourSources.size(), -1);
  for (std::size_t i = 0; i < ourSources.size(); ++i) {
    if (i == chained) continue;
    renumbered[i] = static_cast<std::int32_t>(sources.size());
    sources.push_back(ourSources[i].value_or(""));
    contents.push_back(i < ourContents.size() && ourContents[i] ? Json(*ourContents[i]) : Json(nullptr));
  }
  out["sources"] = std::move(sources);
  if (withContent) out["sourcesContent"] = std::move(contents);
  return renumbered;
}

// Writes the segments of the composed "mappings", each field relative to
// the one before, line by line.
class SegmentWriter {
 public:
  explicit SegmentWriter(std::size_t reserve) { encoded_.reserve(reserve); }
  void StartLine(bool firstLine) {
    if (!firstLine) encoded_ += ';';
    lastGenerated_ = 0;
    first_ = true;
    mapped_ = false;
  }
  // A segment at `column` leading to `to` in source `source`, or, with `to`
  // null, one that ends the mapped stretch before it.
  void Emit(std::int64_t column, const InputSourceMap::Segment* to, std::int32_t source) {
    if (to == nullptr && !mapped_) return;  // nothing before it on the line to end
    if (!first_) encoded_ += ',';
    first_ = false;
    Field(encoded_, column, lastGenerated_);
    mapped_ = to != nullptr;
    if (to == nullptr) return;
    Field(encoded_, source, lastSource_);
    Field(encoded_, to->line, lastLine_);
    Field(encoded_, to->sourceColumn, lastColumn_);
    if (to->name >= 0) Field(encoded_, to->name, lastName_);
  }
  std::string Take() { return std::move(encoded_); }

 private:
  std::string encoded_;
  std::int64_t lastSource_ = 0, lastLine_ = 0, lastColumn_ = 0, lastName_ = 0, lastGenerated_ = 0;
  bool first_ = true, mapped_ = false;
};

// Our segment `s`, which points into the chained text, up to our next
// segment at column `end`: the input's segments on the line it points to,
// from the one at or before its column (the first of several at one
// column) to the last before the column where our output stops following
// it.
void ComposeChainedSegment(SegmentWriter& writer, CopiedStretch& copied, const InputSourceMap& input,
                           const InputSourceMap::Segment& s, std::int64_t end, std::int64_t lineEnd) {
  static const std::vector<InputSourceMap::Segment> kNone;
  const auto& in = s.line < static_cast<std::int64_t>(input.lines.size()) ? input.lines[static_cast<std::size_t>(s.line)] : kNone;
  auto at = std::upper_bound(in.begin(), in.end(), s.sourceColumn,
                             [](std::int64_t c, const InputSourceMap::Segment& seg) { return c < seg.column; });
  if (at == in.begin()) {
    writer.Emit(s.column, nullptr, -1);
  } else {
    // The first of the segments at that column.
    const auto found = std::lower_bound(in.begin(), at, (at - 1)->column,
                                        [](const InputSourceMap::Segment& seg, std::int64_t c) { return seg.column < c; });
    const InputSourceMap::Segment to = found->source < 0 ? *found : copied.Lead(*found, s.line, s.sourceColumn);
    writer.Emit(s.column, found->source < 0 ? nullptr : &to, found->source);
  }
  // The first segment of each later column stands for it, as a lookup there
  // finds it; none past `lineEnd`, where no column of ours is.
  for (; at != in.end() && at->column - s.sourceColumn < end - s.column && at->column < lineEnd; ++at) {
    if (at != in.begin() && (at - 1)->column == at->column) continue;
    writer.Emit(s.column + (at->column - s.sourceColumn), at->source < 0 ? nullptr : &*at, at->source);
  }
}

}  // namespace

std::string ChainSourceMaps(std::string_view ours, std::uint32_t chained, const InputSourceMap& input,
                            const fs::path& outFolder, bool withContent, std::string_view chainedText) {
  LineIndex generated(chainedText);
  CopiedStretch copied(input, generated);
  const Json map = Json::parse(ours.begin(), ours.end());
  const std::vector<std::optional<std::string>> ourSources = Strings(map, "sources", "");
  const std::vector<std::optional<std::string>> ourContents = Strings(map, "sourcesContent", "");
  const std::string& mappings = map.at("mappings").get_ref<const std::string&>();
  const auto ourLines = DecodeMappings(mappings, ourSources.size(), 0, "");

  nlohmann::ordered_json out;
  out["version"] = 3;
  out["file"] = map.value("file", "");
  const std::vector<std::int32_t> renumbered =
      ComposeSources(out, input, ourSources, ourContents, chained, outFolder, withContent);
  out["names"] = input.names;
  if (!input.ignoreKey.empty()) out[input.ignoreKey] = input.ignored;

  SegmentWriter writer(mappings.size() * 2);
  for (std::size_t l = 0; l < ourLines.size(); ++l) {
    writer.StartLine(l == 0);
    const auto& segments = ourLines[l];
    for (std::size_t k = 0; k < segments.size(); ++k) {
      const InputSourceMap::Segment& s = segments[k];
      if (s.source < 0) {
        writer.Emit(s.column, nullptr, -1);
      } else if (static_cast<std::uint32_t>(s.source) != chained) {
        InputSourceMap::Segment kept = s;
        kept.name = -1;
        writer.Emit(s.column, &kept, renumbered[static_cast<std::size_t>(s.source)]);
      } else {
        const std::int64_t end = k + 1 < segments.size() ? segments[k + 1].column : std::numeric_limits<std::int64_t>::max();
        // The end of the line of the text, when given.
        const std::int64_t lineEnd =
            chainedText.empty() ? std::numeric_limits<std::int64_t>::max() : generated.Columns(s.line);
        ComposeChainedSegment(writer, copied, input, s, end, lineEnd);
      }
    }
  }
  out["mappings"] = writer.Take();
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
