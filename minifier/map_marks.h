// The marks of a source map: where the output starts to follow a source
// byte for byte. The paths that write output record them; the encoders of
// the map read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// From byte `out` of the output on, the output follows byte `in` of source
// `source` byte for byte, up to the next mark.
struct MapMark {
  std::size_t out;
  std::size_t in;
  std::uint32_t source;
};

// Appends `m` to `marks`, unless the last mark implies it (the output has
// followed the same source byte for byte since); a mark at the same output
// byte as the last replaces it.
inline void AddMark(std::vector<MapMark>& marks, const MapMark& m) {
  if (!marks.empty()) {
    MapMark& last = marks.back();
    if (last.out == m.out) {
      last = m;
      return;
    }
    if (last.source == m.source && m.out - last.out == m.in - last.in) return;
  }
  marks.push_back(m);
}
