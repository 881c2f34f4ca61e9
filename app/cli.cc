#include "app/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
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
    "Without arguments the window opens. After \"--\" every argument is a file.\n";

const char kFooter[] =
    "Example, in a build script:\n"
    "  trimwell --outdir dist src/*.js\n"
    "\n"
    "Exit status: 0 when every file was written, 1 when any failed, 2 when the\n"
    "command line was wrong (or the window cannot open), 217 when the run ended\n"
    "unexpectedly (memory exhausted, for instance).";

// The help text: our usage lines and description, then the options CLI11
// lists, then the footer.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override { return kUsageLines; }
  // "--source-map{file}" is the name with the value the bare flag takes;
  // the help shows the name, and the option's text shows the choice.
  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(opt, positional);
    if (const std::size_t brace = name.find('{'); brace != std::string::npos)
      name.erase(brace, name.find('}', brace) - brace + 1);
    return name;
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    if (!opt->get_option_text().empty()) return opt->get_option_text();  // right after the name
    return CLI::Formatter::make_option_opts(opt);
  }
};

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

void Configure(CLI::App& app, Options& o) {
  auto formatter = std::make_shared<UsageFormatter>();
  formatter->column_width(22);
  app.formatter(formatter);
  app.set_help_flag("-h,--help", "show this text and exit");
  app.set_version_flag("-V,--version", "trimwell " TRIMWELL_VERSION, "show the version and exit");
  app.add_option("-o,--outfile", o.outfile, "write the output of the one input (a file or -)\nto FILE")
      ->type_name("FILE");
  app.add_option("--outdir", o.outdir,
                 "write each output into DIR under its input's name,\n"
                 "keeping the folders below the inputs' common folder:\n"
                 "src/a/x.js src/b/y.js -> DIR/a/x.js DIR/b/y.js")
      ->type_name("DIR");
  app.add_flag("--compact", o.compact,
               "the smaller output: no \";\" before \"}\" where it ends a\n"
               "statement, no space where a comment stood unless tokens\n"
               "need one (several times slower)");
  using trimwell::LegalComments;
  const std::map<std::string, LegalComments> legal{
      {"none", LegalComments::None}, {"inline", LegalComments::Inline}, {"eof", LegalComments::Eof}};
  app.add_option("--legal-comments", o.legal,
                 "none (the default): every comment goes; inline: each legal\n"
                 "comment (/*! or //!, @license, @preserve) stays where it\n"
                 "stands; eof: each goes once to the end of the output")
      ->transform(CLI::CheckedTransformer(legal).description(""))
      ->type_name("MODE");
  app.add_flag("--source-map{file}", o.sourceMap,
               "write a source map beside each output (app.min.js.map), named\n"
               "at the output's end; --source-map=inline puts it there instead")
      ->check(CLI::IsMember({"file", "inline"}))
      ->option_text("[=inline]");
  app.add_flag("--no-sources-content", o.noSourcesContent, "leave the sources out of the source maps");
  app.add_flag("--verbose", o.verbose, "list every file that an include read");
  app.add_option("--max-output", o.maxOutput,
                 "the most output includes may make for one file\n(default 1G; suffixes K, M, G)")
      ->transform(CLI::AsSizeValue(false).description(""))
      ->type_name("SIZE");
  app.add_option("files", o.inputs)->group("");
  app.allow_extras();
  app.footer(kFooter);
}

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

// Parses the arguments into `o`; a status when the run ends here (help,
// version, a usage error).
std::optional<int> Parse(const std::vector<std::string>& args, Options& o, std::ostream& out, std::ostream& err) {
  CLI::App app{"", "trimwell"};
  Configure(app, o);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return Say(out, err, app.help());
  } catch (const CLI::CallForVersion& e) {
    return Say(out, err, std::string(e.what()) + "\n");
  } catch (const CLI::ParseError& e) {
    return UsageError(err, e.what());
  }
  for (const std::string& extra : app.remaining()) {
    if (extra.size() > 1 && extra[0] == '-' && extra != "--") return UsageError(err, "unknown option \"" + extra.substr(0, extra.find('=')) + "\"");
  }
  if (o.inputs.empty()) return UsageError(err, "no files to minify");
  if (o.outfile == "-") return UsageError(err, "-o/--outfile needs a file name (without it \"-\" goes to standard output)");
  if (!o.outfile.empty() && !o.outdir.empty()) return UsageError(err, "-o/--outfile and --outdir cannot go together");
  if (!o.outfile.empty() && o.inputs.size() > 1)
    return UsageError(err, "-o/--outfile takes one input, not " + std::to_string(o.inputs.size()));
  if (!o.outdir.empty() && std::count(o.inputs.begin(), o.inputs.end(), "-") > 0)
    return UsageError(err, "standard input has no name to write under --outdir; use -o");
  if (o.maxOutput == 0) return UsageError(err, "--max-output must be more than 0");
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

// "-": standard input to standard output, or to `outfile`. Nothing is
// written on error.
int MinifyStream(std::istream& in, std::ostream& out, std::ostream& err, const Options& o) {
  // Whole blocks at a time: a character iterator costs more than the minifying.
  // When the input is a file its size is known, and the text is read into
  // one buffer of that size; otherwise the buffer doubles as it fills.
  std::streambuf& buf = *in.rdbuf();
  std::string text;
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
  std::string sourceKey, targetKey;  // their paths made absolute and normal (see Normal)
  bool makeFolders = false;  // for -o and --outdir
  std::string refused;       // why it is not minified at all, when it is not
};

std::string Normal(const std::string& path) {
  std::error_code ec;
  const fs::path p = file_access::PathOf(path);
  fs::path n = fs::weakly_canonical(p, ec);
  if (ec) n = fs::absolute(p, ec).lexically_normal();
  const std::u8string s = n.generic_u8string();
  return std::string(s.begin(), s.end());
}

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}

// The folder that holds every input, as an absolute path.
fs::path CommonFolder(const std::vector<std::string>& inputs) {
  std::optional<fs::path> common;
  for (const std::string& input : inputs) {
    std::error_code ec;
    const fs::path folder = fs::absolute(file_access::PathOf(input), ec).lexically_normal().parent_path();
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

std::vector<Job> Jobs(const Options& o) {
  std::vector<Job> jobs(o.inputs.size());
  std::unordered_set<std::string> sources;
  for (std::size_t i = 0; i < o.inputs.size(); ++i) {
    jobs[i].source = o.inputs[i];
    if (o.inputs[i] == "-") continue;
    jobs[i].sourceKey = Normal(o.inputs[i]);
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
      std::error_code ec;
      const fs::path full = fs::absolute(file_access::PathOf(input), ec).lexically_normal();
      job.target = Utf8(file_access::PathOf(o.outdir) / full.lexically_relative(common));
      job.makeFolders = true;
    } else {
      job.target = trimwell::OutputPathFor(input);
    }
    job.targetKey = Normal(job.target);
    // The outputs that -o and --outdir name must not overwrite a source.
    if ((!o.outfile.empty() || !o.outdir.empty()) && sources.count(job.targetKey))
      job.refused = "output \"" + job.target + "\" would replace an input";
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

// Files may be minified at the same time when no two write the same target
// and no target is another job's source; standard input stays in order.
bool Independent(const std::vector<Job>& jobs) {
  std::unordered_set<std::string> sources, targets;
  for (const Job& j : jobs) {
    if (j.source == "-") return false;
    sources.insert(j.sourceKey);
  }
  for (const Job& j : jobs)
    if (!targets.insert(j.targetKey).second || sources.count(j.targetKey)) return false;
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
  Options o;
  CLI::App app{"", "trimwell"};
  Configure(app, o);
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
