#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dowsel::platform {

// A serial dispatch queue: one worker thread runs the submitted steps one at a time, in submission order.
// Destroying the queue runs every step already submitted, then joins the worker.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }

  // Never blocks on the steps themselves; may be called from any thread.
  void async(std::function<void()> step);
  // Returns once every step submitted before the call has run. Returns at once on the queue's own thread,
  // where waiting could never end.
  void flush();

 private:
  void run();

  const std::string label_;
  std::mutex mutex_;
  std::condition_variable workArrived_;
  std::condition_variable stepsDone_;
  std::vector<std::function<void()>> pending_;  // guarded by mutex_
  std::uint64_t submitted_ = 0;                 // guarded by mutex_
  std::uint64_t completed_ = 0;                 // guarded by mutex_
  int flushers_ = 0;                            // guarded by mutex_
  bool workerAsleep_ = false;                   // guarded by mutex_
  bool stopping_ = false;                       // guarded by mutex_
  std::thread worker_;                          // last: starts once everything above exists
};

}  // namespace dowsel::platform
