#include "minifier/file_access.h"
#include "minifier/large_buffer.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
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

long long FailWriteAfter = -1;
void (*AfterWriteChunk)() = nullptr;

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
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::string& error) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = std::system_category().message(static_cast<int>(GetLastError()));
  return false;
}
#else
// Opens without blocking, so that a FIFO with no writer cannot hang the
// program; the file is then checked to be a regular one before it is read.
int OpenRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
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
// The old target is held open across the rename. Otherwise its last
// reference goes while the rename still holds the folder's lock, and
// freeing its blocks there (half a millisecond for 1 MB on ext4) makes
// the parallel batch's renames into one folder wait on each other (32
// files on eight cores: 40 ms before, 32 ms with the old target held).
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::string& error) {
#if defined(O_PATH)
  const int old = ::open(to.c_str(), O_PATH | O_CLOEXEC);  // opens neither FIFOs nor devices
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

// The temporary files being written, so that a signal that ends the program
// can remove them (see RemoveTemporaryFiles). Fixed slots: the signal handler
// may neither allocate nor lock.
constexpr int kTempSlots = 64;
constexpr std::size_t kTempPathMax = 4096;
char tempPaths[kTempSlots][kTempPathMax];
// 0: free; 1: claimed, path being written; 2: path ready for the handler.
std::atomic<int> tempState[kTempSlots];
// Set once a signal is ending the program: no temporary file is made after.
std::atomic<bool> stopping{false};

// Claims a slot for `path` while it lives; a path too long for a slot, or
// more writers than slots, go without (the file is then only removed on the
// ordinary paths).
class TempRegistration {
 public:
  explicit TempRegistration(const std::filesystem::path& path) {
    const std::string native = path.string();
    if (native.size() >= kTempPathMax) return;
    for (int i = 0; i < kTempSlots; ++i) {
      int expected = 0;
      if (!tempState[i].compare_exchange_strong(expected, 1)) continue;
      std::memcpy(tempPaths[i], native.c_str(), native.size() + 1);
      tempState[i].store(2);  // published only once the whole path is there
      slot_ = i;
      return;
    }
  }
  ~TempRegistration() {
    if (slot_ >= 0) tempState[slot_].store(0);
  }
  TempRegistration(const TempRegistration&) = delete;
  TempRegistration& operator=(const TempRegistration&) = delete;

 private:
  int slot_ = -1;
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

bool MakeFoldersFor(const std::string& path, std::string& error) {
  const std::filesystem::path folder = PathOf(path).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (!ec) return true;
  error = "cannot make the folder of \"" + path + "\": " + ec.message();
  return false;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::filesystem::path target = PathOf(path);
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) {
    error = Reason(EISDIR);
    return false;
  }
  // The temporary file sits beside the target so that the rename stays on
  // one file system; its name starts with a dot and ends with ".tmp", and
  // holds the target's name when that fits in a file name's 255 bytes. It
  // is registered before it is made, so that a signal at any moment finds it.
  std::filesystem::path dir = target.parent_path();
  const std::u8string name = target.filename().u8string();
  std::random_device rd;
  std::filesystem::path temp;
  std::optional<TempRegistration> registered;
  Fd f;
  for (int attempt = 0; attempt < 16 && f.fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    const std::u8string tail(suffix, suffix + std::strlen(suffix));
    const std::u8string full = u8".trimwell-" + name + tail;
    temp = dir / std::filesystem::path(full.size() <= 255 ? full : u8".trimwell" + tail);
    registered.reset();
    registered.emplace(temp);
    if (stopping.load()) {
      error = "stopped by a signal";
      return false;
    }
    f.fd = OpenNew(temp);
    if (f.fd < 0 && errno != EEXIST) break;
  }
  if (f.fd < 0) {
    error = Reason(errno);
    return false;
  }
  const auto fail = [&](std::string why) {
    CloseFd(f.fd);
    f.fd = -1;
    std::filesystem::remove(temp, ec);
    error = std::move(why);
    return false;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    if (FailWriteAfter >= 0) {
      const auto limit = static_cast<std::size_t>(FailWriteAfter);
      if (done >= limit) return fail(Reason(ENOSPC));
      if (chunk > limit - done) chunk = limit - done;
    }
    if (AfterWriteChunk && chunk > 65536) chunk = 65536;
    const long long n = WriteFd(f.fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Reason(errno));
    }
    done += static_cast<std::size_t>(n);
    if (AfterWriteChunk) AfterWriteChunk();
  }
#ifndef _WIN32
  // A replaced target keeps its permission bits.
  struct stat old{};
  if (::stat(target.c_str(), &old) == 0) ::fchmod(f.fd, old.st_mode & 07777);
#endif
  const int fd = f.fd;
  f.fd = -1;
  if (CloseFd(fd) != 0) {
    const int err = errno;
    std::filesystem::remove(temp, ec);
    error = Reason(err);
    return false;
  }
  if (!ReplaceFile(temp, target, error)) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

namespace {

void UnlinkRegistered() {
  for (int i = 0; i < kTempSlots; ++i) {
    if (tempState[i].load() == 2) {
#ifdef _WIN32
      _unlink(tempPaths[i]);
#else
      ::unlink(tempPaths[i]);
#endif
    }
  }
}

}  // namespace

void RemoveTemporaryFiles() {
  stopping.store(true);
  UnlinkRegistered();
  // A writer on another thread may have looked at `stopping` just before it
  // was set and be making its file now: a moment later, that one goes too.
#ifdef _WIN32
  Sleep(20);
#else
  const timespec moment{0, 20 * 1000 * 1000};
  nanosleep(&moment, nullptr);
#endif
  UnlinkRegistered();
}

std::string FileIdentity(const std::string& path) {
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(PathOf(path), ec);
  if (ec) return {};
  const std::u8string s = canonical.generic_u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace file_access
