#include "minifier/literals.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using Reader = const char* (*)(const char*, const char*);

// A reader, the text it reads (from the opener of a string or a regular
// expression, from the first byte of a comment's or a template's text), and
// where it stops as an offset into that text, -1 for null.
struct LiteralRow {
  const char* reader;
  Reader read;
  std::string_view text;
  int stop;
};

const LiteralRow kLiteralRows[] = {
    {"string", StringEnd, "\"a\\\"b\" + c", 6},
    {"string", StringEnd, "\"a\nb\"", -1},  // a line break leaves it open
    {"string", StringEnd, "\"a\\\r\nb\"", 7},
    {"quoted", QuotedEnd, "\"a\nb\" + c", 5},  // as the word rules take it: on over the line break
    {"quoted", QuotedEnd, "'a\\\\'b", 5},
    {"quoted", QuotedEnd, "'a\\'", -1},
    {"quoted", QuotedEnd, "'a\\", -1},
    {"regex", RegexEnd, "/[/]/g", 5},
    {"regex", RegexEnd, "/a\\/b/", 6},
    {"regex", RegexEnd, "/a[\\]/]", -1},
    {"block comment", BlockCommentEnd, "a*/b", 1},
    {"block comment", BlockCommentEnd, "*/", 0},
    {"block comment", BlockCommentEnd, "**/", 1},
    {"block comment", BlockCommentEnd, "a* /", -1},
    {"line comment", LineCommentEnd, "a\nb", 1},
    {"line comment", LineCommentEnd, "a\r\nb", 1},
    {"line comment", LineCommentEnd, "a\xE2\x80\xA8" "b", 1},
    {"line comment", LineCommentEnd, "a\xE2\x80\xA7", 4},  // no line break: the end
    {"template", TemplateTextEnd, "a${b}`", 1},
    {"template", TemplateTextEnd, "a\\`b`", 4},
    {"template", TemplateTextEnd, "a$b`", 3},
    {"template", TemplateTextEnd, "a\\${b}`", 6},
    {"template", TemplateTextEnd, "a$", -1},
    {"template", TemplateTextEnd, "a\\", -1},
};

TEST(Literals, EachReaderStopsWhereItsLiteralEnds) {
  for (const LiteralRow& row : kLiteralRows) {
    const char* const begin = row.text.data();
    const char* const stop = row.read(begin, begin + row.text.size());
    EXPECT_EQ(stop == nullptr ? -1 : static_cast<int>(stop - begin), row.stop) << row.reader << " «" << row.text << "»";
  }
}

// A number as the context reads it (where ReadNumber stops, before the
// name bytes that may follow), and whether the plain runs and the windows
// take it as a plain integer.
struct NumberRow {
  std::string_view text;
  int end;  // -1: the exponent's sign ends the text
  bool plainInteger;
};

const NumberRow kNumberRows[] = {
    {"10)", 2, true},
    {"0;", 1, true},
    {"7", 1, true},
    {"1_000.5e-3;", 9, false},  // the exponent's digits are name bytes, the caller's
    {"07.x", 2, false},  // a legacy octal integer takes no decimal point
    {"08.5", 4, false},
    {"5.", 2, false},
    {".5e+", -1, false},
    {"2e+/re/", 2, false},  // the sign is no exponent's before "/"
    {"1e- x", 3, false},
    {"0x1F", 2, false},
    {"10n", 2, false},
};

TEST(Literals, NumbersEndWhereTheirDigitsPointAndExponentEnd) {
  for (const NumberRow& row : kNumberRows) {
    const char* const begin = row.text.data();
    const char* const end = begin + row.text.size();
    const NumberRead number = ReadNumber(begin, end);
    EXPECT_EQ(number.signAtEnd ? -1 : static_cast<int>(number.end - begin), row.end) << "«" << row.text << "»";
    EXPECT_EQ(PlainIntegerAt(begin, end), row.plainInteger) << "«" << row.text << "»";
  }
}

}  // namespace
