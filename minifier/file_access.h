// Reading and writing whole files. Paths are UTF-8; on Windows they go to the
// system's wide-character functions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace file_access {

// A UTF-8 path as the system's path (wide characters on Windows).
std::filesystem::path PathOf(const std::string& utf8);

// Reads a regular file whole. On failure returns false and sets `error` to
// the system's reason ("No such file or directory").
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// Where in a buffer ReadWholeFile has the system put a file's bytes: 0, or
// up to kMaxReadSkew bytes on, after which it moves them down. The system
// copies from its page cache with `rep movsb`, which runs five times slower
// when the destination sits 1 to 31 bytes past the source within a 4 KiB
// page: each load waits on the store just before it (4K aliasing). The
// source is page-aligned, and malloc's large blocks start 16 bytes past a
// page boundary, just so. A buffer there is read 64 bytes past a page
// boundary instead, and the move down costs one pass in user space (5.8
// against 1.4 GB/s, read and move together).
inline constexpr std::size_t kMaxReadSkew = 64;
std::size_t ReadSkew(const void* buffer);

// Replaces the file at `path` with `bytes` atomically: the bytes go to a
// temporary file in the same folder, which is then renamed over the target.
// On failure the old target is untouched, no temporary file is left, and
// `error` holds the reason.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Makes the folders that `path`'s folder lacks; `error` says why it could not.
bool MakeFoldersFor(const std::string& path, std::string& error);

// Removes the temporary files of writes in progress, and lets no new one be
// made. Safe to call from a signal handler: a program ended by SIGINT,
// SIGTERM or SIGHUP leaves none behind.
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
