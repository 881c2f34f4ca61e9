// Minifying one file into its target.
#pragma once

#include <string>
#include <vector>

#include "minifier/javascript.h"

// The target of a source path: ".min" goes before the first "." of the file
// name, ignoring the dots that start it, or at the end when there is none.
//   app.js -> app.min.js     lib.ui.core.js -> lib.min.ui.core.js
//   README -> README.min     web.v2/app.js -> web.v2/app.min.js
//   .eslintrc.js -> .eslintrc.min.js
std::string OutputPathFor(const std::string& path);

// What became of one file.
struct MinifyReport {
  std::string source;
  std::string target;
  bool written = false;
  std::string error;  // why the target was not written, when it was not
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> included;  // the files its includes read, in order
};

// Makes the folders that `target` is to be written in; false, with
// `error`, when they cannot be made.
bool MakeFoldersFor(const std::string& target, std::string& error);

// Minifies `path` into `target`, OutputPathFor(path) when empty; creates the
// target's folders when `makeFolders`. Failures that concern this file are
// in the report; anything unexpected (memory exhausted) is thrown.
MinifyReport MinifyFile(const std::string& path, std::string target = {}, bool makeFolders = false);
