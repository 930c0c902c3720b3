/*
 * Holds the process's current set of services and swaps it in a fixed order: release hooks run
 * first, then the new set is stored and the generation goes up, which marks earlier singletons as
 * outdated.
 */
#include "platform/platform.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace dowsel::platform {
namespace {
std::mutex bindingMutex;
Platform boundPlatform;
std::atomic<std::uint64_t> generation{0};

std::mutex hooksMutex;
std::vector<std::function<void()>>& releaseHooks() {
  static auto* hooks = new std::vector<std::function<void()>>;  // never destroyed: singletons outlive exit
  return *hooks;
}

void replaceBinding(const Platform& platform) {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(hooksMutex);
    // Hooks run from this copy with neither mutex held, so one may call addReleaseHook without
    // deadlock.
    hooks = releaseHooks();
  }
  for (const auto& hook : hooks) hook();
  std::lock_guard lock(bindingMutex);
  boundPlatform = platform;
  generation.fetch_add(1, std::memory_order_release);
}

}  // namespace

void bind(const Platform& platform) { replaceBinding(platform); }

void unbind(const Platform& platform) {
  {
    // Released before replaceBinding, which locks the same non-recursive mutex.
    std::lock_guard lock(bindingMutex);
    // A backend already replaced leaves its successor bound.
    if (!(boundPlatform == platform)) return;
  }
  replaceBinding(Platform{});
}

const Platform& bound() { return boundPlatform; }

std::uint64_t bindingGeneration() { return generation.load(std::memory_order_acquire); }

void addReleaseHook(std::function<void()> hook) {
  std::lock_guard lock(hooksMutex);
  releaseHooks().push_back(std::move(hook));
}

}  // namespace dowsel::platform
