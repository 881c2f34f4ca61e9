#include "app/cli.h"

#include <csignal>
#include <iostream>

#include "app/exit_codes.h"
#include "app/minify_file.h"
#include "minifier/file_access.h"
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
  std::string text;
  std::size_t got = 0;
  for (;;) {
    text.resize(got + (1 << 20));
    const std::streamsize n = in.rdbuf()->sgetn(text.data() + got, 1 << 20);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  try {
    RunJavaScript(text, "<stdin>");
  } catch (const MinifyError& e) {
    PrintDiagnostics(Diagnostics, err);
    err << "trimwell: error: " << e.what() << '\n';
    return false;
  }
  PrintDiagnostics(Diagnostics, err);
  if (HasErrors(Diagnostics)) {
    err << "trimwell: error: no output because of the errors above\n";
    return false;
  }
  out.write(ResultText.data(), static_cast<std::streamsize>(ResultText.size()));
  out.flush();
  if (!out) {
    err << "trimwell: error: cannot write standard output\n";
    return false;
  }
  return true;
}

}  // namespace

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
  int status = kExitOk;
  for (const std::string& path : args) {
    try {
      if (path == "-") {
        if (!MinifyStream(in, out, err)) status = kExitFileFailed;
        continue;
      }
      const MinifyReport report = MinifyFile(path);
      PrintDiagnostics(report.diagnostics, err);
      if (!report.written) {
        err << "trimwell: error: " << report.error << '\n';
        status = kExitFileFailed;
      }
    } catch (const std::exception& e) {
      err << "trimwell: error: " << path << ": " << e.what() << '\n';
      return kExitCrashed;
    } catch (...) {
      err << "trimwell: error: " << path << ": unexpected failure\n";
      return kExitCrashed;
    }
  }
  return status;
}
