#include "app/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "app/exit_codes.h"
#include "minifier/file_access.h"
#include "minifier/large_buffer.h"
#include "trimwell/trimwell.h"

namespace {

namespace fs = std::filesystem;

const char kUsageLines[] =
    "usage: trimwell [OPTIONS] FILE...\n"
    "       trimwell [OPTIONS] -          (standard input to standard output)\n"
    "\n"
    "Minifies each JavaScript FILE into a file beside it, with \".min\" before the\n"
    "first dot of its name: app.js becomes app.min.js. Comments and needless white\n"
    "space go; string, template and regular-expression literals stay byte for byte.\n"
    "The directive `$_INCLUDE_FILE_$ name` is replaced by the minified name.js,\n"
    "looked for beside the file that holds the directive, then in the current\n"
    "folder (for standard input, in the current folder only). A FILE whose name\n"
    "ends in .mjs is read as a module; any other as a script, until an import or\n"
    "export declaration in it shows a module.\n"
    "\n"
    "Without arguments the window opens. After \"--\" every argument is a file.\n"
    "A value follows its option (-o FILE, --outfile FILE, --outfile=FILE) and is\n"
    "never empty nor another option (a file named -x is ./-x); an option given\n"
    "twice takes the same value both times.\n";

const char kFooter[] =
    "Example, in a build script:\n"
    "  trimwell --outdir dist src/*.js\n"
    "\n"
    "Exit status: 0 when every file was written, 1 when any failed, 2 when the\n"
    "command line was wrong (or the window cannot open), 217 when the run ended\n"
    "unexpectedly (memory exhausted, for instance).";

// What an option takes after its name.
enum class Takes {
  Nothing,         // --compact
  Value,           // --outdir DIR, --outdir=DIR; -o FILE, -oFILE
  NothingOrValue,  // --source-map alone, or --source-map=inline (a value only after "=")
};

enum class OptionId { Help, Version, Outfile, Outdir, Compact, Legal, SourceMap, NoSourcesContent, Verbose, MaxOutput };

// One option of the command line: the parser reads it, and the help shows it.
struct OptionSpec {
  OptionId id;
  const char* shortName;  // "" when it has none
  const char* longName;
  Takes takes;
  const char* valueText;  // in the help, right after the names
  const char* needs;      // completes `<names> ..., not "<value>"` for a wrong value
  const char* bare;       // the value that a NothingOrValue option stands for alone
  const char* help;
};

const OptionSpec kOptions[] = {
    {OptionId::Help, "-h", "--help", Takes::Nothing, "", "takes no value", "", "show this text and exit"},
    {OptionId::Version, "-V", "--version", Takes::Nothing, "", "takes no value", "", "show the version and exit"},
    {OptionId::Outfile, "-o", "--outfile", Takes::Value, " FILE", "needs a file name", "",
     "write the output of the one input (a file or -)\nto FILE"},
    {OptionId::Outdir, "", "--outdir", Takes::Value, " DIR", "needs a folder name", "",
     "write each output into DIR under its input's name,\n"
     "keeping the folders below the inputs' common folder:\n"
     "src/a/x.js src/b/y.js -> DIR/a/x.js DIR/b/y.js"},
    {OptionId::Compact, "", "--compact", Takes::Nothing, "", "takes no value", "",
     "the smaller output: no \";\" before \"}\" where it ends a\n"
     "statement, no space where a comment stood unless tokens\n"
     "need one (several times slower)"},
    {OptionId::Legal, "", "--legal-comments", Takes::Value, " MODE", "must be none, inline or eof", "",
     "none (the default): every comment goes; inline: each legal\n"
     "comment (/*! or //!, @license, @preserve) stays where it\n"
     "stands; eof: each goes once to the end of the output"},
    {OptionId::SourceMap, "", "--source-map", Takes::NothingOrValue, "[=inline]", "must be file or inline", "file",
     "write a source map beside each output (app.min.js.map), named\n"
     "at the output's end; --source-map=inline puts it there instead"},
    {OptionId::NoSourcesContent, "", "--no-sources-content", Takes::Nothing, "", "takes no value", "",
     "leave the sources out of the source maps"},
    {OptionId::Verbose, "", "--verbose", Takes::Nothing, "", "takes no value", "", "list every file that an include read"},
    {OptionId::MaxOutput, "", "--max-output", Takes::Value, " SIZE",
     "must be a size such as 65536, 64K, 10M or 1G", "",
     "the most output includes may make for one file: bytes,\n"
     "or K, M or G after the number (default 1G)"},
};

// The option's names as messages give them: "-o/--outfile".
std::string Names(const OptionSpec& spec) {
  return *spec.shortName ? std::string(spec.shortName) + "/" + spec.longName : std::string(spec.longName);
}

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// What a wrong value of the option is told.
std::string WrongValue(const OptionSpec& spec, const std::string& value) {
  return Names(spec) + " " + spec.needs + ", not " + Quoted(value);
}

// The help text: our usage lines and description, then the options, then the
// footer.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override { return kUsageLines; }
  std::string make_option_opts(const CLI::Option* opt) const override { return opt->get_option_text(); }
};

// The help's view of the options, which CLI11 lays out. The arguments are
// read by Scan and Read below from the same table: they say each problem in
// words of their own, and tell an empty value from a missing one.
void Configure(CLI::App& app) {
  auto formatter = std::make_shared<UsageFormatter>();
  formatter->column_width(22);
  app.formatter(formatter);
  app.set_help_flag();
  for (const OptionSpec& spec : kOptions) {
    const std::string names = *spec.shortName ? std::string(spec.shortName) + "," + spec.longName : spec.longName;
    app.add_flag(names, spec.help)->option_text(spec.valueText);
  }
  app.footer(kFooter);
}

// Diagnostics shown per file; the rest are counted.
constexpr std::size_t kShownDiagnostics = 20;

struct Options {
  std::vector<std::string> inputs;
  std::string outfile;
  std::string outdir;
  bool compact = false;
  bool verbose = false;
  std::size_t maxOutput = trimwell::Options{}.maxOutput;
  trimwell::LegalComments legal = trimwell::LegalComments::None;
  std::string sourceMap;  // "", "file" or "inline"
  bool noSourcesContent = false;
};

// A usage error: what was wrong, said once, and status 2.
int UsageError(std::ostream& err, const std::string& what) {
  err << "trimwell: error: " << what << " (see trimwell --help)\n";
  return kExitUsage;
}

// Writes text for --help or --version; standard output that cannot take it
// (a full disk) is a failure.
int Say(std::ostream& out, std::ostream& err, const std::string& text) {
  out << text;
  out.flush();
  if (!out) {
    err << "trimwell: error: cannot write standard output\n";
    return kExitFileFailed;
  }
  return kExitOk;
}

// The edits that turn `a` into `b`: insertions, deletions, substitutions and
// swaps of two neighbours, each one.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The option an unknown name most likely meant: the one nearest to it, when
// no other is as near and the edits are few for the name's length (a third
// of its letters at most, and two).
const OptionSpec* Nearest(std::string_view name) {
  const std::size_t letters = name.size() - std::min(name.find_first_not_of('-'), name.size());
  const std::size_t most = std::min<std::size_t>(2, letters / 3);
  const OptionSpec* best = nullptr;
  std::size_t bestDistance = most + 1;
  bool tie = false;
  for (const OptionSpec& spec : kOptions) {
    const std::size_t d = EditDistance(name, spec.longName);
    if (d < bestDistance) {
      best = &spec;
      bestDistance = d;
      tie = false;
    } else if (d == bestDistance) {
      tie = true;
    }
  }
  return tie ? nullptr : best;
}

std::string UnknownOption(const std::string& name) {
  std::string what = "unknown option " + Quoted(name);
  if (const OptionSpec* near = Nearest(name)) what += "; did you mean " + Quoted(near->longName) + "?";
  return what;
}

// One option as the command line gives it.
struct Given {
  const OptionSpec* spec;
  std::string written;               // as written, for messages: "-o out.js", "--source-map=inline"
  std::optional<std::string> value;  // none for a flag and a bare --source-map
};

// The arguments sorted into options and files, and the first thing wrong
// with them, if any.
struct Scanned {
  std::vector<Given> given;
  std::vector<std::string> inputs;
  std::string error;
};

// Options come before "--", anywhere among the files; "-" is a file (standard
// input). A value comes after "=" (--outfile=FILE), in the same argument
// after a short name (-oFILE), or as the next argument (-o FILE, --outfile
// FILE), whatever that argument is.
Scanned Scan(const std::vector<std::string>& args) {
  Scanned s;
  const auto fail = [&s](std::string what) {
    if (s.error.empty()) s.error = std::move(what);
  };
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options || arg.size() < 2 || arg[0] != '-') {
      s.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    const bool isLong = arg[1] == '-';
    const std::size_t equals = isLong ? arg.find('=') : std::string::npos;
    const std::string name = isLong ? arg.substr(0, equals) : arg.substr(0, 2);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& o : kOptions)
      if (name == (isLong ? o.longName : o.shortName)) spec = &o;
    if (spec == nullptr || (!isLong && arg.size() > 2 && spec->takes != Takes::Value)) {
      fail(UnknownOption(isLong ? name : arg));
      continue;
    }
    Given g{spec, arg, std::nullopt};
    if (equals != std::string::npos) {
      g.value = arg.substr(equals + 1);
    } else if (!isLong && arg.size() > 2) {
      // «-o=x.js» would name the file «=x.js»: a slip for «-o x.js».
      if (arg[2] == '=') {
        fail("write " + std::string(spec->shortName) + spec->valueText + " or " + spec->longName + "=" +
             (spec->valueText + 1) + ", not " + Quoted(arg));
        continue;
      }
      g.value = arg.substr(2);
    } else if (spec->takes == Takes::Value) {
      if (i + 1 == args.size()) {
        fail(Names(*spec) + " " + spec->needs + ", and nothing follows it");
        continue;
      }
      // An option where the value should be is a value left out («-o
      // --compact a.js», or «-o "$EMPTY"» before another option); a file of
      // that name is written «./--compact».
      const std::string& next = args[i + 1];
      if (next.size() > 1 && next[0] == '-' && !(next[1] >= '0' && next[1] <= '9')) {
        fail(Names(*spec) + " " + spec->needs + ", not the option " + Quoted(next));
        continue;
      }
      g.value = args[++i];
      g.written += " " + *g.value;
    }
    if (spec->takes == Takes::Nothing && g.value) {
      fail(WrongValue(*spec, *g.value));
      continue;
    }
    s.given.push_back(std::move(g));
  }
  return s;
}

// --max-output's value: digits, then K, M or G (either case) for 2^10, 2^20
// or 2^30 bytes each; no sign, nothing more than the size type holds, not 0.
std::optional<std::string> ReadSize(const OptionSpec& spec, const std::string& value, std::size_t& size) {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  std::size_t digits = 0;
  while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') ++digits;
  const std::string unit = value.substr(digits);
  const int shift = unit.empty()                   ? 0
                    : unit == "K" || unit == "k" ? 10
                    : unit == "M" || unit == "m" ? 20
                    : unit == "G" || unit == "g" ? 30
                                                 : -1;
  if (digits == 0 || shift < 0) return WrongValue(spec, value);
  std::size_t n = 0;
  bool over = false;
  for (std::size_t i = 0; i < digits && !over; ++i) {
    const std::size_t digit = static_cast<std::size_t>(value[i] - '0');
    over = n > (kMost - digit) / 10;
    n = n * 10 + digit;
  }
  over = over || n > (kMost >> shift);
  if (over) return Names(spec) + " must be at most " + std::to_string(kMost) + " bytes, not " + Quoted(value);
  if (n == 0) return Names(spec) + " must be more than 0";
  size = n << shift;
  return std::nullopt;
}

// Reads the options' values into `o`, in the order given; what is wrong, if
// anything. An option given again must take the same value.
std::optional<std::string> Read(const std::vector<Given>& given, Options& o) {
  std::vector<const Given*> first(std::size(kOptions), nullptr);
  for (const Given& g : given) {
    const OptionSpec& spec = *g.spec;
    const std::string value = g.value.value_or(spec.bare);
    if (spec.takes != Takes::Nothing) {
      if (value.empty()) return WrongValue(spec, value);
      const Given*& earlier = first[static_cast<std::size_t>(&spec - kOptions)];
      if (earlier != nullptr) {
        if (earlier->value.value_or(spec.bare) != value) return earlier->written + " and " + g.written + " cannot go together";
        continue;
      }
      earlier = &g;
    }
    using trimwell::LegalComments;
    switch (spec.id) {
      case OptionId::Help:
      case OptionId::Version:
        break;
      case OptionId::Outfile:
        o.outfile = value;
        break;
      case OptionId::Outdir:
        o.outdir = value;
        break;
      case OptionId::Compact:
        o.compact = true;
        break;
      case OptionId::Legal:
        if (value == "none") o.legal = LegalComments::None;
        else if (value == "inline") o.legal = LegalComments::Inline;
        else if (value == "eof") o.legal = LegalComments::Eof;
        else return WrongValue(spec, value);
        break;
      case OptionId::SourceMap:
        if (value != "file" && value != "inline") return WrongValue(spec, value);
        o.sourceMap = value;
        break;
      case OptionId::NoSourcesContent:
        o.noSourcesContent = true;
        break;
      case OptionId::Verbose:
        o.verbose = true;
        break;
      case OptionId::MaxOutput:
        if (auto wrong = ReadSize(spec, value, o.maxOutput)) return wrong;
        break;
    }
  }
  return std::nullopt;
}

// Parses the arguments into `o`; a status when the run ends here (help,
// version, a usage error). Help or version, the first given, comes before
// anything wrong.
std::optional<int> Parse(const std::vector<std::string>& args, Options& o, std::ostream& out, std::ostream& err) {
  const Scanned s = Scan(args);
  for (const Given& g : s.given) {
    if (g.spec->id == OptionId::Help) return Say(out, err, UsageText());
    if (g.spec->id == OptionId::Version) return Say(out, err, "trimwell " TRIMWELL_VERSION "\n");
  }
  if (!s.error.empty()) return UsageError(err, s.error);
  if (const std::optional<std::string> wrong = Read(s.given, o)) return UsageError(err, *wrong);
  o.inputs = s.inputs;
  if (o.inputs.empty()) return UsageError(err, "no files to minify");
  if (o.outfile == "-") return UsageError(err, "-o/--outfile needs a file name (without it \"-\" goes to standard output)");
  if (!o.outfile.empty() && !o.outdir.empty()) return UsageError(err, "-o/--outfile and --outdir cannot go together");
  if (!o.outfile.empty() && o.inputs.size() > 1)
    return UsageError(err, "-o/--outfile takes one input, not " + std::to_string(o.inputs.size()));
  if (!o.outdir.empty() && std::count(o.inputs.begin(), o.inputs.end(), "-") > 0)
    return UsageError(err, "standard input has no name to write under --outdir; use -o");
  if (o.sourceMap == "file" && o.outfile.empty() && std::count(o.inputs.begin(), o.inputs.end(), "-") > 0)
    return UsageError(err, "standard output takes an inline source map only (--source-map=inline)");
  return std::nullopt;
}

// The library's options for the command line's.
trimwell::Options LibraryOptions(const Options& o) {
  trimwell::Options l;
  l.compact = o.compact;
  l.maxOutput = o.maxOutput;
  l.legalComments = o.legal;
  l.sourceMap = o.sourceMap == "inline" ? trimwell::SourceMap::Inline
                : o.sourceMap == "file" ? trimwell::SourceMap::Separate
                                        : trimwell::SourceMap::None;
  l.sourcesContent = !o.noSourcesContent;
  l.includes = true;  // the command line reads includes; the library alone does not
  l.threads = trimwell::UsableCores();  // a large text takes every core; a batch sets 1
  return l;
}

// SIGINT, SIGTERM and SIGHUP during a batch: the writes in progress leave
// no temporary file behind (their targets are untouched until the rename),
// no new one starts, then the signal ends the program as it would have.
extern "C" void EndOnSignal(int sig) {
  trimwell::RemoveTemporaryFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void CatchEndingSignals() {
#ifdef SIGXFSZ
  // A file-size limit (ulimit -f) fails the write with EFBIG, which is
  // reported as a full disk is, rather than ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::signal(SIGINT, EndOnSignal);
  std::signal(SIGTERM, EndOnSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, EndOnSignal);
#endif
}

// The findings in the text, at most kShownDiagnostics of them, then the
// failures that concern the whole file (no position), each on its own line.
// True when any was an error.
bool PrintDiagnostics(const std::vector<trimwell::Diagnostic>& diagnostics, std::ostream& err) {
  std::size_t positioned = 0, shown = 0;
  bool failed = false;
  for (const trimwell::Diagnostic& d : diagnostics) {
    failed |= d.severity == trimwell::Diagnostic::Error;
    if (d.line == 0) continue;
    if (++positioned <= kShownDiagnostics) {
      err << d.Format() << '\n';
      ++shown;
    }
  }
  if (positioned > shown) err << "... and " << positioned - shown << " more\n";
  for (const trimwell::Diagnostic& d : diagnostics)
    if (d.line == 0) err << "trimwell: " << d.Format() << '\n';
  return failed;
}

// Whether a failure of the whole file was among the diagnostics.
bool FailureSaid(const std::vector<trimwell::Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const trimwell::Diagnostic& d) { return d.line == 0 && d.severity == trimwell::Diagnostic::Error; });
}

void PrintIncluded(const std::string& source, const std::vector<std::string>& included, std::ostream& err) {
  for (const std::string& file : included) err << "trimwell: " << source << " includes \"" << file << "\"\n";
}

// What an unexpected failure is called in its message.
std::string FailureText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
  return e.what();
}

// The whole of a stream, whole blocks at a time: a character iterator costs
// more than the minifying. When the input is a file its size is known, and
// the text is read into one buffer of that size; otherwise the buffer doubles
// as it fills. A stream that cannot be read (a folder, a closed descriptor, a
// failing device) throws std::ios_base::failure with the system's reason.
std::string ReadStream(std::streambuf& buf) {
  std::string text;
  // A byte is read before the size is trusted: a folder seeks to an end that
  // is no size of text, and its read fails first.
  if (buf.sgetc() == std::char_traits<char>::eof()) return text;
  std::size_t skew = 0;  // as for files, see file_access::ReadSkew
  const auto here = buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  if (here != std::streampos(-1)) {
    const auto last = buf.pubseekoff(0, std::ios_base::end, std::ios_base::in);
    buf.pubseekpos(here, std::ios_base::in);
    if (last > here) {
      ReserveLarge(text, static_cast<std::size_t>(last - here) + 1 + file_access::kMaxReadSkew);
      skew = file_access::ReadSkew(text.data());
    }
  }
  constexpr std::size_t kBlock = 1 << 20;
  std::size_t got = skew;
  for (;;) {
    if (got == text.capacity()) ReserveLarge(text, std::max(2 * got, kBlock));
    text.resize(text.capacity());
    const std::streamsize n = buf.sgetn(text.data() + got, static_cast<std::streamsize>(text.size() - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  text.erase(0, skew);
  return text;
}

// "-": standard input to standard output, or to `outfile`. Nothing is
// written on error.
int MinifyStream(std::istream& in, std::ostream& out, std::ostream& err, const Options& o) {
  std::string text;
  try {
    text = ReadStream(*in.rdbuf());
  } catch (const std::ios_base::failure& e) {
    err << "trimwell: error: cannot read standard input: " << e.code().message() << '\n';
    return kExitFileFailed;
  }
  trimwell::Options lo = LibraryOptions(o);
  lo.fileName = "<stdin>";
  if (!o.outfile.empty()) {
    lo.makeFolders = true;
    const trimwell::FileResult r = trimwell::MinifyToFile(text, o.outfile, lo);
    PrintDiagnostics(r.diagnostics, err);
    if (o.verbose) PrintIncluded("<stdin>", r.included, err);
    if (r.written) return kExitOk;
    if (!FailureSaid(r.diagnostics)) err << "trimwell: error: no output because of the errors above\n";
    return kExitFileFailed;
  }
  const trimwell::Result r = trimwell::Minify(text, lo);
  PrintDiagnostics(r.diagnostics, err);
  if (o.verbose) PrintIncluded("<stdin>", r.included, err);
  if (!r.ok) {
    if (!FailureSaid(r.diagnostics)) err << "trimwell: error: no output because of the errors above\n";
    return kExitFileFailed;
  }
  out.write(r.code.data(), static_cast<std::streamsize>(r.code.size()));
  out.flush();
  if (!out) {
    err << "trimwell: error: cannot write standard output\n";
    return kExitFileFailed;
  }
  return kExitOk;
}

// One input of the batch and where its output goes.
struct Job {
  std::string source;
  std::string target;
  std::string map;  // the target's source map, when it has one of its own
  // The identities of the files they name (see file_access::PathIdentity).
  std::string sourceKey, targetKey, mapKey;
  bool makeFolders = false;  // for -o and --outdir
  std::string refused;       // why it is not minified at all, when it is not
};

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}

// `path` made absolute, with "." and ".." taken as the system takes them: a
// ".." leaves the folder that the path before it names once its symbolic
// links are followed, so that "src/link/../a" is beside the link's target.
// Where that is the folder the spelling names anyway, the spelling stays.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(file_access::PathOf(path), ec);
  if (ec) absolute = file_access::PathOf(path);
  fs::path resolved;
  for (const fs::path& part : absolute) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      const fs::path spelled = resolved.parent_path();
      const fs::path real = fs::canonical(resolved, ec).parent_path();
      const bool same = ec || file_access::FileIdentity(Utf8(real)) == file_access::FileIdentity(Utf8(spelled));
      resolved = same ? spelled : real;
      continue;
    }
    resolved /= part;
  }
  return resolved;
}

// The folder that holds every input, as an absolute path.
fs::path CommonFolder(const std::vector<std::string>& inputs) {
  std::optional<fs::path> common;
  for (const std::string& input : inputs) {
    const fs::path folder = Resolved(input).parent_path();
    if (!common) {
      common = folder;
      continue;
    }
    fs::path shared;
    for (auto a = common->begin(), b = folder.begin(); a != common->end() && b != folder.end() && *a == *b; ++a, ++b)
      shared /= *a;
    common = shared;
  }
  return common.value_or(fs::path());
}

// The jobs of the inputs. Whether an output would replace a file goes by
// the files' identities, not by how their paths are spelled. The outputs
// that -o and --outdir name must not replace an input; no output may
// replace the source map of another.
std::vector<Job> Jobs(const Options& o) {
  std::vector<Job> jobs(o.inputs.size());
  std::unordered_set<std::string> sources, maps;
  for (std::size_t i = 0; i < o.inputs.size(); ++i) {
    jobs[i].source = o.inputs[i];
    if (o.inputs[i] == "-") continue;
    jobs[i].sourceKey = file_access::PathIdentity(o.inputs[i]);
    sources.insert(jobs[i].sourceKey);
  }
  const fs::path common = o.outdir.empty() ? fs::path() : CommonFolder(o.inputs);
  for (Job& job : jobs) {
    const std::string& input = job.source;
    if (input == "-") continue;
    if (!o.outfile.empty()) {
      job.target = o.outfile;
      job.makeFolders = true;
    } else if (!o.outdir.empty()) {
      job.target = Utf8(file_access::PathOf(o.outdir) / Resolved(input).lexically_relative(common));
      job.makeFolders = true;
    } else {
      job.target = trimwell::OutputPathFor(input);
    }
    job.targetKey = file_access::PathIdentity(job.target);
    if (o.sourceMap == "file") {
      job.map = job.target + ".map";
      job.mapKey = file_access::PathIdentity(job.map);
      maps.insert(job.mapKey);
    }
  }
  for (Job& job : jobs) {
    if (job.source == "-") continue;
    const bool named = !o.outfile.empty() || !o.outdir.empty();
    if (named && sources.count(job.targetKey))
      job.refused = "output \"" + job.target + "\" would replace an input";
    else if (named && !job.map.empty() && sources.count(job.mapKey))
      job.refused = "output \"" + job.map + "\" would replace an input";
    else if (maps.count(job.targetKey)) {
      const auto owner = std::find_if(jobs.begin(), jobs.end(),
                                      [&](const Job& j) { return !j.map.empty() && j.mapKey == job.targetKey; });
      job.refused = "output \"" + job.target + "\" would replace the source map of \"" + owner->source + "\"";
    }
  }
  return jobs;
}

// What became of one job in a batch: its report, or the unexpected failure
// that ended it.
struct Outcome {
  trimwell::FileResult report;
  std::string crash;  // set when an unexpected exception escaped
};

Outcome Minify(const Job& job, trimwell::Options options) {
  Outcome o;
  if (!job.refused.empty()) {
    o.report.source = job.source;
    o.report.target = job.target;
    o.report.diagnostics.push_back(trimwell::Diagnostic{trimwell::Diagnostic::Error, {}, 0, 0, job.refused});
    return o;
  }
  try {
    options.makeFolders = job.makeFolders;
    o.report = trimwell::MinifyFile(job.source, job.target, options);
  } catch (const std::exception& e) {
    o.crash = job.source + ": " + FailureText(e);
  } catch (...) {
    o.crash = job.source + ": unexpected failure";
  }
  o.report.source = job.source;
  o.report.target = job.target;
  return o;
}

// Says what became of one file; false when it failed.
bool Report(const Outcome& o, bool verbose, std::ostream& err) {
  PrintDiagnostics(o.report.diagnostics, err);
  if (verbose) PrintIncluded(o.report.source, o.report.included, err);
  if (o.report.written) return true;
  if (!FailureSaid(o.report.diagnostics))
    err << "trimwell: error: \"" << o.report.target << "\" not written because of the errors above\n";
  return false;
}

// After an unexpected failure: which targets were written and which not.
void ReportEnd(const std::vector<Job>& jobs, const std::vector<bool>& written, std::ostream& err) {
  std::string done, missing;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].source == "-") continue;
    std::string& list = written[i] ? done : missing;
    list += (list.empty() ? "" : ", ") + jobs[i].target;
  }
  if (!done.empty()) err << "trimwell: written: " << done << '\n';
  if (!missing.empty()) err << "trimwell: not written: " << missing << '\n';
}

// Files may be minified at the same time when no two write the same file
// (output or source map) and none writes another job's source; standard
// input stays in order. Refused jobs write nothing.
bool Independent(const std::vector<Job>& jobs) {
  std::unordered_set<std::string> sources, written;
  for (const Job& j : jobs) {
    if (j.source == "-") return false;
    sources.insert(j.sourceKey);
  }
  const auto clashes = [&](const std::string& key) { return !written.insert(key).second || sources.count(key) > 0; };
  for (const Job& j : jobs) {
    if (j.refused.empty() && (clashes(j.targetKey) || (!j.map.empty() && clashes(j.mapKey)))) return false;
  }
  return true;
}

// Minifies the files on a pool of threads; each target is written as soon
// as its file is done. Messages come out in argument order, and an
// unexpected failure ends the batch as it would in order: its message is the
// last but the list of what was written, later files are not reported, and
// no new file starts.
int RunInParallel(const std::vector<Job>& jobs, const Options& options, unsigned threads, std::ostream& err) {
  std::vector<Outcome> outcomes(jobs.size());
  std::vector<bool> done(jobs.size(), false);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      trimwell::Options lo = LibraryOptions(options);
      lo.threads = 1;  // the cores are taken by the files already
      for (;;) {
        const std::size_t i = next++;
        if (i >= jobs.size() || stop) return;
        Outcome o = Minify(jobs[i], lo);
        if (!o.crash.empty()) stop = true;
        std::lock_guard<std::mutex> lock(mutex);
        outcomes[i] = std::move(o);
        done[i] = true;
        finished.notify_all();
      }
    });
  }
  int status = kExitOk;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return done[i] || (stop && i >= next); });
    if (!done[i]) break;  // never started: an earlier file ended the batch
    const Outcome& o = outcomes[i];
    lock.unlock();
    if (!o.crash.empty()) {
      err << "trimwell: error: " << o.crash << '\n';
      status = kExitCrashed;
      break;
    }
    if (!Report(o, options.verbose, err)) status = kExitFileFailed;
  }
  stop = true;
  for (std::thread& t : pool) t.join();
  if (status == kExitCrashed) {
    std::vector<bool> written(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) written[i] = done[i] && outcomes[i].report.written;
    ReportEnd(jobs, written, err);
  }
  return status;
}

int RunJobs(const std::vector<Job>& jobs, const Options& options, std::istream& in, std::ostream& out,
            std::ostream& err) {
  const unsigned cores = BatchThreads ? BatchThreads : trimwell::UsableCores();
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(cores, jobs.size()));
  if (threads > 1 && Independent(jobs)) return RunInParallel(jobs, options, threads, err);

  int status = kExitOk;
  std::vector<bool> written(jobs.size(), false);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].source == "-") {
      try {
        if (MinifyStream(in, out, err, options) != kExitOk) status = kExitFileFailed;
      } catch (const std::exception& e) {
        err << "trimwell: error: <stdin>: " << FailureText(e) << '\n';
        ReportEnd(jobs, written, err);
        return kExitCrashed;
      }
      continue;
    }
    const Outcome o = Minify(jobs[i], LibraryOptions(options));
    if (!o.crash.empty()) {
      err << "trimwell: error: " << o.crash << '\n';
      ReportEnd(jobs, written, err);
      return kExitCrashed;
    }
    written[i] = o.report.written;
    if (!Report(o, options.verbose, err)) status = kExitFileFailed;
  }
  return status;
}

}  // namespace

unsigned BatchThreads = 0;

std::string UsageText() {
  CLI::App app{"", "trimwell"};
  Configure(app);
  return app.help();
}

int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  Options options;
  if (const std::optional<int> status = Parse(args, options, out, err)) return *status;
  CatchEndingSignals();
  const std::vector<Job> jobs = Jobs(options);
  return RunJobs(jobs, options, in, out, err);
}
