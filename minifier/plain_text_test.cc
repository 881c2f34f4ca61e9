#include "minifier/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Byte-by-byte readings, for the readers that go many bytes at a time.
const char* RegexEndByBytes(const char* q, const char* end) {
  bool inClass = false;
  for (const char* p = q + 1; p < end; ++p) {
    if (*p == '\\') {
      ++p;
    } else if (*p == '[') {
      inClass = true;
    } else if (*p == ']') {
      inClass = false;
    } else if (*p == '/' && !inClass) {
      return p + 1;
    }
  }
  return nullptr;
}

// A string's end: the first quote no backslash escapes, unless a line
// break that none escapes (CR LF escaped as one) comes first.
const char* StringEndByBytes(const char* q, const char* end) {
  for (const char* p = q + 1; p < end; ++p) {
    if (*p == '\\') {
      if (p + 2 < end && p[1] == '\r' && p[2] == '\n') ++p;
      ++p;
    } else if (*p == *q) {
      return p + 1;
    } else if (*p == '\n' || *p == '\r') {
      return nullptr;
    }
  }
  return nullptr;
}

std::size_t FirstLineBreakByBytes(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (LineBreakAt(text, i)) return i;
  return std::string_view::npos;
}

// Each body at every offset from the start, so that its escapes, classes
// and closers fall on both sides of each block's edge, with text after it.
TEST(PlainText, RegexEndAtEveryOffset) {
  const char* bodies[] = {
      "a/",       "\\/x/",     "\\\\/",     "\\\\\\/x/", "\\\\\\\\/", "[/]/",  "[\\]/]/", "[a]\\[/]/",
      "[[/]]/",   "]/",        "\\",        "[",         "[/",        "a\\",   "x\\[/",   "\\\\\\\\\\\\\\/a[/]/",
  };
  for (const char* body : bodies) {
    for (std::size_t k = 0; k < 70; ++k) {
      for (const char* after : {"", " + b; c = d / e;", "                                        "}) {
        const std::string text = "/" + std::string(k, 'a') + body + after;
        const char* q = text.data();
        const char* end = q + text.size();
        EXPECT_EQ(RegexEnd(q, end), RegexEndByBytes(q, end)) << "«" << text << "»";
      }
    }
  }
}

TEST(PlainText, StringEndAtEveryOffset) {
  const char* bodies[] = {
      "a\"",    "\\\"x\"", "\\\\\"",  "'\"",     "\\\n\"",  "\\\r\n\"", "\\\r\"", "\n\"",
      "\r\n\"", "\\",         "\\\\",    "x\\\r",  "\xE2\x80\xA8\"",
  };
  for (const char* body : bodies) {
    for (std::size_t k = 0; k < 40; ++k) {
      for (const char* after : {"", " + b; c = \"d\";", "                                        "}) {
        const std::string text = "\"" + std::string(k, 'a') + body + after;
        const char* q = text.data();
        const char* end = q + text.size();
        EXPECT_EQ(StringEnd(q, end), StringEndByBytes(q, end)) << "«" << text << "»";
      }
    }
  }
}

TEST(PlainText, FirstLineBreakAtEveryOffset) {
  for (const char* brk : {"\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xA7\n", "\xE2\x82\xAC", "\xE2", "\xE2\x80"}) {
    for (std::size_t k = 0; k < 40; ++k) {
      const std::string text = "// " + std::string(k, 'c') + brk + "x = 1;";
      EXPECT_EQ(FirstLineBreak(text, 2), FirstLineBreakByBytes(text, 2)) << "offset " << k;
    }
  }
}

}  // namespace
