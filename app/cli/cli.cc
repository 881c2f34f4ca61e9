#include "app/cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
#include "app/cli/inputs.h"
#include "app/cli/lines.h"
#include "minifier/file_access.h"
#include "minifier/large_buffer.h"
#include "trimwell/trimwell.h"

#ifdef _WIN32
#include <io.h>
#define TRIMWELL_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define TRIMWELL_ISATTY(fd) isatty(fd)
#endif

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}

const char kUsageLines[] =
    "Usage: trimwell [OPTIONS] FILE...\n"
    "   or: trimwell [OPTIONS] -          (standard input to standard output)\n"
    "   or: trimwell [OPTIONS] -o - FILE  (FILE to standard output)\n"
    "\n"
    "Minifies each JavaScript FILE into a file beside it, with \".min\" before the\n"
    "first dot of its name: app.js becomes app.min.js. Comments and needless white\n"
    "space go; string, template and regular-expression literals stay byte for byte.\n"
    "Nothing is parsed beyond what these rules need, so a syntax error outside the\n"
    "literals is not reported: the output is as wrong as the input.\n"
    "\n"

    "The directive `$_INCLUDE_FILE_$ name` is replaced by the minified name.js,\n"
    "looked for beside the file that holds the directive, then in the current\n"
    "folder (for standard input, in the current folder only). A FILE whose name\n"
    "ends in .mjs is read as a module; any other as a script, until an import or\n"
    "export declaration in it shows a module.\n"
    "\n"
    "A FILE that is a folder stands for every .js, .mjs and .cjs file below it. A\n"
    "FILE with * or ? that names no file is a pattern, expanded here in sorted\n"
    "order (quote it; the shell need not): * and ? match within a name, ** any\n"
    "folders below. Expanding passes over hidden names and names that hold\n"
    "\".min.\", the outputs of earlier runs; a file named by itself is taken.\n"
    "\n"
    "Without arguments the window opens. After \"--\" every argument is a file.\n"
    "A value follows its option (-o FILE, --outfile FILE, --outfile=FILE) and is\n"
    "never empty nor another option (a file named -x is ./-x); an option given\n"
    "twice takes the same value both times.\n";

const char kFooter[] =
    "Exit status: 0 when every file was written, 1 when any failed, 2 when the\n"
    "command line was wrong (or the window cannot open), 217 when the run ended\n"
    "unexpectedly (memory exhausted, for instance).\n"
    "\n"
    "Examples:\n"
    "  trimwell --outdir dist src             every script below src, into dist\n"
    "  trimwell --outdir dist 'src/**/*.js'   the same, as a pattern\n"
    "  trimwell -o - app.js | gzip > app.gz   app.js to standard output";

// What an option takes after its name.
enum class Takes {
  Nothing,         // --compact
  Value,           // --outdir DIR, --outdir=DIR; -o FILE, -oFILE
  NothingOrValue,  // --source-map alone, or --source-map=inline (a value only after "=")
};

enum class OptionId {
  Help,
  Version,
  Outfile,
  Outdir,
  Outbase,
  Compact,
  Legal,
  SourceMap,
  InputSourceMap,
  NoSourcesContent,
  Verbose,
  Summary,
  Color,
  MaxOutput
};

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
     "write the output of the one input (a file or -)\nto FILE; - is standard output"},
    {OptionId::Outdir, "", "--outdir", Takes::Value, " DIR", "needs a folder name", "",
     "write each output into DIR under its input's name,\n"
     "keeping the folders below the inputs' common folder:\n"
     "src/a/x.js src/b/y.js -> DIR/a/x.js DIR/b/y.js"},
    {OptionId::Outbase, "", "--outbase", Takes::Value, " DIR", "needs a folder name", "",
     "with --outdir: keep the folders below DIR instead, so\n"
     "that several runs (xargs) make one tree"},
    {OptionId::Compact, "", "--compact", Takes::Nothing, "", "takes no value", "",
     "the smaller output: no \";\" before \"}\" where it ends a\n"
     "statement, no space where a comment stood unless tokens\n"
     "need one (several times slower)"},
    {OptionId::Legal, "", "--legal-comments", Takes::Value, " MODE", "must be none, inline or eof", "",
     "none (the default): every comment goes; inline: each legal\n"
     "comment (/*! or //!, @license, @preserve) stays where it\n"
     "stands; eof: each goes once to the end of the output"},
    {OptionId::SourceMap, "", "--source-map", Takes::NothingOrValue, "[=inline]", "must be file or inline", "file",
     "write a source map beside each output (app.min.js.map),\n"
     "named at the output's end; --source-map=inline puts it\n"
     "there instead"},
    {OptionId::InputSourceMap, "", "--input-source-map", Takes::NothingOrValue, "[=FILE]", "needs a file name", "",
     "with --source-map: compose each output's map with its\n"
     "input's, the one its last //# sourceMappingURL= line\n"
     "names (a file beside it or a data URL), or FILE, so\n"
     "that the map leads back to the sources before it"},
    {OptionId::NoSourcesContent, "", "--no-sources-content", Takes::Nothing, "", "takes no value", "",
     "leave the sources out of the source maps"},
    {OptionId::Verbose, "", "--verbose", Takes::Nothing, "", "takes no value", "", "list every file that an include read"},
    {OptionId::Summary, "", "--summary", Takes::Nothing, "", "takes no value", "",
     "at the end, a table of each output's size and its\n"
     "input's, the total and the time, on standard error"},
    {OptionId::Color, "", "--color", Takes::Value, "=WHEN", "must be auto, always or never", "",
     "colour diagnostics and show each one's source line\n"
     "with a caret: always, never or auto (the default: when\n"
     "standard error is a terminal and NO_COLOR is unset)"},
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

enum class Color { Auto, Always, Never };

struct Options {
  std::vector<Input> inputs;
  std::vector<std::string> roots;  // the folders that expanding started from (see ExpandInputs)
  std::string outfile;             // "-": standard output
  std::string outdir;
  std::string outbase;
  bool compact = false;
  bool verbose = false;
  bool summary = false;
  Color colorWhen = Color::Auto;
  bool color = false;  // what colorWhen comes to here
  std::size_t maxOutput = trimwell::Options{}.maxOutput;
  trimwell::LegalComments legal = trimwell::LegalComments::None;
  std::string sourceMap;  // "", "file" or "inline"
  // --input-source-map: none; "" for the map that each input's comment
  // names; a map file.
  std::optional<std::string> inputSourceMap;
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
      if (g.value && g.value->empty()) return WrongValue(spec, value);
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
      case OptionId::Outbase:
        o.outbase = value;
        break;
      case OptionId::Summary:
        o.summary = true;
        break;
      case OptionId::Color:
        if (value == "auto") o.colorWhen = Color::Auto;
        else if (value == "always") o.colorWhen = Color::Always;
        else if (value == "never") o.colorWhen = Color::Never;
        else return WrongValue(spec, value);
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
      case OptionId::InputSourceMap:
        o.inputSourceMap = value;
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
  if (s.inputs.empty()) return UsageError(err, "no files to minify");
  if (!o.outfile.empty() && !o.outdir.empty()) return UsageError(err, "-o/--outfile and --outdir cannot go together");
  if (!o.outbase.empty() && o.outdir.empty()) return UsageError(err, "--outbase goes with --outdir");
  o.inputs = ExpandInputs(s.inputs, o.roots);
  if (!o.outfile.empty() && o.inputs.size() > 1)
    return UsageError(err, "-o/--outfile takes one input, not " + std::to_string(o.inputs.size()));
  const bool fromStdin = std::any_of(o.inputs.begin(), o.inputs.end(), [](const Input& i) { return i.path == "-"; });
  if (!o.outdir.empty() && fromStdin)
    return UsageError(err, "standard input has no name to write under --outdir; use -o");
  if (o.inputSourceMap && o.sourceMap.empty()) return UsageError(err, "--input-source-map goes with --source-map");
  if (o.inputSourceMap && !o.inputSourceMap->empty() && o.inputs.size() > 1)
    return UsageError(err, "--input-source-map=FILE takes one input, not " + std::to_string(o.inputs.size()));
  if (o.sourceMap == "file" && (o.outfile == "-" || (o.outfile.empty() && fromStdin)))
    return UsageError(err, "standard output takes an inline source map only (--source-map=inline)");
  const char* noColor = std::getenv("NO_COLOR");
  o.color = o.colorWhen == Color::Always ||
            (o.colorWhen == Color::Auto && &err == &std::cerr && TRIMWELL_ISATTY(2) && (noColor == nullptr || !*noColor));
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
  // The library reads a value that starts with "{" as the map's JSON.
  if (o.inputSourceMap) l.inputSourceMap = o.inputSourceMap->starts_with('{') ? "./" + *o.inputSourceMap : *o.inputSourceMap;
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

// How diagnostics are shown: plain lines, or in colour with each one's
// source line and a caret under its place.
struct Style {
  bool color = false;
  std::string_view stdinText;  // the text that "<stdin>" names
};

constexpr const char* kBold = "\033[1m";
constexpr const char* kRed = "\033[1;31m";
constexpr const char* kMagenta = "\033[1;35m";
constexpr const char* kGreen = "\033[1;32m";
constexpr const char* kReset = "\033[0m";

// One diagnostic with a position, in colour, its source line below it.
// `texts` keeps the files read for their lines, each read once.
void PrintInColor(const trimwell::Diagnostic& d, const Style& style,
                  std::vector<std::pair<std::string, std::optional<std::string>>>& texts, std::ostream& err) {
  const bool error = d.severity == trimwell::Diagnostic::Error;
  const std::string file = d.file.empty() ? "<text>" : d.file;
  err << kBold << file << ':' << d.line << ':' << d.column << ": " << (error ? kRed : kMagenta)
      << (error ? "error: " : "warning: ") << kReset << kBold << d.message << kReset << '\n';
  std::string_view text;
  if (d.file == "<stdin>") {
    text = style.stdinText;
  } else {
    auto it = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == d.file; });
    if (it == texts.end()) {
      std::string read, why;
      texts.emplace_back(d.file, file_access::ReadWholeFile(d.file, read, why) ? std::optional<std::string>(std::move(read))
                                                                                 : std::nullopt);
      it = texts.end() - 1;
    }
    if (!it->second) return;
    text = *it->second;
  }
  const Excerpt e = ExcerptAt(LineOf(text, d.line), d.column);
  const std::string number = std::to_string(d.line);
  err << ' ' << number << " | " << e.line << '\n'
      << ' ' << std::string(number.size(), ' ') << " | " << kGreen << e.caret << kReset << '\n';
}

// The findings in the text, at most kShownDiagnostics of them, then the
// failures that concern the whole file (no position), each on its own line.
// True when any was an error.
bool PrintDiagnostics(const std::vector<trimwell::Diagnostic>& diagnostics, std::ostream& err, const Style& style) {
  std::size_t positioned = 0, shown = 0;
  bool failed = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> texts;
  for (const trimwell::Diagnostic& d : diagnostics) {
    failed |= d.severity == trimwell::Diagnostic::Error;
    if (d.line == 0) continue;
    if (++positioned <= kShownDiagnostics) {
      if (style.color) PrintInColor(d, style, texts, err);
      else err << d.Format() << '\n';
      ++shown;
    }
  }
  if (positioned > shown) err << "... and " << positioned - shown << " more\n";
  for (const trimwell::Diagnostic& d : diagnostics) {
    if (d.line != 0) continue;
    if (!style.color) {
      err << "trimwell: " << d.Format() << '\n';
      continue;
    }
    const bool error = d.severity == trimwell::Diagnostic::Error;
    err << kBold << "trimwell: " << (error ? kRed : kMagenta) << (error ? "error: " : "warning: ") << kReset << kBold
        << d.message << kReset << '\n';
  }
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

// An output's size beside its input's, for --summary.
struct Sizes {
  std::string output;
  std::uintmax_t in = 0, out = 0;
};

// Minifies `text` (standard input, or the file `name` for -o -) to
// standard output, or to `outfile` when named. Nothing is written on error.
int MinifyText(const std::string& text, const std::string& name, std::ostream& out, std::ostream& err,
               const Options& o, std::vector<Sizes>& sizes) {
  trimwell::Options lo = LibraryOptions(o);
  lo.fileName = name;
  Style style{o.color, {}};
  if (name == "<stdin>") {
    style.stdinText = text;
  } else {
    // A file's includes are looked for beside it first, and its name says whether it is a module.
    lo.includeFolder = Utf8(file_access::PathOf(name).parent_path());
    lo.module = name.size() >= 4 && name.compare(name.size() - 4, 4, ".mjs") == 0;
  }
  if (!o.outfile.empty() && o.outfile != "-") {
    lo.makeFolders = true;
    const trimwell::FileResult r = trimwell::MinifyToFile(text, o.outfile, lo);
    PrintDiagnostics(r.diagnostics, err, style);
    if (o.verbose) PrintIncluded(name, r.included, err);
    if (r.written) {
      std::error_code ec;
      const std::uintmax_t size = fs::file_size(file_access::PathOf(o.outfile), ec);
      sizes.push_back({o.outfile, text.size(), ec ? 0 : size});
      return kExitOk;
    }
    if (!FailureSaid(r.diagnostics)) err << "trimwell: error: no output because of the errors above\n";
    return kExitFileFailed;
  }
  const trimwell::Result r = trimwell::Minify(text, lo);
  PrintDiagnostics(r.diagnostics, err, style);
  if (o.verbose) PrintIncluded(name, r.included, err);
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
  sizes.push_back({"<stdout>", text.size(), r.code.size()});
  return kExitOk;
}

// "-": standard input to standard output, or to `outfile`.
int MinifyStream(std::istream& in, std::ostream& out, std::ostream& err, const Options& o, std::vector<Sizes>& sizes) {
  std::string text;
  try {
    text = ReadStream(*in.rdbuf());
  } catch (const std::ios_base::failure& e) {
    err << "trimwell: error: cannot read standard input: " << e.code().message() << '\n';
    return kExitFileFailed;
  }
  return MinifyText(text, "<stdin>", out, err, o, sizes);
}

// -o - for a file: the file to standard output.
int MinifyFileToOutput(const std::string& source, std::ostream& out, std::ostream& err, const Options& o,
                       std::vector<Sizes>& sizes) {
  std::string text, error;
  if (!file_access::ReadWholeFile(source, text, error)) {
    err << "trimwell: error: cannot read \"" << source << "\": " << error << '\n';
    return kExitFileFailed;
  }
  return MinifyText(text, source, out, err, o, sizes);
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

// `path` made absolute, with "." and ".." taken as the system takes them: a
// ".." leaves the folder that the path before it names once its symbolic
// links are followed, so that "src/link/../a" is beside the link's target.
// Where that is the folder the spelling names anyway, the spelling stays.
// A relative path is taken from `cwd`, the current folder (looked up when
// empty).
fs::path Resolved(const std::string& path, const fs::path& cwd) {
  std::error_code ec;
  fs::path absolute = file_access::PathOf(path);
  if (absolute.is_relative()) absolute = cwd.empty() ? fs::absolute(absolute, ec) : cwd / absolute;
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

// The folder that holds every input and every root (a folder that expanding
// started from), as an absolute path.
fs::path CommonFolder(const std::vector<fs::path>& resolved, const std::vector<std::string>& roots,
                      const fs::path& cwd) {
  std::optional<fs::path> common;
  const auto take = [&common](const fs::path& folder) {
    if (!common) {
      common = folder;
      return;
    }
    fs::path shared;
    for (auto a = common->begin(), b = folder.begin(); a != common->end() && b != folder.end() && *a == *b; ++a, ++b)
      shared /= *a;
    common = shared;
  };
  for (const fs::path& input : resolved)
    if (!input.empty()) take(input.parent_path());
  for (const std::string& root : roots) take(Resolved(root, cwd));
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
    jobs[i].source = o.inputs[i].path;
    jobs[i].refused = o.inputs[i].error;
    if (jobs[i].source == "-" || !jobs[i].refused.empty()) continue;
    jobs[i].sourceKey = file_access::PathIdentity(jobs[i].source);
    sources.insert(jobs[i].sourceKey);
  }
  // With --outdir: each input resolved once, against the current folder looked up once.
  std::error_code ec;
  const fs::path cwd = o.outdir.empty() ? fs::path() : fs::current_path(ec);
  std::vector<fs::path> resolved(jobs.size());
  for (std::size_t i = 0; i < jobs.size() && !o.outdir.empty(); ++i)
    if (jobs[i].source != "-" && jobs[i].refused.empty()) resolved[i] = Resolved(jobs[i].source, cwd);
  const fs::path common = o.outdir.empty()     ? fs::path()
                          : o.outbase.empty() ? CommonFolder(resolved, o.roots, cwd)
                                              : Resolved(o.outbase, cwd);
  file_access::KnownFolders known;  // the targets' folders, looked up once each
  for (Job& job : jobs) {
    const std::string& input = job.source;
    const fs::path& inputResolved = resolved[static_cast<std::size_t>(&job - jobs.data())];
    if (input == "-" || !job.refused.empty()) continue;
    if (!o.outfile.empty()) {
      job.target = o.outfile;
      job.makeFolders = true;
    } else if (!o.outdir.empty()) {
      const fs::path below = inputResolved.lexically_relative(common);
      if (below.empty() || *below.begin() == "..") {
        job.refused = "input \"" + input + "\" is not below --outbase \"" + o.outbase + "\"";
        continue;
      }
      job.target = Utf8(file_access::PathOf(o.outdir) / below);
      job.makeFolders = true;
    } else {
      job.target = trimwell::OutputPathFor(input);
    }
    if (job.target == "-") continue;  // -o -: standard output
    job.targetKey = file_access::PathIdentity(job.target, &known);
    if (o.sourceMap == "file") {
      job.map = job.target + ".map";
      job.mapKey = file_access::PathIdentity(job.map, &known);
      maps.insert(job.mapKey);
    }
  }
  for (Job& job : jobs) {
    if (job.source == "-" || job.target == "-" || !job.refused.empty()) continue;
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

// Says what became of one file, and keeps its sizes for --summary; false
// when it failed.
bool Report(const Outcome& o, const Options& options, std::ostream& err, std::vector<Sizes>& sizes) {
  PrintDiagnostics(o.report.diagnostics, err, Style{options.color, {}});
  if (options.verbose) PrintIncluded(o.report.source, o.report.included, err);
  if (o.report.written) {
    if (options.summary) {
      std::error_code in, out;
      const std::uintmax_t inSize = fs::file_size(file_access::PathOf(o.report.source), in);
      const std::uintmax_t outSize = fs::file_size(file_access::PathOf(o.report.target), out);
      sizes.push_back({o.report.target, in ? 0 : inSize, out ? 0 : outSize});
    }
    return true;
  }
  if (!FailureSaid(o.report.diagnostics))
    err << "trimwell: error: \"" << o.report.target << "\" not written because of the errors above\n";
  return false;
}

// After an unexpected failure: which targets were written and which not.
void ReportEnd(const std::vector<Job>& jobs, const std::vector<bool>& written, std::ostream& err) {
  std::string done, missing;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].source == "-" || jobs[i].target.empty() || jobs[i].target == "-") continue;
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
//
// A thread takes a run of neighbouring files at a time. Neighbours mostly
// share a folder, and the system lets one thread at a time add a name to a
// folder (the temporary file, the rename): runs keep the threads in
// different folders rather than queued on one.
int RunInParallel(const std::vector<Job>& jobs, const Options& options, unsigned threads, std::ostream& err,
                  std::vector<Sizes>& sizes) {
  enum : char { kPending, kDone, kSkipped };
  std::vector<Outcome> outcomes(jobs.size());
  std::vector<char> state(jobs.size(), kPending);
  std::mutex mutex;
  std::condition_variable finished;
  const std::size_t run = std::clamp<std::size_t>(jobs.size() / (std::size_t{threads} * 8), 1, 32);
  std::atomic<std::size_t> next{0};  // the first file no thread has taken
  std::atomic<bool> stop{false};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      trimwell::Options lo = LibraryOptions(options);
      lo.threads = 1;  // the cores are taken by the files already
      for (;;) {
        if (stop) return;
        const std::size_t first = next.fetch_add(run);
        if (first >= jobs.size()) return;
        const std::size_t end = std::min(jobs.size(), first + run);
        for (std::size_t i = first; i < end; ++i) {
          if (stop) {  // the rest of the run never starts
            std::lock_guard<std::mutex> lock(mutex);
            std::fill(state.begin() + static_cast<std::ptrdiff_t>(i), state.begin() + static_cast<std::ptrdiff_t>(end),
                      kSkipped);
            finished.notify_all();
            return;
          }
          Outcome o = Minify(jobs[i], lo);
          if (!o.crash.empty()) stop = true;
          std::lock_guard<std::mutex> lock(mutex);
          outcomes[i] = std::move(o);
          state[i] = kDone;
          finished.notify_all();
        }
      }
    });
  }
  int status = kExitOk;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return state[i] != kPending || (stop && i >= next); });
    if (state[i] != kDone) break;  // never started: an earlier file ended the batch
    const Outcome& o = outcomes[i];
    lock.unlock();
    if (!o.crash.empty()) {
      err << "trimwell: error: " << o.crash << '\n';
      status = kExitCrashed;
      break;
    }
    if (!Report(o, options, err, sizes)) status = kExitFileFailed;
  }
  stop = true;
  for (std::thread& t : pool) t.join();
  if (status == kExitCrashed) {
    std::vector<bool> written(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) written[i] = state[i] == kDone && outcomes[i].report.written;
    ReportEnd(jobs, written, err);
  }
  return status;
}

int RunJobs(const std::vector<Job>& jobs, const Options& options, std::istream& in, std::ostream& out,
            std::ostream& err, std::vector<Sizes>& sizes) {
  const unsigned cores = BatchThreads ? BatchThreads : trimwell::UsableCores();
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(cores, jobs.size()));
  if (threads > 1 && Independent(jobs)) return RunInParallel(jobs, options, threads, err, sizes);

  int status = kExitOk;
  std::vector<bool> written(jobs.size(), false);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].source == "-" || jobs[i].target == "-") {
      try {
        const int done = jobs[i].source == "-" ? MinifyStream(in, out, err, options, sizes)
                                               : MinifyFileToOutput(jobs[i].source, out, err, options, sizes);
        if (done != kExitOk) status = kExitFileFailed;
      } catch (const std::exception& e) {
        err << "trimwell: error: " << (jobs[i].source == "-" ? "<stdin>" : jobs[i].source) << ": " << FailureText(e)
            << '\n';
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
    if (!Report(o, options, err, sizes)) status = kExitFileFailed;
  }
  return status;
}

// "512 B", "1.2 KB", "3.4 MB" (powers of 1024).
std::string SizeText(std::uintmax_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  const char* const units[] = {"KB", "MB", "GB", "TB"};
  double size = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (size >= 1024 && unit + 1 < std::size(units)) size /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
  return text;
}

// --summary's table: each output, its size and its input's, then the
// total and the time the run took.
void PrintSummary(const std::vector<Sizes>& sizes, std::chrono::steady_clock::duration took, std::ostream& err) {
  std::uintmax_t in = 0, out = 0;
  for (const Sizes& s : sizes) in += s.in, out += s.out;
  const std::string total = std::to_string(sizes.size()) + (sizes.size() == 1 ? " file" : " files");
  std::size_t nameWidth = total.size(), sizeWidth = SizeText(out).size();
  for (const Sizes& s : sizes) {
    nameWidth = std::max(nameWidth, s.output.size());
    sizeWidth = std::max(sizeWidth, SizeText(s.out).size());
  }
  const auto row = [&](const std::string& name, std::uintmax_t from, std::uintmax_t to) {
    const std::string size = SizeText(to);
    err << "  " << name << std::string(nameWidth - name.size() + 2, ' ') << std::string(sizeWidth - size.size(), ' ')
        << size << "  from " << SizeText(from);
    if (from > 0) err << "  " << (to * 100 + from / 2) / from << '%';
    err << '\n';
  };
  err << '\n';
  for (const Sizes& s : sizes) row(s.output, s.in, s.out);
  if (sizes.size() != 1) {
    if (!sizes.empty()) err << "  " << std::string(nameWidth + 2 + sizeWidth, '-') << '\n';
    row(total, in, out);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  err << "\ndone in " << ms << " ms\n";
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
  const auto start = std::chrono::steady_clock::now();
  Options options;
  if (const std::optional<int> status = Parse(args, options, out, err)) return *status;
  CatchEndingSignals();
  const std::vector<Job> jobs = Jobs(options);
  std::vector<Sizes> sizes;
  const int status = RunJobs(jobs, options, in, out, err, sizes);
  if (options.summary && status != kExitCrashed) PrintSummary(sizes, std::chrono::steady_clock::now() - start, err);
  return status;
}
