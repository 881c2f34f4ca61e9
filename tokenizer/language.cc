// The run driver: InitLanguage, StartScan, ScanDone and RunLanguage.
#include "tokenizer/language.h"

#include <stdexcept>

#include "tokenizer/unicode_space.h"

void InitLanguage(ULSLanguage& Language, std::string_view Delimiters) {
  Language.Delimiters = Delimiters;
  Language.UnicodeSpace = false;
  Language.StrictSpace = false;
  Language.OnBegin = nullptr;
  Language.OnEnd = nullptr;
  Language.NextWord = nullptr;
}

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
  auto& cls = run->ByteClass;
  cls.fill(0);
  for (int c = 0; c <= 32; ++c) cls[c] = kByteSpace;
  if (Language.StrictSpace)
    for (int c = 0; c < 32; ++c)
      if (c < '\t' || c > '\r') cls[c] = kByteDelimiter;
  cls['\r'] |= kByteBreak;
  cls['\n'] |= kByteBreak;
  for (unsigned char c : std::string_view("+-.0123456789Ee")) cls[c] |= kByteNumber;
  for (unsigned char c : Language.Delimiters) cls[c] |= kByteDelimiter;
  if (Language.UnicodeSpace)
    for (int c = 128; c < 256; ++c)
      if (IsUnicodeSpaceLead(static_cast<unsigned char>(c))) cls[c] |= kByteUnicode;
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
