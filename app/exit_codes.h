// The program's exit statuses, all in one place.
#pragma once

enum ExitCode : int {
  kExitOk = 0,          // every file was written (or help, version, the window closed)
  kExitFileFailed = 1,  // at least one file could not be minified or written
  kExitUsage = 2,       // the command line was wrong, or the window cannot open here
  kExitCrashed = 217,   // an unexpected exception (memory exhausted, ...) ended the batch
};
