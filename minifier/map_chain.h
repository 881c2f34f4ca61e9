// Chained source maps: the map of a text that another tool made (a
// TypeScript or Babel output with its own map) composed with the map of its
// minified output, so that positions lead back to the sources before it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minifier/source_map.h"

// Where the map of the text before ours comes from.
struct InputMapRequest {
  enum class Kind : std::uint8_t {
    None,     // no map is chained
    Comment,  // the one the text's «//# sourceMappingURL=» names: a file beside it, or a data URL
    File,     // the map file `value` (relative to the current folder)
    Json,     // the map's JSON is `value`
  } kind = Kind::None;
  std::string value;
};

// A source map read for chaining: its sources resolved, its mappings decoded.
struct InputSourceMap {
  struct Segment {
    std::int64_t column;       // in the generated line, UTF-16 units
    std::int32_t source = -1;  // -1: the segment maps to nothing
    std::int64_t line = 0;     // in the source, 0-based
    std::int64_t sourceColumn = 0;
    std::int32_t name = -1;  // -1: none
  };
  struct Source {
    std::string name;  // an absolute path (generic, UTF-8) when `isPath`, else a URL kept as it is
    bool isPath = false;
    bool null = false;  // the map has null for it (and `name` is ""): no place of its own
    std::optional<std::string> content;
  };
  std::vector<Source> sources;
  std::vector<std::string> names;
  std::vector<std::vector<Segment>> lines;  // by generated line, each sorted by column
  std::string file;  // the file it was read from; "" for a map given as JSON or in a data URL
  // The sources that its "ignoreList" (or "x_google_ignoreList") names, by
  // index, and the key it was given under.
  std::vector<std::uint32_t> ignored;
  std::string ignoreKey;
};

// A map that cannot be read or used as a source map; its message names the map.
struct MapChainError {
  std::string message;
  bool unreadable = false;  // the file cannot be read (rather than holding no map)
};

// Reads the map `json`, which `where` names in messages; relative sources
// (after its sourceRoot) are taken from the folder `folder` (absolute).
// Throws MapChainError when it is no JSON or no source map of version 3.
// Of its generated lines, the first `lines` are kept (those of the text it
// maps: no position leads to the others), the others only checked.
InputSourceMap ReadInputMap(std::string_view json, const std::string& where, const std::filesystem::path& folder,
                            std::size_t lines = std::numeric_limits<std::size_t>::max());

// A stretch [from, to) of a text that its minified output keeps byte for
// byte: its tokens and literals, with what lies between them where the
// output keeps that too.
struct KeptStretch {
  std::size_t from, to;
};

// The stretches of source `source` that an output of `outputSize` bytes
// with the marks `marks` keeps, sorted. What lies between two of them the
// minifier dropped: white space, comments, a «;» that is not needed.
std::vector<KeptStretch> KeptStretches(const std::vector<MapMark>& marks, std::size_t outputSize,
                                       std::uint32_t source);

// The URL of the text's last «//# sourceMappingURL=» (or «//@ ...») line,
// if it has one. With `kept`, the text's stretches that its output keeps,
// only a line that begins a comment counts: not one inside a string,
// template or regular expression (which the output keeps), nor one inside
// a block comment.
std::optional<std::string> SourceMappingUrl(std::string_view text, const std::vector<KeptStretch>* kept = nullptr);

// The map that `request` asks for, for the text `text` of the file
// `textName` ("" or "<...>" for a text of no file, which is taken to be in
// the current folder). A map named by the comment that cannot be read is a
// warning, set in `warning`, and no map; any other failure throws
// MapChainError. No map either when the request is None, or Comment and the
// text names none. `kept` is as for SourceMappingUrl.
std::optional<InputSourceMap> LoadInputMap(const InputMapRequest& request, std::string_view text,
                                           const std::string& textName, std::string& warning,
                                           const std::vector<KeptStretch>* kept = nullptr);

// Our map `ours` (JSON, as SourceMapJson makes it) composed with `input`,
// the map of its source number `chained`: each of our segments in that
// source is looked up in `input` (the segment at or before its column on its
// line), and where our output follows that source byte for byte past a
// segment of `input`, it gets a segment of its own there. Our other sources
// stay, after those of `input`; the sources of `input` are named relative to
// `outFolder` (absolute), the folder of the map. Their contents are carried
// over when `withContent`. `chainedText` is the text of source `chained`:
// where one of our segments falls inside a segment of `input`, and the text
// from that segment's start to ours is the same as its source's from the
// place it names (the tool before copied it), our segment leads as far on
// in that source.
std::string ChainSourceMaps(std::string_view ours, std::uint32_t chained, const InputSourceMap& input,
                            const std::filesystem::path& outFolder, bool withContent,
                            std::string_view chainedText = {});
