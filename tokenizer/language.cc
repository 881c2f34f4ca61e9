// The run driver: InitLanguage, StartScan, ScanDone and RunLanguage.
#include "tokenizer/language.h"

#include <stdexcept>

#include "tokenizer/lexical.h"

constinit thread_local CompileScriptData* ActiveScan = nullptr;

void InitLanguage(ULSLanguage& Language, std::string_view Name, std::string_view Delimiters,
                  std::string_view Extension, std::int32_t UserData) {
  Language.Name = Name;
  Language.Delimiters = Delimiters;
  Language.UserData = UserData;
  Language.Extension = Extension;
  Language.UnicodeSpace = false;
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

void StartScan(const ULSLanguage& Language, std::string_view Text) {
  CompileScriptData* run = ActiveScan;
  if (run == nullptr) return;
  FindScriptCompile& cursor = run->Cursor;
  cursor.CarryAfterDelimiter = false;
  cursor.CarryLineStart = false;
  cursor.CarrySpaceBefore = false;
  cursor.Position = 0;
  run->LineEnds = 0;
  run->Message.clear();
  run->Flag = 0;
  run->Line = 1;
  cursor.Text = Text;
  cursor.TextLength = Text.size();
  run->Language = &Language;
  cursor.LookFrom = static_cast<std::size_t>(-1);
  // The classes that the language's choices of white space give, then its delimiters.
  run->ByteClass = kScannerClasses[Language.StrictSpace][Language.UnicodeSpace];
  for (unsigned char c : Language.Delimiters) run->ByteClass[c] |= kByteDelimiter;
}

bool ScanDone() {
  const CompileScriptData* run = ActiveScan;
  return run == nullptr || run->Cursor.Position > run->Cursor.TextLength;
}

std::string_view ScanText() { return ActiveScan ? ActiveScan->Cursor.Text : std::string_view(); }

namespace {

// Makes a run state the active one for its lifetime and puts the previous one
// back on the way out, also when a hook throws.
class ActiveRun {
 public:
  ActiveRun() : saved_(ActiveScan) { ActiveScan = &state_; }
  ~ActiveRun() { ActiveScan = saved_; }
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;
  CompileScriptData& state() { return state_; }

 private:
  CompileScriptData state_;
  CompileScriptData* saved_;
};

}  // namespace

void RunLanguage(const ULSLanguage& Language, std::string_view Text) {
  if (Language.NextWord == nullptr) throw std::runtime_error("Function NextWord it is NULL");
  ActiveRun run;
  CompileScriptData& state = run.state();
  StartScan(Language, Text);
  if (Language.OnBegin) Language.OnBegin(Language.UserData);
  // The hook's closer stays valid until the next step has used it (the hook
  // protocol), so the driver keeps a view of it instead of a copy per word.
  std::string_view closer;
  WordInfo info;
  while (!ScanDone()) {
    std::string_view word = ScanNextWord(Language, closer, info);
    closer = Language.NextWord(word, info, Language.UserData);
    if (state.Message.empty() && info.LineEnd) ++state.LineEnds;
  }
  if (Language.OnEnd) Language.OnEnd(Language.UserData);
}
