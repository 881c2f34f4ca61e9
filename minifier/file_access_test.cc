#include "minifier/file_access.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "minifier/test_util.h"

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

}  // namespace
