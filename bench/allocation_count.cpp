/*
 * Replaces the global allocation functions with malloc and free, counting each request on the
 * calling thread. A benchmark reads the counter before and after its work and takes the
 * difference.
 */
#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace dowsel::bench {
namespace {

// Per thread, so counting costs no atomic operation and the log's own thread does not blur the figure.
thread_local std::uint64_t allocations = 0;

void* allocate(std::size_t size) {
  // Counted before malloc runs, so a failed request counts too.
  ++allocations;
  // malloc(0) may return null, which would look like failure, so zero bytes become one.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

std::uint64_t allocationsOnThisThread() { return allocations; }

}  // namespace dowsel::bench

void* operator new(std::size_t size) { return dowsel::bench::allocate(size); }
void* operator new[](std::size_t size) { return dowsel::bench::allocate(size); }
// Shares the counting path and turns its exception into the null this form promises.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return dowsel::bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return dowsel::bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
