// The command line: options, then the files to minify.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs the batch mode over `args` (the arguments after the program's name)
// and returns the exit status (see exit_codes.h). Each file goes into its
// ".min" file beside it unless -o or --outdir says otherwise; "-" minifies
// standard input to standard output.
int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

// The text of --help.
std::string UsageText();

// Threads for a batch of independent files: 0 means one per core. Tests set it.
extern unsigned BatchThreads;
