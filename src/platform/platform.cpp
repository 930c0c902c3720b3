#include "platform/platform.h"

#include <atomic>
#include <mutex>

namespace dowsel::platform {
namespace {
std::mutex bindingMutex;
Platform boundPlatform;
std::atomic<std::uint64_t> generation{0};
}  // namespace

void bind(const Platform& platform) {
  std::lock_guard lock(bindingMutex);
  boundPlatform = platform;
  generation.fetch_add(1, std::memory_order_release);
}

const Platform& bound() { return boundPlatform; }

std::uint64_t bindingGeneration() { return generation.load(std::memory_order_acquire); }

}  // namespace dowsel::platform
