#include "minifier/large_buffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void ReserveLarge(std::string& s, std::size_t size) {
  s.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (s.capacity() < 2 * kHuge) return;
  // Only whole large pages inside the buffer; the advice is a hint, and a
  // refusal changes nothing but the speed.
  const auto from = reinterpret_cast<std::uintptr_t>(s.data());
  const std::uintptr_t first = (from + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (from + s.capacity()) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}
