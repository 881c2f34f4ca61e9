// Hostile sizes and depths: each finishes with the right result or a clear
// error, and nothing recurses on the depth of the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;

std::string Times(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

constexpr std::size_t kDeep = 100000;

TEST(Stress, DeepNestingIsCopiedWithoutRecursion) {
  const std::string templates = Times("`${", kDeep) + "`x`" + Times("}`", kDeep);
  const MinifyResult r = Minifier().Minify(templates);
  EXPECT_EQ(r.text, templates);
  EXPECT_TRUE(r.diagnostics.empty());
  for (const auto& [open, close] : {std::pair{"{", "}"}, {"[", "]"}, {"(", ")"}}) {
    const std::string nested = Times(open, kDeep) + "a" + Times(close, kDeep);
    EXPECT_EQ(Minify(Times(std::string(open) + " ", kDeep) + "a" + Times(close, kDeep)), nested);
  }
}

TEST(Stress, TextsOfOneByteRepeated) {
  const std::size_t n = 1 << 20;
  EXPECT_EQ(Minify(std::string(n, '/')), "");                  // one line comment
  EXPECT_EQ(Minify(std::string(n, '"')), std::string(n, '"'));  // empty strings
  const MinifyResult open = Minifier().Minify(std::string(n + 1, '\''));
  EXPECT_EQ(open.text, std::string(n + 1, '\''));  // the last one open
  EXPECT_EQ(open.diagnostics.size(), 1u);
  EXPECT_EQ(Minify(std::string(n, '\\')), std::string(n, '\\'));
  EXPECT_EQ(Minify(std::string(n, '\0')), "");
  EXPECT_EQ(Minify(std::string(n, '`')), std::string(n, '`'));
}

TEST(Stress, OneLineOf50MB) {
  const std::string line = Times("a[i] = b + c; ", 50 * 1024 * 1024 / 14);
  const std::string out = Minify(line);
  EXPECT_EQ(out.substr(0, 16), "a[i]=b+c;a[i]=b+");
  EXPECT_EQ(out.size(), line.size() / 14 * 9);
}

using IncludeChains = TempFolderTest;

TEST_F(IncludeChains, TenThousandFiles) {
  constexpr int kFiles = 10000;
  std::string all;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    std::ofstream(name + ".js") << "$_INCLUDE_FILE_$ f" << i + 1 << "\n" << name << "();";
    all += "$_INCLUDE_FILE_$ " + name + "\n";
  }
  std::ofstream("f" + std::to_string(kFiles) + ".js") << "end();";
  // Nested 10,000 deep: a clear error at the bound, nothing left behind.
  const MinifyResult deep = Minifier().Minify("$_INCLUDE_FILE_$ f0");
  ASSERT_EQ(deep.diagnostics.size(), 1u);
  EXPECT_NE(deep.diagnostics[0].message.find("includes nested deeper than 256 files"), std::string::npos);
  // Included one after the other, 10,000 files are fine.
  for (int i = 0; i <= kFiles; ++i) std::ofstream("f" + std::to_string(i) + ".js") << "f" << i << "();";
  const MinifyResult r = Minifier().Minify(all);
  EXPECT_EQ(r.text.substr(0, 12), "f0();\rf1();\r");
  EXPECT_TRUE(r.diagnostics.empty());
}

}  // namespace
