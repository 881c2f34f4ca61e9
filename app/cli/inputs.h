// The command line's file arguments as the files they stand for.
#pragma once

#include <string>
#include <vector>

// One file to minify, or an argument that stands for none.
struct Input {
  std::string path;   // as the argument spells it, or as found below it
  std::string error;  // why the argument gave no file: "no file matches \"src/*.ts\""
};

// The inputs of the arguments, in their order:
// - an argument that names an existing file (or is "-") is taken as it is;
// - one that names a folder stands for every .js, .mjs and .cjs file below
//   it;
// - one that holds "*" or "?" and names nothing that exists is a pattern:
//   "*" matches any characters of a name, "?" one character, and a part
//   "**" any number of folders (none too);
// - any other is taken as it is (reading it says what is wrong).
// What a folder or a pattern stands for comes in sorted order. Expanding
// passes over names that start with "." unless the pattern's part does,
// folders that are symbolic links below "**" and in a folder's walk, and
// names that hold ".min." (the outputs of earlier runs) unless the
// pattern's last part does. A folder or pattern that stands for no file
// gives one Input with an error.
//
// `roots` gets the folders that expanding started from: a folder argument
// itself, and a pattern's part before its first wildcard ("src" for
// "src/**/*.js"), so that --outdir keeps the tree below them whatever
// files were found.
std::vector<Input> ExpandInputs(const std::vector<std::string>& args, std::vector<std::string>& roots);
