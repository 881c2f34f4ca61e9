#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/cli/cli.h"
#include "app/exit_codes.h"
#include "trimwell/trimwell.h"
#include "minifier/file_access.h"
#include "library/calls.h"
#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputPathFor, InsertsMinBeforeTheFirstDotOfTheFileName) {
  const struct {
    const char* path;
    const char* target;
  } rows[] = {
      {"C:\\web\\app.js", "C:\\web\\app.min.js"},
      {"app.js", "app.min.js"},
      {"C:\\web\\lib.ui.core.js", "C:\\web\\lib.min.ui.core.js"},
      {"C:\\web\\app.min.js", "C:\\web\\app.min.min.js"},
      {"C:\\web\\README", "C:\\web\\README.min"},
      {"style.css", "style.min.css"},
      {"-h", "-h.min"},
      {"web.v2/app.js", "web.v2/app.min.js"},
      {"./app.js", "./app.min.js"},
      {"../app.js", "../app.min.js"},
      {"//files.example.com/share/app.js", "//files.example.com/share/app.min.js"},
      {".eslintrc.js", ".eslintrc.min.js"},
      {"conf/..hidden", "conf/..hidden.min"},
      {"dir.d/README", "dir.d/README.min"},
#ifdef _WIN32
      {"C:\\web.v2\\app.js", "C:\\web.v2\\app.min.js"},
      {"..\\app.js", "..\\app.min.js"},
      {"\\\\files.example.com\\share\\app.js", "\\\\files.example.com\\share\\app.min.js"},
#endif
  };
  for (const auto& row : rows) EXPECT_EQ(trimwell::OutputPathFor(row.path), row.target) << row.path;
}

// Each test runs in a fresh temporary folder.
class CommandLine : public TempFolderTest {
 protected:
  void TearDown() override {
    calls::TestWriteFaults.failAfter = -1;
    calls::TestWriteFaults.afterChunk = nullptr;
    TempFolderTest::TearDown();
  }
  int Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    out_.str("");
    err_.str("");
    return RunCommandLine(args, in, out_, err_);
  }
  // Files in the folder whose names show they are temporary.
  static int TemporaryFiles() {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::current_path()))
      n += e.path().filename().string().find(".tmp") != std::string::npos;
    return n;
  }
  std::ostringstream out_, err_;
};

TEST_F(CommandLine, MinifiesEveryFileInOrderAndSaysNothing) {
  Put("a.js", "var a = 1;\n");
  Put("b.js", "// b\nvar b = 2;\n");
  Put("README", "x = 1;");
  EXPECT_EQ(Run({"a.js", "b.js", "README", "a.js"}), kExitOk);
  EXPECT_EQ(Get("a.min.js"), "var a=1;");
  EXPECT_EQ(Get("b.min.js"), "var b=2;");
  EXPECT_EQ(Get("README.min"), "x=1;");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(CommandLine, MissingSourceFailsWithoutTouchingItsTarget) {
  Put("a.js", "a = 1;");
  Put("gone.min.js", "old");
  Put("c.js", "c = 1;");
  EXPECT_EQ(Run({"a.js", "gone.js", "c.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot read \"gone.js\": No such file or directory\n");
  EXPECT_EQ(Get("gone.min.js"), "old");
  EXPECT_EQ(Get("a.min.js"), "a=1;");
  EXPECT_EQ(Get("c.min.js"), "c=1;");
}

// A folder argument stands for the scripts below it; one with none fails
// for that argument alone.
TEST_F(CommandLine, FolderWithoutScriptsFails) {
  fs::create_directories("dir.js/sub");
  Put("dir.js/sub/notes.txt", "x");
  Put("ok.js", "y  =  2");
  EXPECT_EQ(Run({"dir.js", "ok.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: no .js, .mjs or .cjs file in \"dir.js\"\n");
  EXPECT_FALSE(fs::exists("dir.min.js"));
  EXPECT_EQ(Get("ok.min.js"), "y=2");
}

// The files below `folder`, as generic relative paths, sorted.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path().lexically_relative(folder).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

// Folders and patterns stand for files, expanded by the program itself:
// hidden names, names that hold ".min." and folders' files other than
// scripts are passed over; a file named by itself is taken. --outdir keeps
// the tree below the folder a pattern or folder starts from.
TEST_F(CommandLine, FoldersAndPatternsStandForFiles) {
  for (const char* folder : {"src/lib/deep", "src/.hidden"}) fs::create_directories(folder);
  for (const char* file : {"src/app.js", "src/app.min.js", "src/lib/util.mjs", "src/lib/deep/x.cjs", "src/.hidden/h.js",
                           "src/.dot.js", "src/notes.txt", "src/lib/deep/data.json"})
    Put(file, "v  =  1");
  using Files = std::vector<std::string>;
  const struct {
    std::vector<std::string> args;
    Files outputs;
  } rows[] = {
      {{"src"}, {"app.js", "lib/deep/x.cjs", "lib/util.mjs"}},
      {{"src/"}, {"app.js", "lib/deep/x.cjs", "lib/util.mjs"}},
      {{"src/lib"}, {"deep/x.cjs", "util.mjs"}},
      {{"src/*.js"}, {"app.js"}},
      {{"src/a??.js"}, {"app.js"}},
      {{"src/**/*.js"}, {"app.js"}},
      {{"src/**/*.?js"}, {"lib/deep/x.cjs", "lib/util.mjs"}},
      {{"src/**/x.*"}, {"lib/deep/x.cjs"}},
      {{"src/l*/*"}, {"lib/util.mjs"}},
      {{"src/**"}, {"app.js", "lib/deep/data.json", "lib/deep/x.cjs", "lib/util.mjs", "notes.txt"}},
      {{"src/lib/**/*.cjs"}, {"deep/x.cjs"}},
      {{"src/**/deep/*.cjs"}, {"lib/deep/x.cjs"}},
      {{"src/*.min.js"}, {"app.min.js"}},
      {{"src/app.min.js"}, {"app.min.js"}},
      {{"src/.*.js"}, {".dot.js"}},
      {{"src/.hidden"}, {"h.js"}},
      {{"src/lib", "src/app.js"}, {"app.js", "lib/deep/x.cjs", "lib/util.mjs"}},
      {{"src/*.js", "src/*.js"}, {"app.js"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args{"--outdir", "out"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    EXPECT_EQ(Run(args), kExitOk) << row.args[0] << ": " << err_.str();
    EXPECT_EQ(FilesBelow("out"), row.outputs) << row.args[0];
    for (const std::string& f : FilesBelow("out")) EXPECT_EQ(Get("out/" + f), "v=1") << row.args[0] << ": " << f;
    fs::remove_all("out");
  }
  // Beside their inputs, the outputs of a run are passed over by the next.
  EXPECT_EQ(Run({"src/*.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Run({"src/*.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Run({"src"}), kExitOk) << err_.str();
  EXPECT_FALSE(fs::exists("src/app.min.min.js"));
  EXPECT_TRUE(fs::exists("src/lib/util.min.mjs"));
  EXPECT_FALSE(fs::exists("src/lib/util.min.min.mjs"));
}

// A pattern that matches nothing fails for that argument; the files a
// pattern stands for come in sorted order; an existing file whose name
// holds a wildcard is that file.
TEST_F(CommandLine, PatternsThatMatchNothingFailAndMatchesComeSorted) {
  fs::create_directories("bad");
  Put("bad/b.js", "b = 'x");
  Put("bad/a.js", "a = 'x");
  Put("ok.js", "o  =  1");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } rows[] = {
      {{"*.ts", "ok.js"}, kExitFileFailed, "trimwell: error: no file matches \"*.ts\"\n"},
      {{"nowhere/**/*.js"}, kExitFileFailed, "trimwell: error: no file matches \"nowhere/**/*.js\"\n"},
      {{"bad/*.js"}, kExitFileFailed,
       "bad/a.js:1:5: error: unterminated string literal\n"
       "trimwell: error: \"bad/a.min.js\" not written because of the errors above\n"
       "bad/b.js:1:5: error: unterminated string literal\n"
       "trimwell: error: \"bad/b.min.js\" not written because of the errors above\n"},
      {{"gone.js"}, kExitFileFailed, "trimwell: error: cannot read \"gone.js\": No such file or directory\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Run(row.args), row.status) << row.args[0];
    EXPECT_EQ(err_.str(), row.err) << row.args[0];
  }
  EXPECT_EQ(Get("ok.min.js"), "o=1");
#ifndef _WIN32
  Put("w*.js", "w  =  1");
  Put("wx.js", "x  =  1");
  EXPECT_EQ(Run({"w*.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("w*.min.js"), "w=1");
  EXPECT_FALSE(fs::exists("wx.min.js"));
#endif
}

TEST_F(CommandLine, TargetThatCannotBeWrittenFailsAndTheRestGoOn) {
  Put("app.js", "x = 1;");
  fs::create_directory("app.min.js");
  Put("ok.js", "y = 2;");
  EXPECT_EQ(Run({"app.js", "ok.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot write \"app.min.js\": Is a directory\n");
  EXPECT_EQ(Get("ok.min.js"), "y=2;");
}

TEST_F(CommandLine, FailedWriteLeavesTheOldTargetAndNoTemporaryFile) {
  Put("big.js", std::string(100000, 'x') + ";");
  Put("big.min.js", "old target");
  calls::TestWriteFaults.failAfter = 4096;  // the disk fills up after 4 KB
  EXPECT_EQ(Run({"big.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot write \"big.min.js\": No space left on device\n");
  EXPECT_EQ(Get("big.min.js"), "old target");
  EXPECT_EQ(TemporaryFiles(), 0);
  calls::TestWriteFaults.failAfter = -1;
  EXPECT_EQ(Run({"big.js"}), kExitOk);
  EXPECT_EQ(Get("big.min.js").size(), 100001u);
  EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(CommandLine, ErrorsKeepTheTarget) {
  Put("app.js", "a;\n$_INCLUDE_FILE_$ lib\n");
  Put("app.min.js", "old");
  EXPECT_EQ(Run({"app.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(),
            "app.js:2:18: error: cannot read include \"lib.js\": No such file or directory\n"
            "trimwell: error: \"app.min.js\" not written because of the errors above\n");
  EXPECT_EQ(Get("app.min.js"), "old");

  Put("loop.js", "$_INCLUDE_FILE_$ loop");
  EXPECT_EQ(Run({"loop.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: include cycle: loop.js -> loop.js\n");
  // The file named is the one minified, wherever its output goes.
  for (const char* outfile : {"-", "out/loop.js"}) {
    EXPECT_EQ(Run({"-o", outfile, "loop.js"}), kExitFileFailed) << outfile;
    EXPECT_EQ(err_.str(), "trimwell: error: include cycle: loop.js -> loop.js\n") << outfile;
  }

  // An open literal is an error too: no closing byte is made up.
  Put("open.js", "x = 1;\ns = 'abc");
  Put("open.min.js", "old");
  EXPECT_EQ(Run({"open.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(),
            "open.js:2:5: error: unterminated string literal\n"
            "trimwell: error: \"open.min.js\" not written because of the errors above\n");
  EXPECT_EQ(Get("open.min.js"), "old");

  // A program file is not JavaScript.
  Put("ls.bin", std::string("\x7F" "ELF\x02\x01", 6) + std::string(3, '\0'));
  Put("ls.min.bin", "old");
  EXPECT_EQ(Run({"ls.bin"}), kExitFileFailed);
  EXPECT_EQ(err_.str().rfind("ls.bin:1:5: error: unexpected byte 0x02 (not JavaScript)\n", 0), 0u) << err_.str();
  EXPECT_EQ(Get("ls.min.bin"), "old");
}

TEST_F(CommandLine, DashMinifiesStandardInput) {
  Put("lib.js", "lib()");
  EXPECT_EQ(Run({"-"}, "var  a = 1;\n$_INCLUDE_FILE_$ lib\n"), kExitOk);
  EXPECT_EQ(out_.str(), "var a=1;lib()\r");
  EXPECT_EQ(Run({"-"}, "$_INCLUDE_FILE_$ nosuch\n"), kExitFileFailed);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find("<stdin>:1:18: error: cannot read include \"nosuch.js\""), std::string::npos)
      << err_.str();
}

// A file named .mjs is a module, whose `await` at the top is a keyword;
// any other, and standard input, a script, where it is a name («await / 1
// /g» divides in a script and is a regular expression in a module).
TEST_F(CommandLine, MjsFilesAreModules) {
  const struct {
    std::string source, target, code;
  } rows[] = {
      {"app.mjs", "app.min.mjs", "await/ 1 /g"},
      {"lib/x.y.mjs", "lib/x.min.y.mjs", "await/ 1 /g"},
      {"app.js", "app.min.js", "await/1/g"},
      {"app.cjs", "app.min.cjs", "await/1/g"},
  };
  fs::create_directories("lib");
  for (const auto& row : rows) {
    Put(row.source, "await / 1 /g");
    EXPECT_EQ(Run({row.source}), kExitOk) << row.source;
    EXPECT_EQ(Get(row.target), row.code) << row.source;
  }
  EXPECT_EQ(Run({"-"}, "await / 1 /g"), kExitOk);
  EXPECT_EQ(out_.str(), "await/1/g");
  // A module's «<!--» is code: a template on its line stays one.
  Put("t.mjs", "x = a<!--b+`c\nd`");
  EXPECT_EQ(Run({"t.mjs"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("t.min.mjs"), "x=a<!--b+`c\nd`");
}

TEST_F(CommandLine, HelpAndVersion) {
  for (const char* flag : {"-h", "--help"}) {
    EXPECT_EQ(Run({flag, "gone.js"}), kExitOk);
    EXPECT_EQ(out_.str().rfind("Usage: trimwell [OPTIONS] FILE...", 0), 0u);
    for (const char* text : {"--outdir DIR", "app.min.js", "Exit status: 0", "2 when the\ncommand line was wrong"})
      EXPECT_NE(out_.str().find(text), std::string::npos) << text;
  }
  for (const char* flag : {"-V", "--version"}) {
    EXPECT_EQ(Run({flag}), kExitOk);
    EXPECT_EQ(out_.str(), "trimwell " TRIMWELL_VERSION "\n");
  }
  EXPECT_FALSE(fs::exists("gone.min.js"));
}

// The help fits a terminal of 80 columns.
TEST_F(CommandLine, HelpLinesFitIn80Columns) {
  std::istringstream help(UsageText());
  std::string line;
  int lines = 0;
  while (std::getline(help, line)) {
    ++lines;
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_GT(lines, 40);
}

// Wrong command lines: status 2, one message, nothing minified.
TEST_F(CommandLine, UsageErrors) {
  Put("a.js", "a = 1;");
  Put("b.js", "b = 2;");
  const char* const size = "--max-output must be a size such as 65536, 64K, 10M or 1G, not ";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } rows[] = {
      {{"--foo", "a.js"}, "unknown option \"--foo\""},
      {{"a.js", "--foo=1"}, "unknown option \"--foo\""},
      {{"-x.js"}, "unknown option \"-x.js\""},
      {{"-o", "out.js", "a.js", "b.js"}, "-o/--outfile takes one input, not 2"},
      {{"--outdir", "dist", "-o", "out.js", "a.js"}, "-o/--outfile and --outdir cannot go together"},
      {{"--outdir", "dist", "-"}, "standard input has no name to write under --outdir; use -o"},
      {{"--compact"}, "no files to minify"},
      {{"--max-output", "0", "a.js"}, "--max-output must be more than 0"},
      {{"-o", "-", "--source-map", "a.js"}, "standard output takes an inline source map only (--source-map=inline)"},
      {{"-o", "out.js", "*.js"}, "-o/--outfile takes one input, not 2"},
      {{"--outbase", "src", "a.js"}, "--outbase goes with --outdir"},
      {{"--outdir", "dist", "--outbase=", "a.js"}, "--outbase needs a folder name, not \"\""},
      {{"--color=sometimes", "a.js"}, "--color must be auto, always or never, not \"sometimes\""},
      {{"--color", "a.js"}, "--color must be auto, always or never, not \"a.js\""},
      {{"--summary=yes", "a.js"}, "--summary takes no value, not \"yes\""},
      {{"--source-map", "-"}, "standard output takes an inline source map only (--source-map=inline)"},
      // An empty value, in every spelling, for every option that takes one.
      {{"--outfile=", "a.js", "b.js"}, "-o/--outfile needs a file name, not \"\""},
      {{"--outfile", "", "a.js"}, "-o/--outfile needs a file name, not \"\""},
      {{"-o", "", "a.js"}, "-o/--outfile needs a file name, not \"\""},
      {{"--outdir=", "a.js", "b.js"}, "--outdir needs a folder name, not \"\""},
      {{"--outdir", "", "a.js"}, "--outdir needs a folder name, not \"\""},
      {{"--legal-comments=", "a.js"}, "--legal-comments must be none, inline or eof, not \"\""},
      {{"--legal-comments", "", "a.js"}, "--legal-comments must be none, inline or eof, not \"\""},
      {{"--max-output=", "a.js"}, size + std::string("\"\"")},
      {{"--max-output", "", "a.js"}, size + std::string("\"\"")},
      {{"--source-map=", "a.js"}, "--source-map must be file or inline, not \"\""},
      // A value left out before another option, and «-o=» for «-o».
      {{"-o", "--compact", "a.js"}, "-o/--outfile needs a file name, not the option \"--compact\""},
      {{"--outdir", "--compact", "a.js"}, "--outdir needs a folder name, not the option \"--compact\""},
      {{"--legal-comments", "-o", "x.js", "a.js"}, "--legal-comments must be none, inline or eof, not the option \"-o\""},
      {{"-o=x.js", "a.js"}, "write -o FILE or --outfile=FILE, not \"-o=x.js\""},
      {{"-o=", "a.js"}, "write -o FILE or --outfile=FILE, not \"-o=\""},
      // No value at all.
      {{"a.js", "-o"}, "-o/--outfile needs a file name, and nothing follows it"},
      {{"a.js", "--outdir"}, "--outdir needs a folder name, and nothing follows it"},
      {{"a.js", "--legal-comments"}, "--legal-comments must be none, inline or eof, and nothing follows it"},
      // Sizes: digits and K, M or G; no sign, no other unit, nothing past the size type.
      {{"--max-output", "-1", "a.js"}, size + std::string("\"-1\"")},
      {{"--max-output", "-18446744073709551610", "a.js"}, size + std::string("\"-18446744073709551610\"")},
      {{"--max-output=+5", "a.js"}, size + std::string("\"+5\"")},
      {{"--max-output", " 5", "a.js"}, size + std::string("\" 5\"")},
      {{"--max-output", "lots", "a.js"}, size + std::string("\"lots\"")},
      {{"--max-output", "1.5K", "a.js"}, size + std::string("\"1.5K\"")},
      {{"--max-output", "1T", "a.js"}, size + std::string("\"1T\"")},
      {{"--max-output", "64KB", "a.js"}, size + std::string("\"64KB\"")},
      {{"--max-output=0K", "a.js"}, "--max-output must be more than 0"},
      {{"--max-output", "18446744073709551616", "a.js"},
       "--max-output must be at most 18446744073709551615 bytes, not \"18446744073709551616\""},
      {{"--max-output", "17179869184G", "a.js"},
       "--max-output must be at most 18446744073709551615 bytes, not \"17179869184G\""},
      // Choices: their names only.
      {{"--legal-comments=2", "a.js"}, "--legal-comments must be none, inline or eof, not \"2\""},
      {{"--legal-comments=all", "a.js"}, "--legal-comments must be none, inline or eof, not \"all\""},
      {{"--legal-comments=foo", "a.js"}, "--legal-comments must be none, inline or eof, not \"foo\""},
      {{"--legal-comments", "Inline", "a.js"}, "--legal-comments must be none, inline or eof, not \"Inline\""},
      {{"--source-map=both", "a.js"}, "--source-map must be file or inline, not \"both\""},
      // Flags take no value.
      {{"--compact=1", "a.js"}, "--compact takes no value, not \"1\""},
      {{"--help=x"}, "-h/--help takes no value, not \"x\""},
      // An option given twice with two values.
      {{"--source-map", "--source-map=inline", "a.js"}, "--source-map and --source-map=inline cannot go together"},
      {{"-o", "x.js", "--outfile=y.js", "a.js"}, "-o x.js and --outfile=y.js cannot go together"},
      {{"--legal-comments", "inline", "--legal-comments=eof", "a.js"},
       "--legal-comments inline and --legal-comments=eof cannot go together"},
      // A near miss is named; a name far from every option is not.
      {{"--sourcemap", "a.js"}, "unknown option \"--sourcemap\"; did you mean \"--source-map\"?"},
      {{"--legal-comment=eof", "a.js"}, "unknown option \"--legal-comment\"; did you mean \"--legal-comments\"?"},
      {{"--max_output", "5", "a.js"}, "unknown option \"--max_output\"; did you mean \"--max-output\"?"},
      {{"-compact", "a.js"}, "unknown option \"-compact\"; did you mean \"--compact\"?"},
      {{"--verbsoe", "a.js"}, "unknown option \"--verbsoe\"; did you mean \"--verbose\"?"},
      {{"--out", "dist", "a.js"}, "unknown option \"--out\""},
      {{"-v", "a.js"}, "unknown option \"-v\""},
      {{"--input-source-map", "a.js"}, "--input-source-map goes with --source-map"},
      {{"--source-map", "--input-source-map=m.map", "a.js", "b.js"}, "--input-source-map=FILE takes one input, not 2"},
      {{"--source-map", "--input-source-map=", "a.js"}, "--input-source-map needs a file name, not \"\""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Run(row.args), kExitUsage) << row.message;
    EXPECT_EQ(err_.str(), "trimwell: error: " + row.message + " (see trimwell --help)\n");
    EXPECT_EQ(out_.str(), "");
    for (const char* target : {"a.min.js", "b.min.js", "out.js", "x.js", "y.js", "dist", "a.min.js.map"})
      EXPECT_FALSE(fs::exists(target)) << target << " after " << row.message;
  }
}

// An option given again with the same value is taken once.
TEST_F(CommandLine, OptionGivenTwiceWithOneValue) {
  Put("a.js", "a  =  1");
  const struct {
    std::vector<std::string> args;
    const char* target;
  } rows[] = {
      {{"-o", "out.js", "--outfile=out.js", "a.js"}, "out.js"},
      {{"--outdir=dist", "a.js", "--outdir", "dist"}, "dist/a.js"},
      {{"--legal-comments", "eof", "--legal-comments=eof", "a.js"}, "a.min.js"},
      {{"--max-output=64K", "--max-output", "64K", "a.js"}, "a.min.js"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Run(row.args), kExitOk) << row.target << ": " << err_.str();
    EXPECT_EQ(Get(row.target), "a=1");
    fs::remove(row.target);
  }
}

// After "--" every argument is a path, even one that looks like an option.
TEST_F(CommandLine, DoubleDashEndsTheOptions) {
  Put("-x.js", "x  =  1");
  EXPECT_EQ(Run({"--", "-x.js", "--help"}), kExitFileFailed);
  EXPECT_EQ(Get("-x.min.js"), "x=1");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "trimwell: error: cannot read \"--help\": No such file or directory\n");
}

TEST_F(CommandLine, OutfileTakesTheOneInput) {
  Put("app.js", "var  a = 1;");
  EXPECT_EQ(Run({"-o", "dist.js", "app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("dist.js"), "var a=1;");
  EXPECT_FALSE(fs::exists("app.min.js"));
  EXPECT_EQ(Run({"--outfile=out.js", "-"}, "b  =  2"), kExitOk) << err_.str();
  EXPECT_EQ(Get("out.js"), "b=2");
  // Its folders are made as needed.
  EXPECT_EQ(Run({"-o", "dist/js/app.js", "app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("dist/js/app.js"), "var a=1;");
  EXPECT_EQ(Run({"-o", "dist/in/out.js", "-"}, "c  =  3"), kExitOk) << err_.str();
  EXPECT_EQ(Get("dist/in/out.js"), "c=3");
  EXPECT_EQ(out_.str(), "");
  // The output must not take the input's place.
  EXPECT_EQ(Run({"-o", "./app.js", "app.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: output \"./app.js\" would replace an input\n");
  EXPECT_EQ(Get("app.js"), "var  a = 1;");
}

TEST_F(CommandLine, OutdirKeepsTheFoldersBelowTheCommonOne) {
  fs::create_directories("src/a");
  fs::create_directories("src/b");
  Put("src/a/x.js", "x  =  1");
  Put("src/b/y.js", "y  =  2");
  EXPECT_EQ(Run({"--outdir", "dist/out", "src/a/x.js", "src/b/y.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("dist/out/a/x.js"), "x=1");
  EXPECT_EQ(Get("dist/out/b/y.js"), "y=2");
  EXPECT_EQ(Run({"--outdir=dist", "src/a/x.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("dist/x.js"), "x=1");
  EXPECT_FALSE(fs::exists("src/a/x.min.js"));
  // An output that would replace an input fails for that file alone.
  EXPECT_EQ(Run({"--outdir", "src", "src/a/x.js", "src/b/y.js", "src/b/../a/x.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(),
            "trimwell: error: output \"src/a/x.js\" would replace an input\n"
            "trimwell: error: output \"src/b/y.js\" would replace an input\n"
            "trimwell: error: output \"src/a/x.js\" would replace an input\n");
  EXPECT_EQ(Get("src/a/x.js"), "x  =  1");
}

// --outbase fixes the folder the tree is kept below, so that runs over
// parts of the inputs (as xargs makes them) write one tree.
TEST_F(CommandLine, OutbaseKeepsOneTreeOverSeveralRuns) {
  fs::create_directories("src/a");
  fs::create_directories("src/b");
  Put("src/a/x.js", "x  =  1");
  Put("src/b/y.js", "y  =  2");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> outputs;
  } rows[] = {
      {{"--outbase", "src", "src/a/x.js"}, {"a/x.js"}},
      {{"--outbase=src/", "src/b/y.js"}, {"b/y.js"}},
      {{"--outbase", ".", "src/b/y.js"}, {"src/b/y.js"}},
      {{"--outbase", "src/b/..", "src/a/*.js"}, {"a/x.js"}},
      {{"--outbase", "src/b", "src/b"}, {"y.js"}},
      {{"src/b/y.js"}, {"y.js"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args{"--outdir", "dist"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    EXPECT_EQ(Run(args), kExitOk) << row.args[0] << ": " << err_.str();
    EXPECT_EQ(FilesBelow("dist"), row.outputs) << row.args.back();
    fs::remove_all("dist");
  }
  // An input outside it fails alone.
  EXPECT_EQ(Run({"--outdir", "dist", "--outbase", "src/a", "src/b/y.js", "src/a/x.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: input \"src/b/y.js\" is not below --outbase \"src/a\"\n");
  EXPECT_EQ(FilesBelow("dist"), std::vector<std::string>{"x.js"});
}

// -o - writes the one input to standard output: a file's includes are
// looked for beside it, and a .mjs file is a module, as when it is written
// to a file.
TEST_F(CommandLine, OutfileDashIsStandardOutput) {
  fs::create_directories("sub");
  Put("sub/lib.js", "lib ( )");
  const struct {
    std::string source, text, output;
  } rows[] = {
      {"app.js", "var  a = 1;", "var a=1;"},
      {"sub/app.js", "a;\n$_INCLUDE_FILE_$ lib\n", "a;lib()\r"},
      {"m.mjs", "await / 1 /g", "await/ 1 /g"},
      {"s.js", "await / 1 /g", "await/1/g"},
  };
  for (const auto& row : rows) {
    Put(row.source, row.text);
    EXPECT_EQ(Run({"-o", "-", row.source}), kExitOk) << row.source << ": " << err_.str();
    EXPECT_EQ(out_.str(), row.output) << row.source;
    EXPECT_EQ(err_.str(), "");
    EXPECT_FALSE(fs::exists(trimwell::OutputPathFor(row.source))) << row.source;
  }
  EXPECT_EQ(Run({"--outfile=-", "-"}, "b  =  2"), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), "b=2");
  EXPECT_EQ(Run({"-o", "-", "gone.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot read \"gone.js\": No such file or directory\n");
  Put("bad.js", "x = 'open");
  EXPECT_EQ(Run({"-o", "-", "bad.js"}), kExitFileFailed);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "bad.js:1:5: error: unterminated string literal\n"
            "trimwell: error: no output because of the errors above\n");
}

// --summary: each output's size beside its input's, the total, the time.
TEST_F(CommandLine, SummaryListsEachOutputAndTheTotal) {
  Put("a.js", "var  a  =  1;");
  Put("long-name.js", std::string(2000, ' ') + "b = 2");
  Put("bad.js", "c = 'open");
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string table;
  } rows[] = {
      {{"--summary", "a.js", "long-name.js", "bad.js"}, "",
       "\n"
       "  a.min.js           8 B  from 13 B  62%\n"
       "  long-name.min.js   3 B  from 2.0 KB  0%\n"
       "  ----------------------\n"
       "  2 files           11 B  from 2.0 KB  1%\n"},
      {{"--summary", "-"}, "x  =  1", "\n  <stdout>  3 B  from 7 B  43%\n"},
      {{"--summary", "-o", "out/x.js", "-"}, "x  =  1", "\n  out/x.js  3 B  from 7 B  43%\n"},
      {{"--summary", "bad.js"}, "", "\n  0 files  0 B  from 0 B\n"},
  };
  for (const auto& row : rows) {
    Run(row.args, row.input);
    const std::string err = err_.str();
    const std::size_t table = err.find("\n  ");
    const std::size_t done = err.rfind("\ndone in ");
    ASSERT_NE(table, std::string::npos) << err;
    ASSERT_NE(done, std::string::npos) << err;
    EXPECT_EQ(err.substr(table, done - table), row.table) << row.args.back();
    EXPECT_EQ(err.substr(err.size() - 4), " ms\n");
  }
}

// In colour, each diagnostic shows its source line, with a caret under
// the column (in bytes: a tab stays a tab, a UTF-8 character takes one
// place); the first line says what it says without colour.
TEST_F(CommandLine, ColorShowsTheSourceLineWithACaret) {
  const std::string bold = "\033[1m", red = "\033[1;31m", green = "\033[1;32m", reset = "\033[0m";
  const auto first = [&](const std::string& place, const std::string& message) {
    return bold + place + ": " + red + "error: " + reset + bold + message + reset + "\n";
  };
  const std::string open = "unterminated string literal";
  const struct {
    std::string text, err;
  } rows[] = {
      {"x = 'a", first("<stdin>:1:5", open) + " 1 | x = 'a\n   | " + green + "    ^" + reset + "\n"},
      {"a;\n\tb = \"x", first("<stdin>:2:6", open) + " 2 | \tb = \"x\n   | " + green + "\t    ^" + reset + "\n"},
      {"a;\r\nb;\rc = 'x", first("<stdin>:3:5", open) + " 3 | c = 'x\n   | " + green + "    ^" + reset + "\n"},
      {"a;\xe2\x80\xa8" "c = 'x", first("<stdin>:2:5", open) + " 2 | c = 'x\n   | " + green + "    ^" + reset + "\n"},
      {"s = \"\xc3\xa9\xe2\x82\xac\"; t = 'x",
       first("<stdin>:1:18", open) + " 1 | s = \"\xc3\xa9\xe2\x82\xac\"; t = 'x\n   | " + green + std::string(14, ' ') + "^" +
           reset + "\n"},
      {std::string(100, ' ') + "x = 'a",
       first("<stdin>:1:105", open) + " 1 | ..." + std::string(56, ' ') + "x = 'a\n   | " + green + "..." +
           std::string(60, ' ') + "^" + reset + "\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Run({"--color=always", "-"}, row.text), kExitFileFailed);
    EXPECT_EQ(err_.str(), row.err + "trimwell: error: no output because of the errors above\n") << row.text;
  }
  // A file's lines are read from the file, an include's from the include.
  Put("app.js", "a;\n$_INCLUDE_FILE_$ lib\n");
  Put("lib.js", "ok;\n  q = `x");
  EXPECT_EQ(Run({"--color=always", "app.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str().rfind(first("lib.js:2:7", "unterminated template literal") + " 2 |   q = `x\n   | " + green +
                                 "      ^" + reset + "\n",
                             0),
            0u)
      << err_.str();
  // Without colour (never, and auto away from a terminal) a diagnostic is its line alone.
  for (const char* when : {"--color=never", "--color=auto"}) {
    EXPECT_EQ(Run({when, "-"}, "x = 'a"), kExitFileFailed);
    EXPECT_EQ(err_.str(),
              "<stdin>:1:5: error: unterminated string literal\n"
              "trimwell: error: no output because of the errors above\n");
  }
}

// Whether an output would replace an input goes by the file, whatever
// the spelling of its path: another name of it (a hard link, a name in
// other letter case where the file system ignores case) is the input too,
// and a ".." after a symbolic link leaves the link's target, as the system
// takes it.
TEST_F(CommandLine, WouldReplaceAnInputGoesByTheFileNotItsSpelling) {
  fs::create_directories("src/a");
  fs::create_directories("src/b");
  fs::create_directories("other/o");
  fs::create_directories("other/a");
  fs::create_directories("sub");
  Put("in.js", "in  =  1");
  Put("sub/Src.js", "sub  =  1");
  Put("src/a/x.js", "unrelated  =  1");
  Put("src/b/y.js", "y  =  1");
  Put("other/a/x.js", "x  =  1");
  std::error_code linked;
  fs::create_hard_link("in.js", "hard.js", linked);
  fs::create_directory_symlink("../other/o", "src/olink", linked);
  if (!linked) fs::create_directory_symlink("src", "slink", linked);
  const struct {
    std::vector<std::string> args;
    const char* err;  // none: written
    bool links;       // needs the links
  } rows[] = {
      {{"-o", "hard.js", "in.js"}, "trimwell: error: output \"hard.js\" would replace an input\n", true},
#ifdef _WIN32
      {{"-o", "IN.JS", "in.js"}, "trimwell: error: output \"IN.JS\" would replace an input\n", false},
      {{"--outdir", "SUB", "sub/Src.js"}, "trimwell: error: output \"SUB/Src.js\" would replace an input\n", false},
#endif
      // The second input is other/a/x.js, and its output mirrors that place.
      {{"--outdir", "src", "src/b/y.js", "src/olink/../a/x.js"}, "", true},
      // A ".." that the link does not change keeps the spelling: dist/a, dist/b.
      {{"--outdir", "dist", "slink/a/x.js", "slink/a/../b/y.js"}, "", true},
  };
  for (const auto& row : rows) {
    if (row.links && linked) continue;  // a system without links
    EXPECT_EQ(Run(row.args), *row.err ? kExitFileFailed : kExitOk) << row.args[1];
    EXPECT_EQ(err_.str(), row.err) << row.args[1];
    EXPECT_EQ(Get("in.js"), "in  =  1");
    EXPECT_EQ(Get("sub/Src.js"), "sub  =  1");
    EXPECT_EQ(Get("src/a/x.js"), "unrelated  =  1");
    EXPECT_EQ(Get("other/a/x.js"), "x  =  1");
  }
  if (!linked) {
    EXPECT_EQ(Get("src/other/a/x.js"), "x=1");
    EXPECT_EQ(Get("src/src/b/y.js"), "y=1");
    EXPECT_EQ(Get("dist/a/x.js"), "unrelated=1");
    EXPECT_EQ(Get("dist/b/y.js"), "y=1");
  }
}

// A source map is an output too: no other output may replace it, and under
// -o or --outdir it may not replace an input. Such a clash is an error for
// the file whose output it is; the rest are written, at once or in order.
TEST_F(CommandLine, SourceMapsTakePartInTheChecksOfOutputs) {
  fs::create_directories("src");
  Put("src/app.js", "var  a = 1;");
  Put("src/app.js.map", "{\"old\": 1}");
  Put("q.js", "var  q = 1;");
  Put("q.js.map", "{\"old\": 2}");
  Put("x.js.map", "{\"old\": 3}");
  const struct {
    std::vector<std::string> args;
    const char* err;
    const char* map;  // the map of the first input, which must be its own
  } rows[] = {
      {{"--outdir", "dist", "--source-map", "src/app.js", "src/app.js.map"},
       "trimwell: error: output \"dist/app.js.map\" would replace the source map of \"src/app.js\"\n",
       "dist/app.js.map"},
      {{"--outdir", "dist", "--source-map", "src/app.js.map", "src/app.js"},
       "trimwell: error: output \"dist/app.js.map\" would replace the source map of \"src/app.js\"\n",
       nullptr},
      {{"--source-map", "q.js", "q.js.map"},
       "trimwell: error: output \"q.min.js.map\" would replace the source map of \"q.js\"\n", "q.min.js.map"},
      {{"-o", "x.js", "--source-map", "x.js.map"}, "trimwell: error: output \"x.js.map\" would replace an input\n",
       nullptr},
  };
  for (unsigned threads : {1u, 4u}) {
    BatchThreads = threads;
    for (const auto& row : rows) {
      fs::remove_all("dist");
      EXPECT_EQ(Run(row.args), kExitFileFailed) << row.args[0];
      EXPECT_EQ(err_.str(), row.err) << row.args[0];
      if (row.map != nullptr) {
        EXPECT_NE(Get(row.map).find("\"version\":3"), std::string::npos) << row.map;
      }
      EXPECT_EQ(Get("x.js.map"), "{\"old\": 3}");
    }
  }
  BatchThreads = 0;
}

// A target that exists and is no plain file to replace: a folder, a
// read-only file (for root too), a read-only map. Each is an error found
// before anything is written, and leaves the old files as they were.
TEST_F(CommandLine, TargetsThatCannotBeReplacedAreRefusedBeforeAnyWrite) {
  Put("app.js", "var  a = 1;");
  const struct {
    const char* made;  // what is made in the target's place
    std::vector<std::string> args;
    const char* err;
  } rows[] = {
      {"folder", {"--source-map", "-o", "dir", "app.js"}, "trimwell: error: cannot write \"dir\": Is a directory\n"},
      {"read-only", {"app.js"}, "trimwell: error: cannot write \"app.min.js\": the file is read-only\n"},
      {"read-only", {"--source-map", "app.js"}, "trimwell: error: cannot write \"app.min.js\": the file is read-only\n"},
      {"read-only map", {"--source-map", "app.js"},
       "trimwell: error: cannot write \"app.min.js.map\": the file is read-only\n"},
  };
  for (const auto& row : rows) {
    const std::string made = row.made;
    fs::remove_all("dir");
    for (const char* name : {"app.min.js", "app.min.js.map"}) {
      if (fs::exists(name)) fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
      Put(name, "old");
    }
    if (made == "folder") fs::create_directory("dir");
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (made == "read-only") fs::permissions("app.min.js", writable, fs::perm_options::remove);
    if (made == "read-only map") fs::permissions("app.min.js.map", writable, fs::perm_options::remove);
    EXPECT_EQ(Run(row.args), kExitFileFailed) << made;
    EXPECT_EQ(err_.str(), row.err) << made;
    EXPECT_FALSE(fs::exists("dir.map")) << made;
    EXPECT_EQ(Get("app.min.js"), "old") << made;
    EXPECT_EQ(Get("app.min.js.map"), "old") << made;
    EXPECT_EQ(TemporaryFiles(), 0) << made;
  }
  for (const char* name : {"app.min.js", "app.min.js.map"})
    fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
}

#ifdef _WIN32
// The system's null device is written into, as a FIFO or /dev/null is elsewhere.
TEST_F(CommandLine, TheNullDeviceIsWrittenInto) {
  Put("app.js", "var  a = 1;");
  EXPECT_EQ(Run({"-o", "NUL", "app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(TemporaryFiles(), 0);
}
#endif

// Legal comments of a file and its includes: inline where they stand, or
// once each at the end.
TEST_F(CommandLine, LegalCommentsOption) {
  Put("lib.js", "/*! lib v1 */\nlib();");
  Put("app.js", "/*! app */\n$_INCLUDE_FILE_$ lib\n$_INCLUDE_FILE_$ lib\nmain(); // end\n");
  EXPECT_EQ(Run({"app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("app.min.js"), "lib();\rlib();\rmain();");
  EXPECT_EQ(Run({"--legal-comments", "inline", "app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("app.min.js"), "/*! app */\r/*! lib v1 */lib();\r/*! lib v1 */lib();\rmain();");
  EXPECT_EQ(Run({"--legal-comments=eof", "app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("app.min.js"), "lib();\rlib();\rmain();\n/*! app */\n/*! lib v1 */\n");
}

// A source map beside the output, named at its end, with sources relative
// to the map; or inline; without sources when asked.
TEST_F(CommandLine, SourceMapOption) {
  fs::create_directories("src");
  Put("src/app.js", "var  a = 1;\n");
  EXPECT_EQ(Run({"--source-map", "--outdir", "dist", "src/app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("dist/app.js"), "var a=1;\n//# sourceMappingURL=app.js.map\n");
  EXPECT_EQ(Get("dist/app.js.map"),
            "{\"version\":3,\"file\":\"app.js\",\"sources\":[\"../src/app.js\"],"
            "\"sourcesContent\":[\"var  a = 1;\\n\"],\"names\":[],\"mappings\":\"AAAA,IAAK,EAAI\"}\n");
  EXPECT_EQ(Run({"--source-map", "--no-sources-content", "src/app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("src/app.min.js.map"),
            "{\"version\":3,\"file\":\"app.min.js\",\"sources\":[\"app.js\"],\"names\":[],\"mappings\":\"AAAA,IAAK,EAAI\"}\n");
  EXPECT_EQ(Run({"--source-map=inline", "-"}, "var  b;"), kExitOk) << err_.str();
  EXPECT_EQ(out_.str().rfind("var b;\n//# sourceMappingURL=data:application/json;charset=utf-8;base64,", 0), 0u)
      << out_.str();
  // Without the option nothing changes.
  EXPECT_EQ(Run({"src/app.js"}), kExitOk);
  EXPECT_EQ(Get("src/app.min.js"), "var a=1;");
}

// The map of the input, named by its last sourceMappingURL line or by
// the option, is composed with the output's; one that the comment names but
// that cannot be read is said and left out, a named one is an error, and
// so is a malformed one.
TEST_F(CommandLine, InputSourceMapOption) {
  const auto mapOf = [](const std::string& source) {
    return R"({"version":3,"sources":[")" + source + R"("],"sourcesContent":["let x = 1"],"names":[],"mappings":"AAAA"})";
  };
  fs::create_directories("lib");
  Put("lib/app.js", "var  a = 1;\n//# sourceMappingURL=app.js.map\n");
  Put("lib/app.js.map", mapOf("../src/app.ts"));
  Put("data.js", "var  d;\n//# sourceMappingURL=data:application/json;base64," + Base64(mapOf("d.ts")));
  Put("utf8.js", "var  u;\n//# sourceMappingURL=data:application/json;charset=utf-8;base64," + Base64(mapOf("u.ts")));
  Put("plain.js", "var  p;\n");
  Put("other.map", mapOf("o.ts"));
  Put("gone.js", "var  g;\n//# sourceMappingURL=gone.js.map\n");
  Put("bad.js", "var  b;\n//# sourceMappingURL=bad.js.map\n");
  Put("bad.js.map", R"({"version":3,"sources":[],"mappings":"AAAA"})");
  Put("lib/up.js", "var  u;\n//# sourceMappingURL=../other.map\n");
  Put("tpl.js", "var  t = `\n//# sourceMappingURL=data:application/json;base64," + Base64(mapOf("t.ts")) + "\n`;\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
    const char* map;      // the output's map
    const char* sources;  // its "sources", when written
  } rows[] = {
      {{"--input-source-map", "--source-map", "lib/app.js"}, kExitOk, "", "lib/app.min.js.map", R"(["../src/app.ts"])"},
      {{"--source-map", "--input-source-map", "-o", "out/app.js", "lib/app.js"}, kExitOk, "", "out/app.js.map",
       R"(["../src/app.ts"])"},
      {{"--source-map", "--input-source-map", "data.js"}, kExitOk, "", "data.min.js.map", R"(["d.ts"])"},
      {{"--source-map", "--input-source-map", "utf8.js"}, kExitOk, "", "utf8.min.js.map", R"(["u.ts"])"},
      {{"--source-map", "--input-source-map=other.map", "plain.js"}, kExitOk, "", "plain.min.js.map", R"(["o.ts"])"},
      {{"--source-map", "--input-source-map=other.map", "gone.js"}, kExitOk, "", "gone.min.js.map", R"(["o.ts"])"},
      {{"--source-map", "--input-source-map", "plain.js"}, kExitOk, "", "plain.min.js.map", R"(["plain.js"])"},
      {{"--source-map", "--input-source-map", "tpl.js"}, kExitOk, "", "tpl.min.js.map", R"(["tpl.js"])"},
      {{"--source-map", "--input-source-map", "lib/up.js"}, kExitOk,
       "trimwell: warning: the source map \"other.map\" that \"lib/up.js\" names is outside its folder; it is not "
       "chained\n",
       "lib/up.min.js.map", R"(["up.js"])"},
      {{"--source-map", "--input-source-map=other.map", "lib/up.js"}, kExitOk, "", "lib/up.min.js.map",
       R"(["../o.ts"])"},
      {{"--source-map", "--input-source-map", "gone.js"}, kExitOk,
       "trimwell: warning: cannot read the source map \"gone.js.map\" that \"gone.js\" names: No such file or "
       "directory; it is not chained\n",
       "gone.min.js.map", R"(["gone.js"])"},
      {{"--source-map", "--input-source-map=none.map", "plain.js"}, kExitFileFailed,
       "trimwell: error: cannot read \"none.map\": No such file or directory\n", "plain.min.js.map", nullptr},
      {{"--source-map", "--input-source-map", "bad.js"}, kExitFileFailed,
       "trimwell: error: malformed source map \"bad.js.map\": mappings: source 0 out of range on line 1\n",
       "bad.min.js.map", nullptr},
  };
  for (const auto& row : rows) {
    fs::remove(row.map);
    const std::string what = ::testing::PrintToString(row.args);
    EXPECT_EQ(Run(row.args), row.status) << what;
    EXPECT_EQ(err_.str(), row.err) << what;
    if (row.sources == nullptr) {
      EXPECT_FALSE(fs::exists(row.map)) << what;
      continue;
    }
    const std::string map = Get(row.map);
    EXPECT_NE(map.find(std::string("\"sources\":") + row.sources), std::string::npos) << what << ": " << map;
  }
  // Standard input: the comment's data URL, into an inline map.
  EXPECT_EQ(Run({"--source-map=inline", "--input-source-map", "-"}, Get("data.js")), kExitOk) << err_.str();
  std::string warning;
  const std::optional<InputSourceMap> inlined =
      LoadInputMap({InputMapRequest::Kind::Comment, {}}, out_.str(), "<stdin>", warning);
  ASSERT_TRUE(inlined) << out_.str();
  EXPECT_EQ(inlined->sources.at(0).name, (fs::current_path() / "d.ts").generic_string());
}

// The input map that an output's map is composed with is an input of the
// job: neither the output nor its map may replace it, whether the option
// or the input's comment names it, and however the path is spelled; a
// second run would otherwise compose the map with itself.
TEST_F(CommandLine, OutputsThatWouldReplaceTheInputMapAreRefused) {
  const std::string map = R"({"version":3,"sources":["in.ts"],"mappings":"AAAA"})";
  Put("plain.js", "var  p;\n");
  Put("self.js", "var  s;\n//# sourceMappingURL=self.min.js.map\n");
  Put("up.js", "var  u;\n//# sourceMappingURL=./sub/../out.js.map\n");
  const struct {
    std::vector<std::string> args;
    const char* inputMap;
    const char* output;  // the output that would replace it
  } rows[] = {
      {{"--source-map", "--input-source-map=in.map", "-o", "in.map", "plain.js"}, "in.map", "in.map"},
      {{"--source-map", "--input-source-map=./in.map", "-o", "in", "plain.js"}, "in.map", "in.map"},
      {{"--source-map", "--input-source-map=plain.min.js.map", "plain.js"}, "plain.min.js.map", "plain.min.js.map"},
      {{"--source-map", "--input-source-map", "self.js"}, "self.min.js.map", "self.min.js.map"},
      {{"--source-map", "--input-source-map", "-o", "out.js", "up.js"}, "out.js.map", "out.js.map"},
  };
  for (const auto& row : rows) {
    Put(row.inputMap, map);
    const std::string what = ::testing::PrintToString(row.args);
    EXPECT_EQ(Run(row.args), kExitFileFailed) << what;
    EXPECT_EQ(err_.str(), std::string("trimwell: error: output \"") + row.output + "\" would replace its input source map\n")
        << what;
    EXPECT_EQ(Get(row.inputMap), map) << what;
    fs::remove(row.inputMap);
  }
  EXPECT_FALSE(fs::exists("in") || fs::exists("plain.min.js") || fs::exists("self.min.js") || fs::exists("out.js"));
}

#ifndef _WIN32
// Names that a URL cannot hold as they are, or that hold a line break: the
// comment names the map, and "sources" the input, percent-encoded, under -o,
// --outdir and beside the input alike; the output is the program and the
// comment, whatever the names.
TEST_F(CommandLine, SourceMapUrlsArePercentEncoded) {
  const std::string code = "o\nconsole.log(\"x\");y";
  const struct {
    std::string input;
    std::vector<std::string> where;  // the options that place the output
    std::string target, url, source;
  } rows[] = {
      {"app.js", {"-o", code + ".js"}, code + ".js", "o%0Aconsole.log(%22x%22);y.js.map", "app.js"},
      {code + ".js", {"--outdir", "dist"}, "dist/" + code + ".js", "o%0Aconsole.log(%22x%22);y.js.map",
       "../o%0Aconsole.log(%22x%22);y.js"},
      {"a b#c%20?.js", {}, "a b#c%20?.min.js", "a%20b%23c%2520%3F.min.js.map", "a%20b%23c%2520%3F.js"},
      {"cr\rlf\n.js", {"-o", "out/x\xE2\x80\xA8y.js"}, "out/x\xE2\x80\xA8y.js", "x%E2%80%A8y.js.map", "../cr%0Dlf%0A.js"},
      {"c:a.js", {}, "c:a.min.js", "./c:a.min.js.map", "./c:a.js"},
  };
  for (const auto& row : rows) {
    Put(row.input, "var  a = 1;\n");
    std::vector<std::string> args = row.where;
    args.push_back("--source-map");
    args.push_back(row.input);
    ASSERT_EQ(Run(args), kExitOk) << row.input << ": " << err_.str();
    EXPECT_EQ(Get(row.target), "var a=1;\n//# sourceMappingURL=" + row.url + "\n") << row.input;
    EXPECT_NE(Get(row.target + ".map").find("\"sources\":[\"" + row.source + "\"]"), std::string::npos)
        << row.input << ": " << Get(row.target + ".map");
  }
}
#endif

// Bytes that are no UTF-8 stay in the output as they are; the map, which
// is JSON and so UTF-8, has U+FFFD for each invalid part, and counts the
// output's and the source's columns as a decoder reads them.
TEST_F(CommandLine, SourceMapOfATextThatIsNoUtf8) {
  Put("bad.js", "s = '\x80\x80' + x\n");
  EXPECT_EQ(Run({"--source-map", "bad.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("bad.min.js"), "s='\x80\x80'+x \n//# sourceMappingURL=bad.min.js.map\n");
  EXPECT_EQ(Get("bad.min.js.map"),
            "{\"version\":3,\"file\":\"bad.min.js\",\"sources\":[\"bad.js\"],"
            "\"sourcesContent\":[\"s = '\xEF\xBF\xBD\xEF\xBF\xBD' + x\\n\"],\"names\":[],\"mappings\":\"AAAA,EAAI,GAAG,EAAI\"}\n");
}

TEST_F(CommandLine, CompactDropsWhatTheProgramDoesNotNeed) {
  Put("app.js", "if (a) {\n  b();\n}\nc(); // c\nd()");
  EXPECT_EQ(Run({"app.js"}), kExitOk);
  EXPECT_EQ(Get("app.min.js"), "if(a){b();}\nc(); d()");
  EXPECT_EQ(Run({"--compact", "app.js"}), kExitOk);
  EXPECT_EQ(Get("app.min.js"), "if(a){b()}c();d()");
}

// An include names a file beside the including file, else one in the
// working folder; --verbose lists what each read.
TEST_F(CommandLine, IncludesAreLookedForBesideTheIncludingFileFirst) {
  fs::create_directories("proj");
  fs::create_directories("other");
  Put("proj/app.js", "a();\n$_INCLUDE_FILE_$ lib\n$_INCLUDE_FILE_$ shared\n");
  Put("proj/lib.js", "projLib();\n$_INCLUDE_FILE_$ helper\n");
  Put("proj/helper.js", "projHelper();");
  Put("other/lib.js", "otherLib();");
  Put("other/shared.js", "shared();");
  Put("other/helper.js", "otherHelper();");
  fs::current_path("other");
  EXPECT_EQ(Run({"--verbose", "../proj/app.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("../proj/app.min.js"), "a();projLib();projHelper();\r\rshared();\r");
  EXPECT_EQ(err_.str(),
            "trimwell: ../proj/app.js includes \"../proj/lib.js\"\n"
            "trimwell: ../proj/app.js includes \"../proj/helper.js\"\n"
            "trimwell: ../proj/app.js includes \"shared.js\"\n");
  // Standard input looks in the working folder.
  EXPECT_EQ(Run({"-"}, "$_INCLUDE_FILE_$ lib\n"), kExitOk);
  EXPECT_EQ(out_.str(), "otherLib();\r");
}

// Ten includes in each of five levels: each file is read and minified once,
// and the output such includes may grow to is bounded.
TEST_F(CommandLine, IncludesThatFanOutAreMinifiedOnceAndBounded) {
  for (int level = 0; level < 5; ++level) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "$_INCLUDE_FILE_$ l" + std::to_string(level + 1) + "\n";
    Put("l" + std::to_string(level) + ".js", text);
  }
  Put("l5.js", "x;");
  EXPECT_EQ(Run({"--verbose", "l0.js"}), kExitOk) << err_.str();
  const std::string out = Get("l0.min.js");
  std::size_t copies = 0;
  for (std::size_t at = out.find("x;"); at != std::string::npos; at = out.find("x;", at + 1)) ++copies;
  EXPECT_EQ(copies, 100000u);
  const std::string listed = err_.str();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 5) << listed;
  Put("l0.min.js", "old");
  EXPECT_EQ(Run({"--max-output", "64K", "l0.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str().rfind("trimwell: error: output would pass 65536 bytes at the include of \"l", 0), 0u)
      << err_.str();
  EXPECT_EQ(Get("l0.min.js"), "old");
}

TEST_F(CommandLine, AtMostTwentyDiagnosticsAFile) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "$_INCLUDE_FILE_$ none\n";
  Put("app.js", text);
  EXPECT_EQ(Run({"app.js"}), kExitFileFailed);
  const std::string err = err_.str();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 22) << err;
  EXPECT_NE(err.find("app.js:20:18: error: cannot read include \"none.js\""), std::string::npos) << err;
  EXPECT_EQ(err.find("app.js:21:"), std::string::npos) << err;
  EXPECT_NE(err.find("\n... and 5 more\ntrimwell: error: \"app.min.js\" not written"), std::string::npos) << err;
}

#ifndef _WIN32
// Standard input that cannot be read fails as a file does: a message with
// the reason, nothing written for it, and the other files go on. (A folder
// opens as a stream here, and its reads fail.)
TEST_F(CommandLine, StandardInputThatCannotBeReadFails) {
  Put("a.js", "a  =  1");
  fs::create_directory("folder");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-"}, {"-o", "out.js", "-"}, {"a.js", "-"}}) {
    std::ifstream folder("folder");
    out_.str("");
    err_.str("");
    EXPECT_EQ(RunCommandLine(args, folder, out_, err_), kExitFileFailed) << args[0];
    EXPECT_EQ(err_.str(), "trimwell: error: cannot read standard input: Is a directory\n");
    EXPECT_EQ(out_.str(), "");
    EXPECT_FALSE(fs::exists("out.js"));
  }
  EXPECT_EQ(Get("a.min.js"), "a=1");
}
#endif

TEST_F(CommandLine, StandardInputOutOfMemoryEndsLikeAFile) {
  calls::TestWordHook = [](std::string_view w, WordInfo info, CompileScriptData* u) {
    if (w == "boom") throw std::bad_alloc();
    return JsNextWord(w, info, u);
  };
  Put("a.js", "a");
  Put("b.js", "b");
  EXPECT_EQ(Run({"a.js", "-", "b.js"}, "boom"), kExitCrashed);
  EXPECT_EQ(err_.str(),
            "trimwell: error: <stdin>: out of memory\n"
            "trimwell: written: a.min.js\n"
            "trimwell: not written: b.min.js\n");
  EXPECT_EQ(out_.str(), "");
  calls::TestWordHook = nullptr;
}

// A name whose temporary file would pass the 255 bytes of a file name
// with the target's name in it gets a shorter one.
TEST_F(CommandLine, LongNamesAreWritten) {
  for (std::size_t length : {220u, 236u, 248u}) {
    const std::string name = std::string(length - 3, 'n') + ".js";
    Put(name, "a  =  1");
    EXPECT_EQ(Run({name}), kExitOk) << length << ": " << err_.str();
    EXPECT_EQ(Get(trimwell::OutputPathFor(name)), "a=1");
  }
  EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(CommandLine, NamesWithSpacesNonAsciiAndCrLf) {
  Put("přehled.js", "a = 1;\r\nb = 2\r\n");
  Put("данные.js", "x = 'y';");
  Put("with space.js", "z  =  3");
  EXPECT_EQ(Run({"přehled.js", "данные.js", "with space.js"}), kExitOk)
      << err_.str();
  EXPECT_EQ(Get("přehled.min.js"), "a=1;b=2 ");
  EXPECT_EQ(Get("данные.min.js"), "x='y';");
  EXPECT_EQ(Get("with space.min.js"), "z=3");
#ifdef _WIN32
  fs::create_directory("sub dir");
  Put("sub dir\\w.js", "w = 1;");
  EXPECT_EQ(Run({"sub dir\\w.js"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("sub dir\\w.min.js"), "w=1;");
#endif
}

// Independent files go to a pool of threads; what is said, and the status,
// are those of the run in order.
TEST_F(CommandLine, ParallelBatchReportsInArgumentOrder) {
  BatchThreads = 4;
  std::vector<std::string> args;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i) + ".js";
    if (i % 7 == 3) {
      expected += "trimwell: error: cannot read \"" + name + "\": No such file or directory\n";
    } else {
      Put(name, "x" + std::to_string(i) + "  =  '" + std::string(static_cast<std::size_t>(i) * 1000, 'y') + "';\n");
    }
    if (i % 7 == 5) {
      Put(name, "s = 'open" + std::to_string(i));
      expected += name + ":1:5: error: unterminated string literal\n";
      expected += "trimwell: error: \"f" + std::to_string(i) + ".min.js\" not written because of the errors above\n";
    }
    args.push_back(name);
  }
  EXPECT_EQ(Run(args), kExitFileFailed);
  EXPECT_EQ(err_.str(), expected);
  EXPECT_EQ(Get("f1.min.js"), "x1='" + std::string(1000, 'y') + "';");
  EXPECT_EQ(Get("f39.min.js").size(), 39000u + 7);  // x39='...';
  BatchThreads = 0;
}

TEST_F(CommandLine, DependentFilesRunInOrder) {
  BatchThreads = 4;
  Put("a", "a  =  1 ;");
  // The target of "a" is the second argument: that one must see it written.
  EXPECT_EQ(Run({"a", "a.min", "a"}), kExitOk) << err_.str();
  EXPECT_EQ(Get("a.min"), "a=1;");
  EXPECT_EQ(Get("a.min.min"), "a=1;");
  BatchThreads = 0;
}

TEST_F(CommandLine, UnexpectedFailureEndsTheBatchInOrder) {
  BatchThreads = 4;
  calls::TestWordHook = [](std::string_view w, WordInfo info, CompileScriptData* u) {
    if (w == "boom") throw std::bad_alloc();
    return JsNextWord(w, info, u);
  };
  Put("a.js", "a");
  Put("b.js", "boom");
  Put("c.js", "c");
  EXPECT_EQ(Run({"a.js", "gone.js", "b.js", "c.js"}), kExitCrashed);
  // What was written and what not: c.js may have been done on another thread.
  const std::string err = err_.str();
  const std::string start =
      "trimwell: error: cannot read \"gone.js\": No such file or directory\n"
      "trimwell: error: b.js: out of memory\n";
  EXPECT_TRUE(err == start + "trimwell: written: a.min.js\ntrimwell: not written: gone.min.js, b.min.js, c.min.js\n" ||
              err == start + "trimwell: written: a.min.js, c.min.js\ntrimwell: not written: gone.min.js, b.min.js\n")
      << err;
  EXPECT_EQ(Get("a.min.js"), "a");
  EXPECT_FALSE(fs::exists("b.min.js"));
  calls::TestWordHook = nullptr;
  BatchThreads = 0;
}

#ifndef _WIN32
// SIGINT, SIGTERM or SIGHUP while targets are being written, by one thread
// or several: the old targets stay and no temporary file is left. The batch
// runs in a child process, which the signal ends.
TEST_F(CommandLine, SignalDuringWriteLeavesOldTargetAndNoTemporaryFile) {
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back("big" + std::to_string(i) + ".js");
    Put(files.back(), std::string(1 << 20, 'x') + ";");
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (unsigned threads : {1u, 4u}) {
      for (const std::string& f : files) Put(trimwell::OutputPathFor(f), "old target");
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        static int signalToSend;
        static std::atomic<int> chunks{0};
        signalToSend = sig;
        BatchThreads = threads;
        // Some chunks into the batch, with several writes under way.
        calls::TestWriteFaults.afterChunk = [] {
          if (++chunks == 40) raise(signalToSend);
        };
        std::ostringstream out, err;
        std::istringstream in;
        RunCommandLine(files, in, out, err);
        _exit(99);  // not reached: the signal ends the child
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), sig);
      for (const std::string& f : files) {
        const std::string target = Get(trimwell::OutputPathFor(f));
        EXPECT_TRUE(target == "old target" || target.size() == (1u << 20) + 1) << f;
      }
      EXPECT_EQ(TemporaryFiles(), 0) << "signal " << sig << ", " << threads << " threads";
    }
  }
}

// Once a signal is ending the program, no temporary file is made.
TEST_F(CommandLine, NoWriteStartsAfterTheSignal) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    file_access::RemoveTemporaryFiles();  // as the signal handler does
    std::string error;
    const bool written = file_access::WriteWholeFile("late.js", "x", error);
    _exit(!written && error == "stopped by a signal" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists("late.js"));
  EXPECT_EQ(TemporaryFiles(), 0);
}

// An output and its source map are written whole before either replaces
// its old file: a signal while they are written leaves the old pair, one
// between the two renames the new pair; a full disk leaves the old pair.
TEST_F(CommandLine, AnOutputAndItsMapAreReplacedTogether) {
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back("big" + std::to_string(i) + ".js");
    Put(files.back(), std::string(300000, 'x') + ";");
  }
  const auto pairsAgree = [&] {
    for (const std::string& f : files) {
      const std::string target = trimwell::OutputPathFor(f);
      const bool newCode = Get(target) != "old target", newMap = Get(target + ".map") != "old map";
      EXPECT_EQ(newCode, newMap) << target;
    }
  };
  const struct {
    int chunk;   // the signal comes after this many chunks written ...
    int rename;  // ... or before this rename of an output's second file
  } rows[] = {{3, -1}, {7, -1}, {12, -1}, {-1, 1}};
  for (const auto& row : rows) {
    for (unsigned threads : {1u, 4u}) {
      for (const std::string& f : files) {
        Put(trimwell::OutputPathFor(f), "old target");
        Put(trimwell::OutputPathFor(f) + ".map", "old map");
      }
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        static int at;
        static std::atomic<int> seen{0};
        BatchThreads = threads;
        at = row.chunk >= 0 ? row.chunk : row.rename;
        if (row.chunk >= 0)
          calls::TestWriteFaults.afterChunk = [] {
            if (++seen == at) raise(SIGTERM);
          };
        else
          calls::TestWriteFaults.beforeRename = [](std::size_t index) {
            if (static_cast<int>(index) == at) raise(SIGTERM);
          };
        std::vector<std::string> args{"--source-map"};
        args.insert(args.end(), files.begin(), files.end());
        std::ostringstream out, err;
        std::istringstream in;
        RunCommandLine(args, in, out, err);
        _exit(99);  // not reached: the signal ends the child
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      pairsAgree();
      EXPECT_EQ(TemporaryFiles(), 0) << row.chunk << ", " << threads << " threads";
    }
  }
  // The disk fills up after the map is written, before its output is.
  Put("big0.min.js", "old target");
  Put("big0.min.js.map", "old map");
  calls::TestWriteFaults.failAfter = 4096;
  EXPECT_EQ(Run({"--source-map", "--no-sources-content", "big0.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot write \"big0.min.js\": No space left on device\n");
  EXPECT_EQ(Get("big0.min.js.map"), "old map");
  EXPECT_EQ(TemporaryFiles(), 0);
}

// A file-size limit (ulimit -f) fails a write as a full disk does: a
// message, status 1, no temporary file, the old target kept. The batch runs
// in a child, with the signal the limit sends at its default.
TEST_F(CommandLine, FileSizeLimitIsAWriteError) {
  Put("big.js", std::string(1 << 20, 'x') + ";");
  Put("big.min.js", "old target");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{1 << 16, 1 << 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    std::istringstream in;
    const int status = RunCommandLine({"big.js"}, in, out, err);
    _exit(status == kExitFileFailed && err.str() == "trimwell: error: cannot write \"big.min.js\": File too large\n" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(Get("big.min.js"), "old target");
  EXPECT_EQ(TemporaryFiles(), 0);
}

// A target that is a FIFO or a character device is written into, and stays
// what it was; a FIFO that no process reads is an error, and stays too.
TEST_F(CommandLine, TargetsThatAreNoRegularFilesAreWrittenInto) {
  Put("app.js", "var  a = 1;");
  ASSERT_EQ(mkfifo("read.fifo", 0600), 0);
  ASSERT_EQ(mkfifo("unread.fifo", 0600), 0);
  const int reader = open("read.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Run({"-o", "read.fifo", "app.js"}), kExitOk) << err_.str();
  char got[64] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 8);
  EXPECT_EQ(std::string(got), "var a=1;");
  close(reader);
  EXPECT_EQ(Run({"-o", "unread.fifo", "app.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot write \"unread.fifo\": no process reads the FIFO\n");
  // No map beside one: a FIFO or device has no folder of its own to hold it.
  EXPECT_EQ(Run({"-o", "read.fifo", "--source-map", "app.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: no source map beside \"read.fifo\", which is no regular file "
                        "(--source-map=inline puts the map in the output)\n");
  EXPECT_FALSE(fs::exists("read.fifo.map"));
  for (const char* fifo : {"read.fifo", "unread.fifo"}) EXPECT_TRUE(fs::is_fifo(fifo)) << fifo;
  // A device like /dev/null, made here.
  if (mknod("null.dev", S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no devices made here";
  EXPECT_EQ(Run({"-o", "null.dev", "app.js"}), kExitOk) << err_.str();
  EXPECT_TRUE(fs::is_character_file("null.dev"));
  EXPECT_EQ(TemporaryFiles(), 0);
}

// A source whose size changes while it is read; /proc files announce size 0.
TEST_F(CommandLine, SourceThatGrowsWhileReadFails) {
  EXPECT_EQ(Run({"/proc/self/status"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot read \"/proc/self/status\": file grew while being read\n");
}

// The target's folder disappears while its file is being minified: an error
// for that file, and the rest go on.
TEST_F(CommandLine, TargetFolderRemovedMidBatch) {
  BatchThreads = 1;
  fs::create_directory("gone");
  Put("gone/a.js", "removeFolder();");
  Put("b.js", "b();");
  calls::TestWordHook = [](std::string_view w, WordInfo info, CompileScriptData* u) {
    if (w == "removeFolder") fs::remove_all("gone");
    return JsNextWord(w, info, u);
  };
  EXPECT_EQ(Run({"gone/a.js", "b.js"}), kExitFileFailed);
  EXPECT_EQ(err_.str(), "trimwell: error: cannot write \"gone/a.min.js\": No such file or directory\n");
  EXPECT_EQ(Get("b.min.js"), "b();");
  calls::TestWordHook = nullptr;
  BatchThreads = 0;
}

TEST_F(CommandLine, FifoAndDeviceSourcesFailWithoutHanging) {
  ASSERT_EQ(mkfifo("pipe.js", 0600), 0);
  EXPECT_EQ(Run({"pipe.js", "/dev/null"}), kExitFileFailed);
  EXPECT_EQ(err_.str(),
            "trimwell: error: cannot read \"pipe.js\": not a regular file\n"
            "trimwell: error: cannot read \"/dev/null\": not a regular file\n");
}

// A few runs of the real program.
class Binary : public CommandLine {
 protected:
  static int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(Binary, RunsFilesAndStandardInput) {
  Put("a.js", "a = 1;  // one\n");
  Put("b.js", "b = 2;");
  Put("b.min.js", "old");
  EXPECT_EQ(Shell(std::string(TRIMWELL_BINARY) + " a.js missing.js > out.txt 2> err.txt"), 1);
  EXPECT_EQ(Get("a.min.js"), "a=1;");
  EXPECT_EQ(Get("out.txt"), "");
  EXPECT_EQ(Get("err.txt"), "trimwell: error: cannot read \"missing.js\": No such file or directory\n");
  EXPECT_EQ(Shell(std::string(TRIMWELL_BINARY) + " a.js b.js a.js"), 0);
  EXPECT_EQ(Get("b.min.js"), "b=2;");
  EXPECT_EQ(Shell("printf 'x  =  1' | " + std::string(TRIMWELL_BINARY) + " - > out.txt"), 0);
  EXPECT_EQ(Get("out.txt"), "x=1");
  EXPECT_EQ(Shell(std::string(TRIMWELL_BINARY) + " --help > out.txt"), 0);
  EXPECT_EQ(Get("out.txt").rfind("Usage: trimwell", 0), 0u);
  for (const char* flag : {"--help", "--version"})
    EXPECT_EQ(Shell(std::string(TRIMWELL_BINARY) + " " + flag + " > /dev/full 2> err.txt"), 1) << flag;
  EXPECT_EQ(Get("err.txt"), "trimwell: error: cannot write standard output\n");
}

// Standard input that is a folder or closed: status 1 and the reason; the
// other files are written.
TEST_F(Binary, StandardInputThatCannotBeReadFails) {
  Put("a.js", "a  =  1");
  const struct {
    const char* args;
    const char* reason;
  } rows[] = {
      {"- < .", "Is a directory"},
      {"- <&-", "Bad file descriptor"},
      {"-o out.js - < .", "Is a directory"},
      {"a.js - <&-", "Bad file descriptor"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Shell(std::string(TRIMWELL_BINARY) + " " + row.args + " > stdout.txt 2> err.txt"), kExitFileFailed)
        << row.args;
    EXPECT_EQ(Get("err.txt"), "trimwell: error: cannot read standard input: " + std::string(row.reason) + "\n")
        << row.args;
    EXPECT_EQ(Get("stdout.txt"), "");
    EXPECT_FALSE(fs::exists("out.js"));
  }
  EXPECT_EQ(Get("a.min.js"), "a=1");
}

// Standard input without end, under a memory limit: a message and 217, no abort.
TEST_F(Binary, EndlessStandardInputRunsOutOfMemoryCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  EXPECT_EQ(Shell("ulimit -v 400000; " + std::string(TRIMWELL_BINARY) + " - < /dev/zero > out.txt 2> err.txt"),
            kExitCrashed);
  EXPECT_EQ(Get("err.txt"), "trimwell: error: <stdin>: out of memory\n");
  EXPECT_EQ(Get("out.txt"), "");
}
#endif

}  // namespace
