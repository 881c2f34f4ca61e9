// Reading and writing whole files. Paths are UTF-8; on Windows they go to the
// system's wide-character functions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// boundary instead, and the move down costs one more pass in user space,
// far less than the stalls it avoids.
inline constexpr std::size_t kMaxReadSkew = 64;
std::size_t ReadSkew(const void* buffer);

// A file to write: its path and its bytes.
struct Output {
  std::string path;
  std::string_view bytes;
};

// Writes `outputs` whole, all of them or none. Each goes to a temporary file
// beside its target, and only once every one is written are they renamed
// over their targets, in the order given; a signal that ends the program
// once the renames have begun completes them (see RemoveTemporaryFiles). A
// target that exists and is a character device or a FIFO is written into
// instead, after the temporary files and before the renames. Nothing is
// written when a target is a folder, a read-only file or a file of another
// kind, or a FIFO that no process reads. On failure no target has been
// renamed over, no temporary file is left, `failed` is the index of the
// output and `error` the reason.
// `faults` are those a test makes it meet.
struct WriteFaults;
bool WriteFiles(const std::vector<Output>& outputs, std::size_t& failed, std::string& error,
                const WriteFaults* faults = nullptr);

// WriteFiles for one file.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Whether `path` names a character device or a FIFO, which WriteFiles
// writes into rather than replaces.
bool IsWrittenInto(const std::string& path);

// Makes the folders that `path`'s folder lacks; `error` says why it could not.
bool MakeFoldersFor(const std::string& path, std::string& error);

// Removes the temporary files of writes in progress, and lets no new one be
// made; a group of files whose renames have begun is renamed into place
// whole instead. Safe to call from a signal handler: a program ended by
// SIGINT, SIGTERM or SIGHUP leaves no temporary file behind, and no
// output without the rest of its group.
void RemoveTemporaryFiles();

// The identity of an existing file, the same for every name it has (its
// device and inode; its volume and file index on Windows), or empty.
std::string FileIdentity(const std::string& path);

// The identity of the file that `path` names, whether it exists or not: an
// existing file's FileIdentity, else that of its nearest existing folder
// followed by the rest of the path. Two paths that name one file, now or
// once it is written, have the same.
//
// The folders above `path` that were looked up are kept in `known`, when
// given, and taken from it after: the many targets of a batch share a few
// folders, which are looked up once each. The file `path` names itself is
// looked up each time.
using KnownFolders = std::unordered_map<std::string, std::string>;
std::string PathIdentity(const std::string& path, KnownFolders* known = nullptr);

// The faults a test makes WriteFiles meet.
struct WriteFaults {
  // When not negative, writing fails after this many bytes of a temporary
  // file, as on a full disk.
  long long failAfter = -1;
  // When set, called after each chunk of a temporary file is written (chunks
  // of at most 64 KB then), as if the program were interrupted there.
  void (*afterChunk)() = nullptr;
  // When set, called before each rename with the index of its output.
  void (*beforeRename)(std::size_t index) = nullptr;
};

}  // namespace file_access
