#include "app/cli.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "app/exit_codes.h"
#include "app/minify_file.h"
#include "minifier/file_access.h"
#include "minifier/large_buffer.h"
#include "minifier/javascript.h"

const char kUsage[] =
    "usage: trimwell FILE...\n"
    "       trimwell -            (standard input to standard output)\n"
    "\n"
    "Minifies each JavaScript FILE into a file beside it, with \".min\" before the\n"
    "first dot of its name: app.js becomes app.min.js. Comments and needless white\n"
    "space go; string, template and regular-expression literals stay byte for byte.\n"
    "The directive `$_INCLUDE_FILE_$ name` is replaced by the minified name.js from\n"
    "the current folder.\n"
    "\n"
    "Without arguments the window opens.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when every file was written, 1 when any failed, 217 when the\n"
    "run ended unexpectedly (memory exhausted, for instance).\n";

namespace {

// SIGINT and SIGTERM during a batch: the write in progress leaves no
// temporary file behind (its target is untouched until the rename), then the
// signal ends the program as it would have.
extern "C" void EndOnSignal(int sig) {
  file_access::RemoveTemporaryFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void CatchEndingSignals() {
  std::signal(SIGINT, EndOnSignal);
  std::signal(SIGTERM, EndOnSignal);
}

void PrintDiagnostics(const std::vector<Diagnostic>& diagnostics, std::ostream& err) {
  for (const Diagnostic& d : diagnostics) err << d.Format() << '\n';
}

// "-": standard input to standard output. Nothing is written on error.
bool MinifyStream(std::istream& in, std::ostream& out, std::ostream& err) {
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
  try {
    RunJavaScript(text, "<stdin>");
  } catch (const MinifyError& e) {
    PrintDiagnostics(Diagnostics(), err);
    err << "trimwell: error: " << e.what() << '\n';
    return false;
  }
  PrintDiagnostics(Diagnostics(), err);
  if (HasErrors(Diagnostics())) {
    err << "trimwell: error: no output because of the errors above\n";
    return false;
  }
  out.write(ResultText().data(), static_cast<std::streamsize>(ResultText().size()));
  out.flush();
  if (!out) {
    err << "trimwell: error: cannot write standard output\n";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// What became of one argument in a batch: its report, or the unexpected
// failure that ended it.
struct Outcome {
  MinifyReport report;
  std::string crash;  // set when an unexpected exception escaped
};

Outcome Minify(const std::string& path) {
  Outcome o;
  try {
    o.report = MinifyFile(path);
  } catch (const std::exception& e) {
    o.crash = path + ": " + e.what();
  } catch (...) {
    o.crash = path + ": unexpected failure";
  }
  return o;
}

// Says what became of one file; false when it failed.
bool Report(const Outcome& o, std::ostream& err) {
  PrintDiagnostics(o.report.diagnostics, err);
  if (o.report.written) return true;
  err << "trimwell: error: " << o.report.error << '\n';
  return false;
}

std::string Normal(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = file_access::PathOf(path);
  std::filesystem::path n = std::filesystem::weakly_canonical(p, ec);
  if (ec) n = std::filesystem::absolute(p, ec).lexically_normal();
  const std::u8string s = n.generic_u8string();
  return std::string(s.begin(), s.end());
}

// Files may be minified at the same time when no two write the same target
// and no target is another argument's source; standard input stays in order.
bool Independent(const std::vector<std::string>& args) {
  std::unordered_set<std::string> sources, targets;
  for (const std::string& a : args) {
    if (a == "-") return false;
    sources.insert(Normal(a));
  }
  for (const std::string& a : args) {
    const std::string t = Normal(OutputPathFor(a));
    if (!targets.insert(t).second || sources.count(t)) return false;
  }
  return true;
}

// Minifies the files on a pool of threads, one per core; each target is
// written as soon as its file is done. Messages come out in argument order,
// and an unexpected failure ends the batch as it would in order: its
// message is the last, later files are not reported, and no new file starts.
int RunInParallel(const std::vector<std::string>& args, unsigned threads, std::ostream& err) {
  std::vector<Outcome> outcomes(args.size());
  std::vector<bool> done(args.size(), false);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      UsePieces(1);  // the cores are taken by the files already
      for (;;) {
        const std::size_t i = next++;
        if (i >= args.size() || stop) return;
        Outcome o = Minify(args[i]);
        if (!o.crash.empty()) stop = true;
        std::lock_guard<std::mutex> lock(mutex);
        outcomes[i] = std::move(o);
        done[i] = true;
        finished.notify_all();
      }
    });
  }
  int status = kExitOk;
  for (std::size_t i = 0; i < args.size(); ++i) {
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
    if (!Report(o, err)) status = kExitFileFailed;
  }
  stop = true;
  for (std::thread& t : pool) t.join();
  return status;
}

}  // namespace

unsigned BatchThreads = 0;

int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  for (const std::string& a : args) {
    if (a == "--help") {
      out << kUsage;
      return kExitOk;
    }
    if (a == "--version") {
      out << "trimwell " TRIMWELL_VERSION "\n";
      return kExitOk;
    }
  }
  CatchEndingSignals();
  const unsigned cores = BatchThreads ? BatchThreads : UsableCores();
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(cores, args.size()));
  if (threads > 1 && Independent(args)) return RunInParallel(args, threads, err);

  int status = kExitOk;
  for (const std::string& path : args) {
    if (path == "-") {
      if (!MinifyStream(in, out, err)) status = kExitFileFailed;
      continue;
    }
    const Outcome o = Minify(path);
    if (!o.crash.empty()) {
      err << "trimwell: error: " << o.crash << '\n';
      return kExitCrashed;
    }
    if (!Report(o, err)) status = kExitFileFailed;
  }
  return status;
}
