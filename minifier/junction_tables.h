// The tables that the fast paths make from the junction at compile time —
// the windows' decisions and their bytes before a regular expression
// (gap_windows.cc), the plain runs' inert tails (word_rules.cc) — for the tests to walk at run time: a copy of each, how
// each is indexed, and a walk that compares a table with the junction's
// functions, called at run time, over every combination the table covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "minifier/junction.h"

// Where a walk found a table's entry that gives another answer than the
// junction: the entry's index, and the first combination of bytes, kind of
// token and line break that showed it.
struct TableDifference {
  bool found = false;
  std::size_t index = 0;
  std::string what;
};

// A gap's combination, as the reports name it: «tail ')' (CloseParen) head
// '/' 'x' (regex) line break: table ' ', junction none».
std::string DescribeGap(unsigned char tail, TokenKind last, const TokenHead& n, bool lineBreak);

// The windows' separator for each (tail class, head class, line break), 0xFF
// where the loop decides.
std::vector<std::uint8_t> WindowDecisionTable();
// The index of the gap between a token that ends in `tail` and one that
// starts with `c0` and `c1`, where no "/" divides on either side.
std::size_t WindowDecisionIndex(unsigned char tail, unsigned char c0, unsigned char c1, bool lineBreak);
// Walks every byte before a gap (and a division's "/"), every byte that
// starts the token after it (and a division's "/"), every byte after that,
// every kind of token the byte before may end, with and without a line
// break; compares each entry of `table` that answers (not 0xFF) with
// JunctionSeparator.
TableDifference FirstWindowDecisionDifference(std::span<const std::uint8_t> table);

// The windows' bytes after which a "/" opens a regular expression, one
// entry for each byte: 1 where it does, whatever token the byte ends.
std::vector<std::uint8_t> WindowRegexAfterTable();
// Walks every byte marked, and every kind of token that may end in it;
// RegexAfterKind must answer Yes for each.
TableDifference FirstRegexAfterDifference(std::span<const std::uint8_t> table);

// The plain runs' inert tails, one entry for each byte: 1 where no
// separator is due after it, unless a punctuator follows that it joins.
std::vector<std::uint8_t> PlainInertTails();
// Walks every byte marked inert, every kind of token that a delimiter word
// ends, every first and second byte of the token after it, as a number or
// not; TokensFuse must find no fusion there (the plain runs write no name's
// escape, so «}» and a word do not fuse either).
TableDifference FirstInertTailDifference(std::span<const std::uint8_t> inert);
