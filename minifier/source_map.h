// Source maps (version 3) of the minified output: where each stretch of the
// output comes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "minifier/map_marks.h"

// A text that marks point into: its name for the map, and its bytes, which
// live as long as the map is to be made.
struct MapSource {
  std::string name;
  std::string_view text;
};

// The "mappings" field: a segment at each mark and at the start of each
// output line, with lines and columns counted as JavaScript counts them
// (line breaks CR, LF, CR LF, U+2028, U+2029; columns in UTF-16 units).
std::string EncodeMappings(std::string_view output, const std::vector<MapMark>& marks,
                           const std::vector<MapSource>& sources);

// The source map as JSON. `file` names the output, `paths` each source as
// the map names it (relative to the map's folder); the sources' texts go
// into "sourcesContent" when `withContent`.
std::string SourceMapJson(std::string_view output, const std::vector<MapMark>& marks,
                          const std::vector<MapSource>& sources, std::string_view file,
                          const std::vector<std::string>& paths, bool withContent);

// A path (its parts split by "/") as a relative URL reference to the same
// file, for "sources" and the sourceMappingURL comment: percent-encoded are
// the bytes a URL cannot hold as they are or would read otherwise (controls
// and DEL, space, " # % < > ? ` { } and backslash), the line breaks U+2028
// and U+2029, which would end the comment, and bytes that are no UTF-8. A
// first part with a colon, which would read as a scheme, gets "./" before it.
std::string UrlReference(std::string_view path);

std::string Base64(std::string_view bytes);

// The base-64 VLQ digits of one value, as the mappings write each field.
std::string VlqDigits(std::int64_t value);

// Whether the encoders may take their AVX2 paths where the processor has
// them (the default); off, they take the paths of any processor, which the
// tests compare.
void UseAvx2InSourceMaps(bool allowed);

// Whether a source's lines and columns may be found through its 64-byte
// blocks (the default), or are counted byte run by byte run from mark to
// mark, the path that the tests compare with it.
void UseLineBlocksInSourceMaps(bool allowed);
