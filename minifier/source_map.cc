#include "minifier/source_map.h"

#include <cstdio>

namespace {

// The length of the line break at text[i] (CR LF is one), 0 for none.
std::size_t BreakAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == '\n') return 1;
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
    return 3;
  return 0;
}

// UTF-16 units of the UTF-8 byte c: a lead byte of four bytes makes two,
// continuation bytes none.
unsigned Units(unsigned char c) {
  if ((c & 0xC0) == 0x80) return 0;
  return c >= 0xF0 ? 2 : 1;
}

// Line and column of offsets in one text, read on from the last asked.
struct Cursor {
  std::size_t offset = 0;
  long line = 0, column = 0;
  void MoveTo(std::string_view text, std::size_t to) {
    if (to < offset) *this = Cursor{};
    if (to > text.size()) to = text.size();
    while (offset < to) {
      if (const std::size_t n = BreakAt(text, offset)) {
        offset += n;
        ++line;
        column = 0;
      } else {
        column += Units(static_cast<unsigned char>(text[offset]));
        ++offset;
      }
    }
  }
};

void Vlq(std::string& out, long value) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  unsigned long v = value < 0 ? (static_cast<unsigned long>(-value) << 1) | 1 : static_cast<unsigned long>(value) << 1;
  do {
    unsigned digit = v & 31;
    v >>= 5;
    if (v != 0) digit |= 32;
    out += digits[digit];
  } while (v != 0);
}

void JsonString(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string EncodeMappings(std::string_view output, const std::vector<MapMark>& marks,
                           const std::vector<MapSource>& sources) {
  std::string mappings;
  std::vector<Cursor> cursors(sources.size());
  long column = 0;                                   // of the output, in UTF-16 units
  long lastColumn = 0, lastLine = 0, lastSourceColumn = 0, lastSource = 0;
  bool lineHasSegment = false;
  const MapMark* active = nullptr;
  std::size_t next = 0;  // the next mark
  bool lineStart = true;
  for (std::size_t i = 0; i < output.size();) {
    bool segment = false;
    while (next < marks.size() && marks[next].out <= i) {
      active = &marks[next++];
      segment = active->out == i;
    }
    if ((segment || lineStart) && active != nullptr && active->source < sources.size()) {
      const MapSource& source = sources[active->source];
      Cursor& at = cursors[active->source];
      at.MoveTo(source.text, active->in + (i - active->out));
      if (lineHasSegment) mappings += ',';
      Vlq(mappings, column - lastColumn);
      Vlq(mappings, static_cast<long>(active->source) - lastSource);
      Vlq(mappings, at.line - lastLine);
      Vlq(mappings, at.column - lastSourceColumn);
      lastColumn = column;
      lastSource = static_cast<long>(active->source);
      lastLine = at.line;
      lastSourceColumn = at.column;
      lineHasSegment = true;
    }
    lineStart = false;
    if (const std::size_t n = BreakAt(output, i)) {
      i += n;
      mappings += ';';
      column = lastColumn = 0;
      lineHasSegment = false;
      lineStart = true;
    } else {
      column += Units(static_cast<unsigned char>(output[i]));
      ++i;
    }
  }
  return mappings;
}

std::string SourceMapJson(std::string_view output, const std::vector<MapMark>& marks,
                          const std::vector<MapSource>& sources, std::string_view file,
                          const std::vector<std::string>& paths, bool withContent) {
  std::string json = "{\"version\":3,\"file\":";
  JsonString(json, file);
  json += ",\"sources\":[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) json += ',';
    JsonString(json, paths[i]);
  }
  json += ']';
  if (withContent) {
    json += ",\"sourcesContent\":[";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (i) json += ',';
      JsonString(json, sources[i].text);
    }
    json += ']';
  }
  json += ",\"names\":[],\"mappings\":\"";
  json += EncodeMappings(output, marks, sources);
  json += "\"}\n";
  return json;
}

std::string Base64(std::string_view bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (const std::size_t rest = bytes.size() - i) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += rest == 2 ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}
