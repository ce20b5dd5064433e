// Counts the heap a benchmark program uses: operator new and delete are
// replaced to keep the bytes live and their peak as malloc sees them (the
// usable size plus the chunk header, so per-allocation overhead counts).
// Include it in exactly one file of a benchmark program.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// GCC takes the replacements' malloc and free, once inlined, for a
// mismatched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace mirdlek::bench {

constexpr size_t kChunkHeader = sizeof(size_t);
inline std::atomic<long long> heap_live{0};
inline std::atomic<long long> heap_peak{0};
// Off while a benchmark times many threads at once, whose allocations would
// otherwise all meet at the two counters. Switched only where no allocation
// made on one side of the switch is freed on the other.
inline std::atomic<bool> heap_counting{true};

inline void note_allocation(void* p) {
  if (!p || !heap_counting.load(std::memory_order_relaxed)) return;
  long long live = heap_live += static_cast<long long>(malloc_usable_size(p) + kChunkHeader);
  long long peak = heap_peak.load();
  while (live > peak && !heap_peak.compare_exchange_weak(peak, live)) {
  }
}

inline void note_free(void* p) {
  if (p && heap_counting.load(std::memory_order_relaxed))
    heap_live -= static_cast<long long>(malloc_usable_size(p) + kChunkHeader);
}

}  // namespace mirdlek::bench

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  mirdlek::bench::note_allocation(p);
  return p;
}
void operator delete(void* p) noexcept {
  mirdlek::bench::note_free(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  operator delete(p);
}
