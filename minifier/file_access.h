// Reading and writing whole files. Paths are UTF-8; on Windows they go to the
// system's wide-character functions.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace file_access {

// A UTF-8 path as the system's path (wide characters on Windows).
std::filesystem::path PathOf(const std::string& utf8);

// Reads a regular file whole. On failure returns false and sets `error` to
// the system's reason ("No such file or directory").
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// Replaces the file at `path` with `bytes` atomically: the bytes go to a
// temporary file in the same folder, which is then renamed over the target.
// On failure the old target is untouched, no temporary file is left, and
// `error` holds the reason.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Removes the temporary files of writes in progress. Safe to call from a
// signal handler: a program ended by SIGINT or SIGTERM leaves none behind.
void RemoveTemporaryFiles();

// A stable identity for an existing file (its canonical path), or empty.
std::string FileIdentity(const std::string& path);

// Test seam: when set, WriteWholeFile fails after writing this many bytes of
// the temporary file, as a full disk would. Negative means off.
extern long long FailWriteAfter;
// Test seam: when set, called after each chunk of a temporary file is written
// (chunks of at most 64 KB then), as if the program were interrupted there.
extern void (*AfterWriteChunk)();

}  // namespace file_access
