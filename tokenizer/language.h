// The tokenizer engine: a language descriptor, the state of one run, and the
// run driver. A run cuts a byte string into words and hands each one, with
// its layout flags, to the descriptor's NextWord hook.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Layout facts about one word, as the scanner saw them.
struct WordInfo {
  bool LineStart = false;       // first word of the run, or the last normal-mode word had LineEnd
  bool LineEnd = false;         // white space after the word holds a line break or reaches the end
  bool SpaceBefore = false;     // white space before the word (or carried from the last word)
  bool IsNumber = false;        // a digit was taken while the word was a number candidate
  bool IsDelimiter = false;     // the word is a single delimiter byte
  bool AfterDelimiter = false;  // the last normal-mode word was a delimiter word
  bool BreakBefore = false;     // the white space skipped right before this word holds CR or LF
  std::uint16_t Indent = 0;     // white-space bytes before the word since the last line break
};

struct CompileScriptData;

// The hooks are given the run they are called from: its scan state, and
// the context pointer that RunLanguage was given.
using LanguageHook = void (*)(CompileScriptData* Run);
// Returns the closer for the next scan step: empty for a normal step, or the
// text up to which the next word is taken whole. The view must stay valid
// until the next word has been scanned, that is, until the hook is called again.
using NextWordHook = std::string_view (*)(std::string_view Word, WordInfo Info, CompileScriptData* Run);

struct ULSLanguage {
  std::string Delimiters;
  // Whether the UTF-8 white space and line terminators of unicode_space.h
  // separate words as the bytes 0..32 do.
  bool UnicodeSpace = false;
  // Whether only tab, line feed, vertical tab, form feed, carriage return
  // and space among the bytes 0..32 separate words; the other control bytes
  // then come as delimiter words of their own (JavaScript has no use for
  // them outside literals and comments).
  bool StrictSpace = false;
  LanguageHook OnBegin = nullptr;
  LanguageHook OnEnd = nullptr;
  NextWordHook NextWord = nullptr;
};

// The scan cursor of one run.
struct FindScriptCompile {
  std::string_view Text;
  // 0 before the first word; then the 1-based position of the next byte to
  // scan; TextLength + 1 once the text is consumed.
  std::size_t Position = 0;
  std::size_t TextLength = 0;
  bool CarryAfterDelimiter = false;
  bool CarryLineStart = false;
  bool CarrySpaceBefore = false;
  // What the look-ahead after the last normal-mode word found, kept so that
  // the next normal-mode step need not walk the same white space again:
  // the white space text[LookFrom, LookTo) (0-based), whether it held a line
  // break, and the indent after its last line break.
  std::size_t LookFrom = static_cast<std::size_t>(-1);
  std::size_t LookTo = 0;
  bool LookBreak = false;
  std::uint16_t LookIndent = 0;
};

// Classes of a byte for the scanner, as bits of CompileScriptData::ByteClass.
enum : std::uint8_t {
  kByteSpace = 1,      // 0..32
  kByteBreak = 2,      // CR, LF
  kByteDelimiter = 4,  // in the language's Delimiters
  kByteNumber = 8,     // "+", "-", ".", digits, "E", "e"
  kByteUnicode = 16,   // may start a Unicode white space (see ULSLanguage::UnicodeSpace)
};

// The state of one run; RunLanguage owns it for the length of the call.
struct CompileScriptData {
  std::int32_t LineEnds = 0;  // words handed over with LineEnd
  const ULSLanguage* Language = nullptr;
  void* Context = nullptr;    // what RunLanguage was given for the hooks
  FindScriptCompile Cursor;
  // The class bits of every byte value, delimiters of Language included,
  // built by StartScan so that the scanner asks one load per byte instead of
  // searching the delimiter string.
  std::array<std::uint8_t, 256> ByteClass{};
};

// Gives Language the delimiters and no hooks, the default spaces.
void InitLanguage(ULSLanguage& Language, std::string_view Delimiters);

// Runs Language over Text, handing `Context` to its hooks in the run's
// state. Throws std::runtime_error("Function NextWord it is NULL") when the
// descriptor has no NextWord; exceptions from hooks pass through.
void RunLanguage(const ULSLanguage& Language, std::string_view Text, void* Context = nullptr);

// Makes Run ready to scan Text with Language, from its first byte.
void StartScan(CompileScriptData& Run, const ULSLanguage& Language, std::string_view Text);
bool ScanDone(const CompileScriptData& Run);
std::string_view ScanNextWord(CompileScriptData& Run, std::string_view Closer, WordInfo& Info);

// For a hook that has taken the words after the current one straight from
// the text, because its rules do the same for all of them: moves the cursor
// to End (0-based), where the last of those words ends, as if each had been
// scanned and handed over. LastIsDelimiter says whether the last normal-mode
// word among them was a delimiter word; LineEnds is how many of them had
// LineEnd, for the run's count. The words must lie as the scanner would cut
// them, each in the mode the hook's closers would have asked for.
void ScanSkipTo(CompileScriptData& Run, std::size_t End, bool LastIsDelimiter, std::int32_t LineEnds);

// The text of the run. Words handed to hooks are views into it, so a hook
// can tell where a word stands.
std::string_view ScanText(const CompileScriptData& Run);
