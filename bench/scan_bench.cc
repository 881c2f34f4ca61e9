// The bare scan: the engine over 10 MB of real JavaScript with a NextWord that
// only counts words.
#include <benchmark/benchmark.h>

#include "bench/bench_text.h"
#include "minifier/javascript.h"
#include "tokenizer/language.h"

namespace {

std::size_t words = 0;

std::string_view CountWord(std::string_view, WordInfo, CompileScriptData*) {
  ++words;
  return {};
}

void BM_ScanWords(benchmark::State& state) {
  static const std::string text =
      bench::Repeated(bench::ReadOrDie(bench::CorpusDir() + "/angular/angular.js"), 10u << 20);
  ULSLanguage lang;
  InitLanguage(lang, kJavaScriptDelimiters);
  lang.NextWord = CountWord;
  for (auto _ : state) {
    words = 0;
    RunLanguage(lang, text);
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_ScanWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
