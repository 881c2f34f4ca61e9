// Helpers for the minifier's and the command line's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "minifier/file_access.h"
#include "minifier/minifier.h"
#include "tests/test_language.h"

// Minifies a text with `options` (the defaults unless given) and returns
// the result's text.
inline std::string Minify(std::string_view text, const MinifyOptions& options = {}) {
  return Minifier(options).Minify(text).text;
}

// The same, with the word rules taking every word from the engine one by one
// instead of runs of plain code in one loop. Both must give the same text.
inline std::string MinifyWordByWord(std::string_view text, MinifyOptions options = {}) {
  options.plainRuns = false;
  return Minify(text, options);
}

// A test that runs in a fresh temporary folder of its own, the current folder
// while it runs (includes are looked up there).
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    saved_ = fs::current_path();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("trimwell-") + test->test_suite_name() + "-" + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }
  // A UTF-8 name as a path.
  static std::filesystem::path U8(const std::string& name) { return file_access::PathOf(name); }
  static void Put(const std::string& name, const std::string& text) {
    std::ofstream(U8(name), std::ios::binary) << text;
  }
  static std::string Get(const std::string& name) {
    std::string text, error;
    EXPECT_TRUE(file_access::ReadWholeFile(name, text, error)) << name << ": " << error;
    return text;
  }

 private:
  std::filesystem::path saved_, dir_;
};
