// The run driver: InitLanguage, StartScan, ScanDone and RunLanguage.
#include "tokenizer/language.h"

#include <stdexcept>

#include "tokenizer/lexical.h"

void InitLanguage(ULSLanguage& Language, std::string_view Delimiters) {
  Language.Delimiters = Delimiters;
  Language.UnicodeSpace = false;
  Language.StrictSpace = false;
  Language.OnBegin = nullptr;
  Language.OnEnd = nullptr;
  Language.NextWord = nullptr;
}

namespace {

// The scanner's classes of every byte but the language's delimiters, for
// each choice of StrictSpace and UnicodeSpace.
constexpr std::array<std::uint8_t, 256> MakeScannerClasses(bool strictSpace, bool unicodeSpace) {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(i);
    if (strictSpace && IsControlByte(c)) t[i] = kByteDelimiter;
    else if (IsWhiteByte(c)) t[i] = kByteSpace;
    if (IsLineBreakByte(c)) t[i] |= kByteBreak;
    if (IsNumberByte(c)) t[i] |= kByteNumber;
    if (unicodeSpace && IsUnicodeSpaceLead(c)) t[i] |= kByteUnicode;
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kScannerClasses[2][2] = {
    {MakeScannerClasses(false, false), MakeScannerClasses(false, true)},
    {MakeScannerClasses(true, false), MakeScannerClasses(true, true)},
};

}  // namespace

void StartScan(CompileScriptData& Run, const ULSLanguage& Language, std::string_view Text) {
  CompileScriptData* run = &Run;
  FindScriptCompile& cursor = run->Cursor;
  cursor.CarryAfterDelimiter = false;
  cursor.CarryLineStart = false;
  cursor.CarrySpaceBefore = false;
  cursor.Position = 0;
  run->LineEnds = 0;
  cursor.Text = Text;
  cursor.TextLength = Text.size();
  run->Language = &Language;
  cursor.LookFrom = static_cast<std::size_t>(-1);
  // The classes that the language's choices of white space give, then its delimiters.
  run->ByteClass = kScannerClasses[Language.StrictSpace][Language.UnicodeSpace];
  for (unsigned char c : Language.Delimiters) run->ByteClass[c] |= kByteDelimiter;
}

bool ScanDone(const CompileScriptData& Run) { return Run.Cursor.Position > Run.Cursor.TextLength; }

std::string_view ScanText(const CompileScriptData& Run) { return Run.Cursor.Text; }

void RunLanguage(const ULSLanguage& Language, std::string_view Text, void* Context) {
  if (Language.NextWord == nullptr) throw std::runtime_error("Function NextWord it is NULL");
  CompileScriptData state;
  state.Context = Context;
  StartScan(state, Language, Text);
  if (Language.OnBegin) Language.OnBegin(&state);
  // The hook's closer stays valid until the next step has used it (the hook
  // protocol), so the driver keeps a view of it instead of a copy per word.
  std::string_view closer;
  WordInfo info;
  while (!ScanDone(state)) {
    std::string_view word = ScanNextWord(state, closer, info);
    closer = Language.NextWord(word, info, &state);
    if (info.LineEnd) ++state.LineEnds;
  }
  if (Language.OnEnd) Language.OnEnd(&state);
}
