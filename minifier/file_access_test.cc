#include "minifier/file_access.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/test_util.h"

namespace {

TEST(ReadSkew, MovesOnlyBuffersJustPastAPageBoundary) {
  alignas(4096) static char page[2 * 4096];
  const struct {
    std::size_t offset;
    std::size_t skew;
  } cases[] = {{0, 0}, {1, 63}, {16, 48}, {31, 33}, {32, 0}, {48, 0}, {4095, 0}, {4096, 0}, {4096 + 16, 48}};
  for (const auto& c : cases) EXPECT_EQ(file_access::ReadSkew(page + c.offset), c.skew) << c.offset;
}

class ReadWholeFile : public TempFolderTest {};

// The bytes come out as they are whether the buffer is read at a skew or
// not, and whatever it held before.
TEST_F(ReadWholeFile, GivesTheFileExactlyWhereverTheBufferLies) {
  std::string bytes(300001, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  Put("in.bin", bytes);
  // Blocks too large for malloc's heap come from mmap, 16 bytes past a page
  // boundary; a small one most often needs no skew.
  std::vector<std::string> buffers(2);
  buffers[0].reserve(std::size_t{64} << 20);
  buffers[1] = "old text, longer than nothing";
  bool skewed = false;
  for (std::string& text : buffers) {
    skewed = skewed || file_access::ReadSkew(text.data()) != 0;
    std::string error;
    ASSERT_TRUE(file_access::ReadWholeFile("in.bin", text, error)) << error;
    EXPECT_TRUE(text == bytes);
  }
  if (!skewed) GTEST_SKIP() << "no buffer here needed a skew";
}

#ifndef _WIN32
class TemporaryFiles : public TempFolderTest {};

// However many files are being written at once, the table of temporary
// files holds them all: removing them, as a signal's handler does, leaves
// none. A hundred writers each stop after their first chunk, in a child.
TEST_F(TemporaryFiles, EveryWriterAtOnceIsRemovedBySignalCleanup) {
  constexpr int kWriters = 100;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static std::atomic<int> started{0};
    static const file_access::WriteFaults stop{.afterChunk = [] {
      thread_local bool counted = false;
      if (!counted && (counted = true, ++started == kWriters)) {
        file_access::RemoveTemporaryFiles();
        _exit(0);
      }
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }};
    const std::string bytes(1 << 18, 'x');
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([i, &bytes] {
        std::string error;
        std::size_t failed = 0;
        file_access::WriteFiles({{"f" + std::to_string(i) + ".js", bytes}}, failed, error, &stop);
      });
    }
    for (std::thread& t : writers) t.join();
    _exit(1);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::filesystem::is_empty(".")) << "temporary files left";
}
#endif

}  // namespace
