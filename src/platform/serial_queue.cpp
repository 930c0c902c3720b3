#include "platform/serial_queue.h"

#include <utility>

namespace dowsel::platform {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workArrived_.notify_one();
  worker_.join();
}

void SerialQueue::async(std::function<void()> step) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(step));
    ++submitted_;
    // A busy worker picks the step up with its next batch; only a sleeping one needs waking.
    wake = std::exchange(workerAsleep_, false);
  }
  if (wake) workArrived_.notify_one();
}

void SerialQueue::flush() {
  if (std::this_thread::get_id() == worker_.get_id()) return;
  std::unique_lock lock(mutex_);
  const std::uint64_t target = submitted_;
  ++flushers_;
  stepsDone_.wait(lock, [&] { return completed_ >= target; });
  --flushers_;
}

void SerialQueue::run() {
  std::vector<std::function<void()>> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    while (pending_.empty() && !stopping_) {
      workerAsleep_ = true;
      workArrived_.wait(lock);
      workerAsleep_ = false;
    }
    if (pending_.empty()) return;  // stopping, and everything submitted has run
    batch.swap(pending_);
    lock.unlock();
    for (auto& step : batch) step();
    const auto ran = batch.size();
    batch.clear();  // the steps' captures go before the lock is taken again
    lock.lock();
    completed_ += ran;
    if (flushers_ > 0) stepsDone_.notify_all();
  }
}

}  // namespace dowsel::platform
