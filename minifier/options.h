// The options of a minification, in one value: the Minifier is made from
// them, and every run it makes reads them.
#pragma once

#include <cstddef>
#include <cstdint>

// What becomes of legal comments: those that start with «/*!» or «//!», or
// hold «@license» or «@preserve».
enum class LegalComments : std::uint8_t {
  None,    // they go, as every comment does
  Inline,  // each stays where it stands, byte for byte
  Eof,     // each goes, once, to the end of the output
};

// Source maps: none, a file beside each target («app.min.js.map», named by
// a comment at the output's end), or a data URL in that comment.
enum class SourceMaps : std::uint8_t { None, File, Inline };

// The most output a run may make through its includes, unless set: includes
// that fan out grow it exponentially with their depth.
inline constexpr std::size_t kDefaultOutputLimit = std::size_t{1} << 30;

struct MinifyOptions {
  // Whether the word rules take runs of plain code in one loop (the default)
  // or every word from the engine; tests compare the two.
  bool plainRuns = true;
  // Whether the plain-run loop takes code 64 bytes at a time where the
  // processor can (the default), or token by token; tests compare the two.
  bool gapWindows = true;
  // Whether a «)» or a string before a "/" is settled by a look back over
  // the output (the default), or always by reading the output back as
  // tokens; tests compare the two.
  bool lookBack = true;
  // The smaller output: a «;» right before «}» goes where it ends a
  // statement, a line break after the «}» of a block or a declaration goes
  // before what begins no statement of its own, and no space is left where a
  // comment stood but to keep tokens apart. The plain runs and the windows
  // stop where these rules decide, and the context reads all the output to
  // answer them.
  bool compact = false;
  // Whether the texts are modules (else each is read as a script until an
  // import or export declaration in it says otherwise): `await` is a keyword
  // at the top, and «<!--» begins no comment.
  bool module = false;
  LegalComments legal = LegalComments::None;
  SourceMaps maps = SourceMaps::None;
  bool sourcesContent = true;  // a map holds the texts of its sources
  std::size_t outputLimit = kDefaultOutputLimit;
  // How many threads may minify one large text in pieces (0: one per core,
  // 1: none), and the least size of a piece; tests make pieces small.
  unsigned pieceThreads = 0;
  std::size_t pieceBytes = std::size_t{1} << 20;
  // Whether writing a result makes the folders that its target lacks, once
  // it has something to write.
  bool makeFolders = false;
};
