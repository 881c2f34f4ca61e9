// The command line: every argument is a file to minify into its ".min" file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs the batch mode over `args` (the arguments after the program's name)
// and returns the exit status. "-" minifies standard input to standard
// output; "--help" and "--version" print and exit.
int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

extern const char kUsage[];

// Threads for a batch of independent files: 0 means one per core. Tests set it.
extern unsigned BatchThreads;
