// The batch's file work with no minifying, as a ceiling for the batch:
//
//   file_work RATIO FILE...
//
// reads each file as the batch does and writes its first RATIO of bytes
// over the file's target as the batch writes a result, on one thread per
// usable core (at most one per file). The reads, writes and renames are the
// batch's, and so are the faults on each thread's input buffer (it needs no
// output buffer of its own): what they take on k cores is as fast as the
// batch can go there, however fast the minifying.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "trimwell/trimwell.h"
#include "minifier/file_access.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: file_work RATIO FILE...\n");
    return 2;
  }
  const double ratio = std::atof(argv[1]);
  const std::vector<std::string> files(argv + 2, argv + argc);
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(trimwell::UsableCores(), files.size()));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      std::string text, error;  // kept from file to file, as the batch keeps its buffer
      for (std::size_t i; (i = next++) < files.size();) {
        bool ok = file_access::ReadWholeFile(files[i], text, error);
        if (ok) {
          const auto bytes = static_cast<std::size_t>(ratio * static_cast<double>(text.size()));
          ok = file_access::WriteWholeFile(trimwell::OutputPathFor(files[i]), std::string_view(text).substr(0, bytes), error);
        }
        if (!ok) {
          std::fprintf(stderr, "file_work: %s: %s\n", files[i].c_str(), error.c_str());
          failed = true;
        }
      }
    });
  }
  for (std::thread& t : pool) t.join();
  return failed ? 1 : 0;
}
