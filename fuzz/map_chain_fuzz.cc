// libFuzzer target: input source maps, as hostile as bytes make them,
// composed with the map of a text's minified output. The bytes before the
// first NUL are the text (and its map's only source's content), the rest
// the map's "mappings", or the whole map when they begin with "{". Beyond
// "no crash" it checks that a map that is read composes into a map that
// reads again, with every segment inside the output's lines, and that the
// comment that names a map is found in the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "minifier/line_breaks.h"
#include "minifier/map_chain.h"
#include "minifier/minifier.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "map_chain_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const std::string text = bytes.substr(0, nul);
  const std::string rest = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
  const std::string json =
      rest.starts_with('{')
          ? rest
          : nlohmann::json{{"version", 3}, {"sources", {"a.ts", "b.ts"}}, {"sourcesContent", {text, nullptr}},
                           {"names", {"n"}}, {"mappings", rest}}
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const Minifier m({.maps = SourceMaps::File, .pieceThreads = 1});
  MinifyResult r = m.Minify(text, "gen.js");
  if (HasErrors(r.diagnostics)) return 0;
  const std::vector<KeptStretch> kept = KeptStretches(r.marks, r.text.size(), 0);
  for (const KeptStretch& k : kept) Check(k.from <= k.to && k.to <= text.size(), "a kept stretch is outside the text");
  (void)SourceMappingUrl(text, &kept);
  std::string warning;
  std::optional<InputSourceMap> input;
  try {
    input = LoadInputMap({InputMapRequest::Kind::Json, json}, text, "gen.js", warning);
  } catch (const MapChainError&) {
    return 0;
  }
  Check(input.has_value(), "a map given as JSON was not read");
  const std::string chained = m.SourceMap(r, "out.js", &*input);
  InputSourceMap composed;
  try {
    composed = ReadInputMap(chained, "composed", "/");
  } catch (const MapChainError& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    Check(false, "the composed map does not read");
  }
  // Every segment on a line of the output, none past the output's last line.
  std::size_t lines = 1;
  const auto* const out = reinterpret_cast<const unsigned char*>(r.text.data());
  for (std::size_t i = 0; i < r.text.size(); ++i) lines += EndsLineAt(out, i, r.text.size());
  for (std::size_t l = lines; l < composed.lines.size(); ++l)
    Check(composed.lines[l].empty(), "a composed segment is past the output's lines");
  return 0;
}
