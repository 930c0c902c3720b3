#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/platform.h"

namespace dowsel {

// A process-wide instance that belongs to the current platform binding: made on first use, destroyed when the
// binding is replaced, and made anew on the first use after that. The check on every use is one atomic
// read; a lock is taken only to make an instance.
template <class T>
class PerBinding {
 public:
  // Make it once and never destroy it: the release hook keeps `this` for the rest of the process.
  PerBinding() {
    platform::addReleaseHook([this] {
      std::lock_guard lock(mutex_);
      current_.store(nullptr, std::memory_order_release);
      slot_.reset();  // while the services it was made from still stand
    });
  }

  template <class Make>
  T& get(Make make) {
    const std::uint64_t generation = platform::bindingGeneration();
    if (const Slot* slot = current_.load(std::memory_order_acquire); slot && slot->generation == generation) {
      return *slot->instance;
    }
    std::lock_guard lock(mutex_);
    if (!slot_ || slot_->generation != generation) {
      current_.store(nullptr, std::memory_order_release);
      slot_.reset();  // the old instance goes before the new one is made from the new binding
      slot_ = std::make_unique<Slot>(Slot{generation, make()});
      current_.store(slot_.get(), std::memory_order_release);
    }
    return *slot_->instance;
  }

 private:
  struct Slot {
    std::uint64_t generation;
    std::unique_ptr<T> instance;
  };
  std::mutex mutex_;
  std::unique_ptr<Slot> slot_;  // guarded by mutex_
  std::atomic<const Slot*> current_{nullptr};
};

}  // namespace dowsel
