#include "minifier/file_access.h"
#include "minifier/large_buffer.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace file_access {

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}


namespace {

std::string Reason(int err) { return std::strerror(err); }

#ifdef _WIN32
int OpenRead(const std::string& path) {
  return _wopen(PathOf(path).c_str(), _O_RDONLY | _O_BINARY);
}
int OpenNew(const std::filesystem::path& p) {
  return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
using StatBuf = struct _stat64;
int StatFd(int fd, StatBuf& st) { return _fstat64(fd, &st); }
long long ReadFd(int fd, char* buf, std::size_t n) {
  return _read(fd, buf, static_cast<unsigned>(n > (1u << 30) ? (1u << 30) : n));
}
long long WriteFd(int fd, const char* buf, std::size_t n) {
  return _write(fd, buf, static_cast<unsigned>(n > (1u << 30) ? (1u << 30) : n));
}
int CloseFd(int fd) { return _close(fd); }
bool IsRegular(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool IsDirectory(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
// The system's devices (NUL, CON) and named pipes have no file to stat:
// what the system opens for the name says what they are.
int StatPath(const std::filesystem::path& p, StatBuf& st) {
  if (_wstat64(p.c_str(), &st) == 0) return 0;
  const int err = errno;
  const HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = err;
    return -1;
  }
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
    errno = err;
    return -1;
  }
  st = StatBuf{};
  st.st_mode = static_cast<unsigned short>((type == FILE_TYPE_CHAR ? _S_IFCHR : _S_IFIFO) | _S_IREAD | _S_IWRITE);
  return 0;
}
bool IsWrittenInto(const StatBuf& st) {
  return (st.st_mode & _S_IFMT) == _S_IFCHR || (st.st_mode & _S_IFMT) == _S_IFIFO;
}
bool IsReadOnly(const std::filesystem::path&, const StatBuf& st) { return (st.st_mode & _S_IWRITE) == 0; }
int OpenInto(const std::filesystem::path& p) { return _wopen(p.c_str(), _O_WRONLY | _O_BINARY); }
void KeepMode(int, const StatBuf&) {}
// For the signal handler: no allocation, no lock.
void RenameNow(const wchar_t* from, const wchar_t* to) { MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING); }
void UnlinkNow(const wchar_t* path) { _wunlink(path); }
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to, bool,
                 std::string& error) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = std::system_category().message(static_cast<int>(GetLastError()));
  return false;
}
#else
// Opens without blocking, so that a FIFO with no writer cannot hang the
// program; the file is then checked to be a regular one before it is read.
// A regular file reads the same with O_NONBLOCK, so the flag stays.
int OpenRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }
int OpenNew(const std::filesystem::path& p) {
  return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
using StatBuf = struct stat;
int StatFd(int fd, StatBuf& st) { return ::fstat(fd, &st); }
long long ReadFd(int fd, char* buf, std::size_t n) { return ::read(fd, buf, n); }
long long WriteFd(int fd, const char* buf, std::size_t n) { return ::write(fd, buf, n); }
int CloseFd(int fd) { return ::close(fd); }
bool IsRegular(const StatBuf& st) { return S_ISREG(st.st_mode); }
bool IsDirectory(const StatBuf& st) { return S_ISDIR(st.st_mode); }
int StatPath(const std::filesystem::path& p, StatBuf& st) { return ::stat(p.c_str(), &st); }
bool IsWrittenInto(const StatBuf& st) { return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode); }
// The mode bits decide, so that a read-only file is one for root too;
// access() then says whether this process may write it.
bool IsReadOnly(const std::filesystem::path& p, const StatBuf& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(p.c_str(), W_OK) != 0 && errno == EACCES;
}
// Without blocking: a FIFO that no process reads fails at once (ENXIO)
// rather than waiting for a reader; the writes then block as a pipe's do.
int OpenInto(const std::filesystem::path& p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
// A replaced target keeps its permission bits (`old` is its stat).
void KeepMode(int fd, const StatBuf& old) { ::fchmod(fd, old.st_mode & 07777); }
// For the signal handler: both are async-signal-safe.
void RenameNow(const char* from, const char* to) { ::rename(from, to); }
void UnlinkNow(const char* path) { ::unlink(path); }
// The old target is held open across the rename. Otherwise its last
// reference goes while the rename still holds the folder's lock, and
// freeing its blocks there (half a millisecond for 1 MB on ext4) makes
// the parallel batch's renames into one folder wait on each other.
// A target that did not exist when the write began (`existed` false) has
// nothing to hold.
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to, bool existed,
                 std::string& error) {
#if defined(O_PATH)
  const int old = existed ? ::open(to.c_str(), O_PATH | O_CLOEXEC) : -1;  // opens neither FIFOs nor devices
#else
  const int old = -1;
#endif
  const bool moved = std::rename(from.c_str(), to.c_str()) == 0;
  const int err = errno;
  if (old >= 0) ::close(old);
  if (moved) return true;
  error = Reason(err);
  return false;
}
#endif

// A group of temporary files being written, each to be renamed over its
// target, as the signal handler sees it (see RemoveTemporaryFiles). Its
// paths are set before it is published and never change after.
struct Pending {
  std::vector<std::filesystem::path> temps, targets;
  // Who has the files: the writer, still writing them; the renames, once
  // every file is written (a signal then completes them); or the signal,
  // which came first and removes them. The writer and the handler each move
  // it on from kWriting, and the first to do so decides.
  enum State : int { kWriting, kRenaming, kAbandoned };
  std::atomic<int> state{kWriting};
};

// The table of groups being written: blocks of slots in a chain that grows
// as writers need, and never shrinks, so that every writer at once has its
// slot. The signal handler walks it with atomic operations only, neither
// allocating nor locking.
constexpr int kSlotsPerBlock = 64;
struct SlotBlock {
  std::atomic<Pending*> slots[kSlotsPerBlock] = {};
  std::atomic<SlotBlock*> next{nullptr};
};
SlotBlock firstSlots;
// Set once a signal is ending the program: no temporary file is made after.
std::atomic<bool> stopping{false};

// Holds a slot for a group while it lives. A group is freed only when the
// handler cannot be looking at it: it leaves its slot, then sees that no
// signal has begun to stop the program (else it stays, for the moments
// the program has left).
class Registration {
 public:
  explicit Registration(std::unique_ptr<Pending> group) : group_(group.get()) {
    for (SlotBlock* block = &firstSlots;;) {
      for (std::atomic<Pending*>& slot : block->slots) {
        Pending* none = nullptr;
        if (slot.compare_exchange_strong(none, group_)) {
          group.release();  // the slot has it now
          slot_ = &slot;
          return;
        }
      }
      SlotBlock* next = block->next.load();
      if (next == nullptr) {
        auto fresh = std::make_unique<SlotBlock>();
        if (block->next.compare_exchange_strong(next, fresh.get())) next = fresh.release();
      }
      block = next;
    }
  }
  ~Registration() { Retire(slot_->exchange(nullptr)); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  Pending& group() { return *group_; }
  // Puts `group` in the slot in place of the one there.
  void Replace(std::unique_ptr<Pending> group) {
    group_ = group.release();
    Retire(slot_->exchange(group_));
  }

 private:
  static void Retire(Pending* old) {
    if (!stopping.load()) delete old;
  }
  Pending* group_;
  std::atomic<Pending*>* slot_ = nullptr;
};

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) CloseFd(fd);
  }
};

}  // namespace

std::size_t ReadSkew(const void* buffer) {
  const auto offset = reinterpret_cast<std::uintptr_t>(buffer) % 4096;
  return offset >= 1 && offset < 32 ? kMaxReadSkew - offset : 0;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  Fd f{OpenRead(path)};
  if (f.fd < 0) {
    const int err = errno;
    std::error_code ec;
    // Windows refuses to open a folder with "Permission denied"; say what it is.
    error = Reason(err == EACCES && std::filesystem::is_directory(PathOf(path), ec) ? EISDIR : err);
    return false;
  }
  StatBuf st{};
  if (StatFd(f.fd, st) != 0) {
    error = Reason(errno);
    return false;
  }
  if (IsDirectory(st)) {
    error = Reason(EISDIR);
    return false;
  }
  if (!IsRegular(st)) {
    error = "not a regular file";
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  ReserveLarge(text, size + kMaxReadSkew);
  const std::size_t skew = ReadSkew(text.data());  // the buffer stays where it is from here on
  text.resize(skew + size);
  char* const to = text.data() + skew;
  std::size_t got = 0;
  while (got < size) {
    const long long n = ReadFd(f.fd, to + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Reason(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < size) {
    error = "file shrank while being read";
    return false;
  }
  char extra;
  long long more;
  while ((more = ReadFd(f.fd, &extra, 1)) < 0 && errno == EINTR) {
  }
  if (more > 0) {
    error = "file grew while being read";
    return false;
  }
  if (skew != 0) {
    std::memmove(text.data(), to, size);
    text.resize(size);
  }
  return true;
}

bool IsWrittenInto(const std::string& path) {
  StatBuf st{};
  return StatPath(PathOf(path), st) == 0 && IsWrittenInto(st);
}

bool MakeFoldersFor(const std::string& path, std::string& error) {
  const std::filesystem::path folder = PathOf(path).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (!ec) return true;
  error = "cannot make the folder of \"" + path + "\": " + ec.message();
  return false;
}

namespace {

// How an output reaches its target.
enum class Way { Rename, Into };

// What is known of a target before it is written: whether it exists, and
// its stat when it does.
struct Existing {
  bool exists = false;
  StatBuf st{};
};

// How `target` is to be written, or false with the reason it cannot be.
bool WayFor(const std::filesystem::path& target, Way& way, Existing& old, std::string& error) {
  StatBuf& st = old.st;
  way = Way::Rename;
  if (StatPath(target, st) != 0) return true;  // none yet: made by the rename
  old.exists = true;
  if (IsDirectory(st)) {
    error = Reason(EISDIR);
    return false;
  }
  if (!IsRegular(st) && !IsWrittenInto(st)) {
    error = "not a regular file";
    return false;
  }
  if (IsReadOnly(target, st)) {
    error = "the file is read-only";
    return false;
  }
  if (!IsRegular(st)) way = Way::Into;
  return true;
}

// A temporary file's path beside `target`, so that the rename stays on one
// file system: its name starts with a dot and ends with ".tmp", and holds
// the target's name when that fits in a file name's 255 bytes.
// The numbers that make temporary names differ: seeded from the clock, the
// process and where the caller's stack is, which is enough, since a name
// that exists already is replaced by the next (see WriteTemporary). The
// system's random device costs more to open than a small file to write.
class NameNumbers {
 public:
  NameNumbers() {
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto here = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
    std::uint64_t seed = now ^ (here << 16) ^ (static_cast<std::uint64_t>(ProcessId()) << 40);
    seed ^= seed >> 33;
    seed *= 0xff51afd7ed558ccdULL;
    seed ^= seed >> 33;
    engine_.seed(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
  }
  unsigned operator()() { return static_cast<unsigned>(engine_()); }

 private:
  static long ProcessId() {
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
  }
  std::minstd_rand engine_;
};

std::filesystem::path TemporaryFor(const std::filesystem::path& target, NameNumbers& random) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
  const std::u8string tail(suffix, suffix + std::strlen(suffix));
  const std::u8string full = u8".trimwell-" + target.filename().u8string() + tail;
  return target.parent_path() / std::filesystem::path(full.size() <= 255 ? full : u8".trimwell" + tail);
}

// Writes `bytes` to `fd`; 0, or the system's error number.
int WriteAll(int fd, std::string_view bytes, const WriteFaults& faults) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    if (faults.failAfter >= 0) {
      const auto limit = static_cast<std::size_t>(faults.failAfter);
      if (done >= limit) return ENOSPC;
      if (chunk > limit - done) chunk = limit - done;
    }
    if (faults.afterChunk && chunk > 65536) chunk = 65536;
    const long long n = WriteFd(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
    if (faults.afterChunk) faults.afterChunk();
  }
  return 0;
}

// Writes the temporary file `index` of the registered group whole (its
// target's permission bits kept, as `old` has them); 0, or the system's
// error number, with no file left. A name that another file took is
// replaced by a fresh one.
int WriteTemporary(Registration& registration, std::size_t index, std::string_view bytes, const Existing& old,
                   NameNumbers& random, const WriteFaults& faults) {
  Fd f;
  for (int attempt = 0; f.fd < 0; ++attempt) {
    if (stopping.load()) return EINTR;
    f.fd = OpenNew(registration.group().temps[index]);
    if (f.fd >= 0) break;
    if (errno != EEXIST || attempt == 15) return errno;
    auto renamed = std::make_unique<Pending>();
    renamed->temps = registration.group().temps;
    renamed->targets = registration.group().targets;
    renamed->temps[index] = TemporaryFor(renamed->targets[index], random);
    registration.Replace(std::move(renamed));
  }
  int err = WriteAll(f.fd, bytes, faults);
  if (err == 0 && old.exists) KeepMode(f.fd, old.st);
  const int fd = f.fd;
  f.fd = -1;
  if (CloseFd(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    std::error_code ec;
    std::filesystem::remove(registration.group().temps[index], ec);
  }
  return err;
}

// Writes into an existing device or FIFO; 0, or the system's error number.
int WriteInto(const std::filesystem::path& target, std::string_view bytes, const WriteFaults& faults) {
  Fd f{OpenInto(target)};
  if (f.fd < 0) return errno;
  if (const int err = WriteAll(f.fd, bytes, faults)) return err;
  const int fd = f.fd;
  f.fd = -1;
  return CloseFd(fd) != 0 ? errno : 0;
}

// The reason for a write's error number.
std::string WriteReason(int err) {
  if (err == ENXIO) return "no process reads the FIFO";
  if (err == EINTR && stopping.load()) return "stopped by a signal";
  return Reason(err);
}

}  // namespace


bool WriteFiles(const std::vector<Output>& outputs, std::size_t& failed, std::string& error,
                const WriteFaults* given) {
  const WriteFaults none;
  const WriteFaults& faults = given != nullptr ? *given : none;
  std::vector<Way> ways(outputs.size());
  std::vector<Existing> existing(outputs.size());
  std::vector<std::size_t> renamed;  // the outputs that go by a temporary file, in order
  NameNumbers random;
  auto group = std::make_unique<Pending>();
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::filesystem::path target = PathOf(outputs[i].path);
    if (!WayFor(target, ways[i], existing[i], error)) {
      failed = i;
      return false;
    }
    if (ways[i] != Way::Rename) continue;
    renamed.push_back(i);
    group->targets.push_back(target);
    group->temps.push_back(TemporaryFor(target, random));
  }
  // Registered before any file is made, so that a signal at any moment finds them.
  Registration registration(std::move(group));
  std::size_t made = 0;  // temporary files written so far
  const auto fail = [&](std::size_t output, int err) {
    std::error_code ec;
    for (std::size_t k = 0; k < made; ++k) std::filesystem::remove(registration.group().temps[k], ec);
    failed = output;
    error = WriteReason(err);
    return false;
  };
  for (std::size_t k = 0; k < renamed.size(); ++k) {
    if (const int err = WriteTemporary(registration, k, outputs[renamed[k]].bytes, existing[renamed[k]], random, faults)) return fail(renamed[k], err);
    made = k + 1;
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (ways[i] != Way::Into) continue;
    if (stopping.load()) return fail(i, EINTR);
    if (const int err = WriteInto(PathOf(outputs[i].path), outputs[i].bytes, faults)) return fail(i, err);
  }
  // From here a signal renames the files into place, unless one came first.
  int writing = Pending::kWriting;
  if (!registration.group().state.compare_exchange_strong(writing, Pending::kRenaming)) {
    made = renamed.size();
    return fail(renamed.empty() ? 0 : renamed.front(), EINTR);
  }
  for (std::size_t k = 0; k < renamed.size(); ++k) {
    if (faults.beforeRename) faults.beforeRename(renamed[k]);
    if (!ReplaceFile(registration.group().temps[k], registration.group().targets[k], existing[renamed[k]].exists,
                     error)) {
      // A signal that is ending the program renames the group's files
      // itself, and may have taken this one first: the rest are its to
      // rename, not to remove.
      std::error_code ec;
      if (!stopping.load())
        for (std::size_t rest = k; rest < renamed.size(); ++rest)
          std::filesystem::remove(registration.group().temps[rest], ec);
      failed = renamed[k];
      return false;
    }
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::size_t failed = 0;
  return WriteFiles({Output{path, bytes}}, failed, error);
}

namespace {

// The handler's pass over the table: each group's temporary files are
// renamed into place once its renames have begun, else removed.
void SweepRegistered() {
  for (SlotBlock* block = &firstSlots; block != nullptr; block = block->next.load()) {
    for (std::atomic<Pending*>& slot : block->slots) {
      Pending* group = slot.load();
      if (group == nullptr) continue;
      // A group still being written is the handler's from now: its writer
      // removes what it makes after.
      int state = Pending::kWriting;
      const bool commit =
          !group->state.compare_exchange_strong(state, Pending::kAbandoned) &&
          state == Pending::kRenaming;
      for (std::size_t i = 0; i < group->temps.size(); ++i) {
        if (commit)
          RenameNow(group->temps[i].c_str(), group->targets[i].c_str());
        else
          UnlinkNow(group->temps[i].c_str());
      }
    }
  }
}

}  // namespace

void RemoveTemporaryFiles() {
  stopping.store(true);
  SweepRegistered();
  // A writer on another thread may have looked at `stopping` just before it
  // was set and be making its file now: a moment later, that one goes too.
#ifdef _WIN32
  Sleep(20);
#else
  const timespec moment{0, 20 * 1000 * 1000};
  nanosleep(&moment, nullptr);
#endif
  SweepRegistered();
}

std::string FileIdentity(const std::string& path) {
#ifdef _WIN32
  const HANDLE h = CreateFileW(PathOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);  // folders too
  if (h == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!got) return {};
  return std::to_string(info.dwVolumeSerialNumber) + ":" +
         std::to_string((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
#else
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
#endif
}

std::string PathIdentity(const std::string& path, KnownFolders* known) {
  // An existing file is itself, however its path is spelled.
  if (std::string id = FileIdentity(path); !id.empty()) return id;
  std::error_code ec;
  std::filesystem::path existing = std::filesystem::absolute(PathOf(path), ec);
  if (ec) existing = PathOf(path);
  std::filesystem::path rest;
  for (;;) {
    const std::u8string spelled = existing.u8string();
    const std::string key(spelled.begin(), spelled.end());
    std::string id;
    if (rest.empty()) {
      // `path` itself, found missing above.
    } else if (known == nullptr) {
      id = FileIdentity(key);
    } else if (const auto it = known->find(key); it != known->end()) {
      id = it->second;
    } else {
      id = FileIdentity(key);
      known->emplace(key, id);
    }
    if (!id.empty()) {
      if (rest.empty()) return id;
      const std::u8string tail = rest.lexically_normal().generic_u8string();
      return id + "/" + std::string(tail.begin(), tail.end());
    }
    if (!existing.has_relative_path()) {
      const std::u8string whole = (existing / rest).lexically_normal().generic_u8string();
      return std::string(whole.begin(), whole.end());
    }
    rest = existing.filename() / rest;
    existing = existing.parent_path();
  }
}

}  // namespace file_access
