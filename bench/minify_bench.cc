// The whole minifier (engine and word rules, in-process, one core) over the
// corpus files, per file and over all of them; and a large text in pieces on
// every core.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_text.h"
#include "minifier/junction.h"
#include "minifier/map_chain.h"
#include "minifier/minifier.h"

namespace {

struct CorpusFile {
  std::string name;
  std::string text;
};

const std::vector<CorpusFile>& Corpus() {
  static const std::vector<CorpusFile> files = [] {
    std::vector<CorpusFile> v;
    for (const char* f : {"angular/angular.js", "esprima/dist/esprima.js", "leaflet/dist/leaflet-src.js",
                          "jszip/dist/jszip.js", "ramda/dist/ramda.js", "knockout/build/output/knockout-latest.debug.js",
                          "luxon/build/cjs-browser/luxon.js", "axios/dist/axios.js", "async/dist/async.js",
                          "immutable/dist/immutable.js", "mobx/dist/mobx.cjs.development.js",
                          "bluebird/js/browser/bluebird.js", "highlight.js/lib/core.js", "marked/lib/marked.umd.js",
                          "prismjs/prism.js"}) {
      v.push_back({f, bench::ReadOrDie(bench::CorpusDir() + "/" + f)});
    }
    return v;
  }();
  return files;
}

// One core: large texts are not cut into pieces.
constexpr MinifyOptions kOneCore{.pieceThreads = 1};

// Minifies `text` into `out`, whose text's buffer the run takes again, as a
// program minifying one text after another does.
void MinifyInto(const Minifier& m, std::string_view text, MinifyResult& out, std::string_view name = {}) {
  out = m.Minify(MinifyInput{text, std::string(name), {}, std::move(out.text), {}});
}

void MinifyOne(benchmark::State& state, const std::string* text) {
  const Minifier m(kOneCore);
  MinifyResult r;
  for (auto _ : state) {
    MinifyInto(m, *text, r);
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

// Every file of the corpus, listed one path a line in the file that
// TRIMWELL_CORPUS_LIST names (bench/run writes it with tests/corpus/run --list).
const std::vector<std::string>& WholeCorpus() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> v;
    const char* list = std::getenv("TRIMWELL_CORPUS_LIST");
    if (list == nullptr) return v;
    std::istringstream paths(bench::ReadOrDie(list));
    for (std::string path; std::getline(paths, path);)
      if (!path.empty()) v.push_back(bench::ReadOrDie(path));
    return v;
  }();
  return texts;
}

void BM_MinifyWholeCorpus(benchmark::State& state) {
  const Minifier m(kOneCore);
  MinifyResult r;
  std::size_t bytes = 0;
  for (const auto& text : WholeCorpus()) bytes += text.size();
  for (auto _ : state) {
    for (const auto& text : WholeCorpus()) {
      MinifyInto(m, text, r);
      benchmark::DoNotOptimize(r.text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(WholeCorpus().size());
}

// For scale, over the same bytes as BM_MinifyWholeCorpus: a loop that
// copies each byte and keeps it when a 256-entry table says so, the plainest
// pass a minifier could make. On a shared machine whose speed moves from
// run to run, the ratio of the two, measured together, is the steadier
// figure.
[[gnu::noinline]] std::size_t TableLoop(const unsigned char* in, std::size_t n, unsigned char* out,
                                        const std::array<unsigned char, 256>& keep) {
  std::size_t o = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[o] = in[i];
    o += keep[in[i]];
  }
  return o;
}

void BM_TableLoop(benchmark::State& state) {
  static const std::string text = [] {
    std::string all;
    for (const auto& t : WholeCorpus()) all += t;
    return all;
  }();
  std::array<unsigned char, 256> keep{};
  for (int c = 0; c < 256; ++c) keep[c] = c > 32;
  // The output half a page off the input: stores that share their page
  // offset with the loads that follow would stall them (4K aliasing).
  std::vector<unsigned char> out(text.size() + 4096);
  const auto page = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 4096; };
  unsigned char* const to = out.data() + (page(text.data()) + 2048 + 4096 - page(out.data())) % 4096;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TableLoop(reinterpret_cast<const unsigned char*>(text.data()), text.size(), to, keep));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Linearity: the same 2 MB of corpus files repeated 1, 4 and 16 times; equal
// bytes per second mean a cost in proportion to the size. With pieces=1 the
// text is cut into pieces on every core.
void BM_MinifyScaled(benchmark::State& state) {
  static const std::string base = [] {
    std::string text;
    for (const auto& f : Corpus()) {
      if (text.size() >= (std::size_t{2} << 20)) break;
      text += f.text;
      text += "\n;\n";
    }
    return text;
  }();
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += base;
  MinifyOptions options = kOneCore;
  if (state.range(1) != 0) options.pieceThreads = 0;  // in pieces, one thread a core
  const Minifier m(options);
  MinifyResult r;
  // Each run starts with the caches cold, as in a process of its own: 2 MB of
  // text and its output would otherwise stay cached from run to run, and 32
  // MB would not, which compares the caches rather than the work.
  static std::vector<char> evict(std::size_t{64} << 20);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < evict.size(); i += 64) evict[i] = static_cast<char>(evict[i] + 1);
    state.ResumeTiming();
    MinifyInto(m, text, r);
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void MinifyCorpus(benchmark::State& state, const MinifyOptions& options) {
  const Minifier m(options);
  MinifyResult r;
  std::size_t bytes = 0;
  for (const auto& f : Corpus()) bytes += f.text.size();
  for (auto _ : state) {
    for (const auto& f : Corpus()) {
      MinifyInto(m, f.text, r);
      benchmark::DoNotOptimize(r.text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_MinifyCorpus(benchmark::State& state) { MinifyCorpus(state, kOneCore); }

// The same with the compact output, which reads every text's context.
void BM_MinifyCorpusCompact(benchmark::State& state) {
  MinifyCorpus(state, {.compact = true, .pieceThreads = 1});
}

// The context alone: the compact output of the corpus files (made once,
// before the timing) read by a fresh Context, as the word rules read it in
// --compact: in chunks cut after each «}» and before each «;» that stands
// before one, each followed by the question asked there; or each text in
// one piece. Bytes per second of that output.
struct ContextText {
  std::string output;
  std::vector<std::string_view> chunks;
};

const std::vector<ContextText>& ContextTexts() {
  static const std::vector<ContextText> texts = [] {
    const Minifier m({.compact = true, .pieceThreads = 1});
    std::vector<ContextText> v;
    v.reserve(Corpus().size());
    for (const auto& f : Corpus()) {
      ContextText& t = v.emplace_back();
      t.output = m.Minify(f.text).text;
      const std::string_view out = t.output;
      std::size_t from = 0;
      for (std::size_t i = 0; i < out.size(); ++i) {
        const bool cut = (out[i] == '}' && i + 1 > from) || (out[i] == ';' && i + 1 < out.size() && out[i + 1] == '}');
        if (!cut) continue;
        const std::size_t to = out[i] == '}' ? i + 1 : i;
        if (to > from) t.chunks.push_back(out.substr(from, to - from));
        from = to;
      }
      if (from < out.size()) t.chunks.push_back(out.substr(from));
    }
    return v;
  }();
  return texts;
}

void BM_ContextRead(benchmark::State& state) {
  const bool inChunks = state.range(0) != 0;
  std::size_t bytes = 0;
  std::size_t reads = 0;
  for (const ContextText& t : ContextTexts()) {
    bytes += t.output.size();
    reads += inChunks ? t.chunks.size() : 1;
  }
  std::size_t statementBraces = 0;
  for (auto _ : state) {
    statementBraces = 0;
    for (const ContextText& t : ContextTexts()) {
      Context context;
      if (inChunks) {
        for (const std::string_view chunk : t.chunks) {
          context.Read(chunk);
          statementBraces += context.AfterStatementBrace();
        }
      } else {
        context.Read(t.output);
        statementBraces += context.AfterStatementBrace();
      }
      benchmark::DoNotOptimize(statementBraces);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["reads"] = static_cast<double>(reads);
  state.counters["statementBraces"] = static_cast<double>(statementBraces);
}

// Each text minified with a source map, its JSON (with the sources)
// included.
void MinifyWithMaps(benchmark::State& state, const std::vector<const std::string*>& texts) {
  const Minifier m({.maps = SourceMaps::File, .pieceThreads = 1});
  MinifyResult r;
  std::size_t bytes = 0;
  for (const std::string* text : texts) bytes += text->size();
  const std::vector<std::string> paths{"source.js"};
  for (auto _ : state) {
    for (const std::string* text : texts) {
      MinifyInto(m, *text, r, "source.js");
      const std::string json = SourceMapJson(r.text, r.marks, r.mapSources, "out.js", paths, true);
      benchmark::DoNotOptimize(json.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// To set beside BM_MinifyCorpus and BM_MinifyWholeCorpus.
void BM_MinifyCorpusSourceMap(benchmark::State& state) {
  std::vector<const std::string*> texts;
  for (const auto& f : Corpus()) texts.push_back(&f.text);
  MinifyWithMaps(state, texts);
}

void BM_MinifyWholeCorpusSourceMap(benchmark::State& state) {
  std::vector<const std::string*> texts;
  for (const auto& text : WholeCorpus()) texts.push_back(&text);
  MinifyWithMaps(state, texts);
}

// Each text minified with the marks of a source map and no map made from
// them: what the marks cost the minifier, beside BM_MinifyWholeCorpus.
void BM_MinifyWholeCorpusMarks(benchmark::State& state) {
  const Minifier m({.maps = SourceMaps::File, .pieceThreads = 1});
  MinifyResult r;
  std::size_t bytes = 0, marks = 0;
  for (const auto& text : WholeCorpus()) bytes += text.size();
  for (auto _ : state) {
    marks = 0;
    for (const auto& text : WholeCorpus()) {
      MinifyInto(m, text, r, "source.js");
      marks += r.marks.size();
      benchmark::DoNotOptimize(r.marks.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["marks"] = static_cast<double>(marks);
}

// The map's JSON alone, from each text's output and marks, made before:
// what a source map adds after the minifying.
void WholeCorpusMapJson(benchmark::State& state, bool withContent) {
  struct Made {
    std::string output;
    std::vector<MapMark> marks;
    std::vector<MapSource> sources;
  };
  const Minifier m({.maps = SourceMaps::File, .pieceThreads = 1});
  std::vector<Made> made;
  std::size_t bytes = 0;
  for (const auto& text : WholeCorpus()) {
    MinifyResult r = m.Minify(text, "source.js");
    made.push_back({std::move(r.text), std::move(r.marks), std::move(r.mapSources)});
    bytes += text.size();
  }
  const std::vector<std::string> paths{"source.js"};
  for (auto _ : state) {
    for (const Made& m : made) {
      const std::string json = SourceMapJson(m.output, m.marks, m.sources, "out.js", paths, withContent);
      benchmark::DoNotOptimize(json.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  std::size_t marks = 0;
  for (const Made& m : made) marks += m.marks.size();
  state.counters["marks"] = static_cast<double>(marks);
}

void BM_WholeCorpusMapJson(benchmark::State& state) { WholeCorpusMapJson(state, true); }

// The same without "sourcesContent": the mappings, and the check that the
// sources are UTF-8.
void BM_WholeCorpusMapJsonNoContent(benchmark::State& state) { WholeCorpusMapJson(state, false); }

// The mappings alone with a segment at each mark, from each text's output
// and marks: the encoder of EncodeMappings, which maps texts that are no
// UTF-8 too.
void BM_WholeCorpusMappingsAtMarks(benchmark::State& state) {
  const Minifier m({.maps = SourceMaps::File, .pieceThreads = 1});
  std::vector<MinifyResult> made;
  std::size_t bytes = 0;
  for (const auto& text : WholeCorpus()) {
    made.push_back(m.Minify(text, "source.js"));
    bytes += text.size();
  }
  for (auto _ : state) {
    for (const MinifyResult& r : made) {
      const std::string mappings = EncodeMappings(r.text, r.marks, r.mapSources);
      benchmark::DoNotOptimize(mappings.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Texts of one shape each, about 8 MB: lines of one statement repeated.
// A "/" after a name or a «)» divides, and each one is a decision that a
// «*» in its place does not ask for; the two shapes side by side show what
// a division costs beyond an operator that needs no decision.
std::string RepeatedLines(std::string_view line, std::size_t size) {
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  return text;
}

void MinifyShape(benchmark::State& state, const std::string& text) {
  const Minifier m(kOneCore);
  MinifyResult out;
  for (auto _ : state) {
    MinifyInto(m, text, out);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

constexpr std::size_t kShapeBytes = std::size_t{8} << 20;

void BM_ShapeDivideNames(benchmark::State& state) {
  static const std::string text = RepeatedLines("x = a / b;\n", kShapeBytes);
  MinifyShape(state, text);
}

void BM_ShapeMultiplyNames(benchmark::State& state) {
  static const std::string text = RepeatedLines("x = a * b;\n", kShapeBytes);
  MinifyShape(state, text);
}

void BM_ShapeDivideParens(benchmark::State& state) {
  static const std::string text = RepeatedLines("x = (a) / b;\n", kShapeBytes);
  MinifyShape(state, text);
}

void BM_ShapeMultiplyParens(benchmark::State& state) {
  static const std::string text = RepeatedLines("x = (a) * b;\n", kShapeBytes);
  MinifyShape(state, text);
}

// About 50 MB of real code, the corpus files' minified lines repeated, cut
// into lines by `separator`: with «\n» the code as it comes, with «;» one
// line of the same code and the same length.
std::string CodeJoinedBy(char separator) {
  const Minifier m(kOneCore);
  std::vector<std::string> lines;
  for (const auto& f : Corpus()) {
    std::istringstream out{m.Minify(f.text).text};
    for (std::string line; std::getline(out, line);)
      if (!line.empty()) lines.push_back(line);
  }
  std::string text;
  text.reserve((std::size_t{50} << 20) + 4096);
  while (text.size() < (std::size_t{50} << 20))
    for (const auto& line : lines) {
      text += line;
      text += separator;
    }
  return text;
}

void BM_ShapeOneLongLine(benchmark::State& state) {
  static const std::string text = CodeJoinedBy(';');
  MinifyShape(state, text);
}

void BM_ShapeManyLines(benchmark::State& state) {
  static const std::string text = CodeJoinedBy('\n');
  MinifyShape(state, text);
}

// The map of one long line chained with an input map that has one segment
// at the line's start and the line as its source's content, as a tool that
// copies its input writes: every token of the output is looked up inside
// that one stretch. Sizes 1 and 4 (MB) side by side show whether the time
// grows with the line or faster.
void BM_ChainOneLongLine(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  std::string line = "var a0 = 0";
  for (std::size_t i = 1; line.size() < size; ++i) line += ", a" + std::to_string(i) + " = \"\u00e9\" + " + std::to_string(i);
  line += ';';
  std::string content;  // the line as a JSON string: its quotes escaped
  for (const char c : line) content += c == '"' ? std::string("\\\"") : std::string(1, c);
  const std::string json =
      R"({"version":3,"sources":["a.ts"],"sourcesContent":[")" + content + R"("],"mappings":"AAAA"})";
  const InputSourceMap input = ReadInputMap(json, "a.js.map", "/");
  const Minifier m({.maps = SourceMaps::File, .pieceThreads = 1});
  const MinifyResult r = m.Minify(line, "a.js");
  for (auto _ : state) {
    const std::string map = m.SourceMap(r, "a.min.js", &input);
    benchmark::DoNotOptimize(map.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

const int registered = [] {
  for (const auto& f : Corpus())
    benchmark::RegisterBenchmark(("BM_Minify/" + f.name).c_str(), MinifyOne, &f.text)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_MinifyCorpus", BM_MinifyCorpus)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_MinifyCorpusCompact", BM_MinifyCorpusCompact)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ContextRead", BM_ContextRead)
      ->ArgNames({"chunks"})
      ->Arg(1)->Arg(0)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_MinifyCorpusSourceMap", BM_MinifyCorpusSourceMap)->Unit(benchmark::kMillisecond);
  using Shape = std::pair<const char*, void (*)(benchmark::State&)>;
  for (auto [name, shape] : {Shape{"BM_ShapeDivideNames", BM_ShapeDivideNames},
                             {"BM_ShapeMultiplyNames", BM_ShapeMultiplyNames},
                             {"BM_ShapeDivideParens", BM_ShapeDivideParens},
                             {"BM_ShapeMultiplyParens", BM_ShapeMultiplyParens},
                             {"BM_ShapeOneLongLine", BM_ShapeOneLongLine},
                             {"BM_ShapeManyLines", BM_ShapeManyLines}})
    benchmark::RegisterBenchmark(name, shape)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ChainOneLongLine", BM_ChainOneLongLine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_MinifyScaled", BM_MinifyScaled)
      ->ArgNames({"times", "pieces"})
      ->Args({1, 0})->Args({4, 0})->Args({16, 0})->Args({4, 1})
      ->UseRealTime()  // the pieces run on other threads
      ->Unit(benchmark::kMillisecond);
  if (!WholeCorpus().empty()) {
    benchmark::RegisterBenchmark("BM_MinifyWholeCorpus", BM_MinifyWholeCorpus)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MinifyWholeCorpusSourceMap", BM_MinifyWholeCorpusSourceMap)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MinifyWholeCorpusMarks", BM_MinifyWholeCorpusMarks)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WholeCorpusMapJson", BM_WholeCorpusMapJson)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WholeCorpusMapJsonNoContent", BM_WholeCorpusMapJsonNoContent)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WholeCorpusMappingsAtMarks", BM_WholeCorpusMappingsAtMarks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TableLoop", BM_TableLoop)->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
