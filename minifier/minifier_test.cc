// The Minifier holds no run's state: each result is its own options', on one
// thread or several.
#include <gtest/gtest.h>

#include <thread>

#include "tests/test_util.h"

namespace {

using InFolder = TempFolderTest;

// A text whose output each of the options below changes.
const std::string kText =
    "/*! legal */\n$_INCLUDE_FILE_$ lib\nvar a = 1;\nif (a) {\n  f(a);\n}\nx = a <!--b ||\n/ 1 /g;\ny = `t`;\n";

// What the result says, for comparing whole results.
std::string Shown(const MinifyResult& r) {
  std::string s = r.text + "\n--- marks " + std::to_string(r.marks.size()) + ", sources " +
                  std::to_string(r.mapSources.size()) + ", included";
  for (const std::string& f : r.includedFiles) s += " " + f;
  for (const Diagnostic& d : r.diagnostics) s += "\n" + d.Format();
  return s;
}

struct Pair {
  const char* name;
  MinifyOptions one, other;
};
const Pair kPairs[] = {
    {"compact or not", {.compact = true}, {}},
    {"legal comments inline or none", {.legal = LegalComments::Inline}, {}},
    {"legal comments at the end or inline", {.legal = LegalComments::Eof}, {.legal = LegalComments::Inline}},
    {"source maps or none", {.maps = SourceMaps::File}, {}},
    {"a module or a script", {.module = true}, {}},
    {"word by word and compact, or a module", {.plainRuns = false, .compact = true}, {.module = true}},
};

TEST_F(InFolder, TwoMinifiersWithOtherOptionsAlternateOnOneThread) {
  Put("lib.js", "lib( 1 );\n");
  for (const Pair& pair : kPairs) {
    // Each alone, made afresh for its one run.
    const std::string one = Shown(Minifier(pair.one).Minify(kText, "app.js"));
    const std::string other = Shown(Minifier(pair.other).Minify(kText, "app.js"));
    ASSERT_NE(one, other) << pair.name;  // the options tell apart
    const Minifier first(pair.one), second(pair.other);
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(Shown(first.Minify(kText, "app.js")), one) << pair.name << ", round " << round;
      EXPECT_EQ(Shown(second.Minify(kText, "app.js")), other) << pair.name << ", round " << round;
    }
  }
}

TEST_F(InFolder, OneMinifierOnTwoThreadsAtOnceGivesWhatOneThreadGives) {
  Put("lib.js", "lib( 1 );\n");
  // Texts of every kind of result: an include, an error, a large text cut
  // into pieces on threads of its own.
  std::string large;
  while (large.size() < 8000) large += "var a = f(1, 2);\nif (a) {\n  g(a);\n}\n";
  const std::vector<std::string> texts = {kText, "s = 'open", large, "a;\n$_INCLUDE_FILE_$ nosuch\n"};
  for (const MinifyOptions& options :
       {MinifyOptions{.pieceThreads = 3, .pieceBytes = 512}, MinifyOptions{.maps = SourceMaps::File}}) {
    const Minifier m(options);
    std::vector<std::string> alone;
    for (const std::string& t : texts) alone.push_back(Shown(m.Minify(t, "app.js")));
    std::vector<std::string> seen[2];
    const auto work = [&](int k) {
      for (int round = 0; round < 20; ++round)
        for (std::size_t i = 0; i < texts.size(); ++i) {
          const std::size_t at = (i + static_cast<std::size_t>(k)) % texts.size();  // the threads in other orders
          seen[k].push_back(std::to_string(at) + ":" + Shown(m.Minify(texts[at], "app.js")));
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    for (int k = 0; k < 2; ++k)
      for (const std::string& s : seen[k]) {
        const std::size_t at = std::stoul(s.substr(0, s.find(':')));
        EXPECT_EQ(s.substr(s.find(':') + 1), alone[at]) << "thread " << k << ", text " << at;
      }
  }
}

}  // namespace
