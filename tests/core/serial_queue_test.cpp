/*
 * Checks that SerialQueue runs steps singly and in order, that flush() waits for what was queued
 * before it, and that destruction drains the queue. Each test submits closures that record into
 * local variables, waits by flush() or destruction, and then reads the result on its own thread.
 * The wait must come before the read, because the closures hold the locals by reference.
 */
#include "platform/serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace dowsel::platform {
namespace {

TEST(SerialQueue, RunsStepsOneAtATimeInSubmissionOrder) {
  SerialQueue queue("test");
  EXPECT_EQ(queue.label(), "test");
  std::vector<int> order;  // touched only by the steps: no lock needed if they never overlap
  for (int i = 0; i < 10'000; ++i) queue.async([&order, i] { order.push_back(i); });
  queue.flush();
  ASSERT_EQ(order.size(), 10'000u);
  for (int i = 0; i < 10'000; ++i) ASSERT_EQ(order[i], i);
}

TEST(SerialQueue, KeepsEachSubmittersOrderAcrossThreads) {
  SerialQueue queue("test");
  constexpr int threads = 4;
  constexpr int perThread = 2'000;
  // Sized before any thread starts, so the outer vector never reallocates while steps append to
  // seen[t].
  std::vector<std::vector<int>> seen(threads);
  std::vector<std::thread> submitters;
  for (int t = 0; t < threads; ++t) {
    submitters.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) queue.async([&seen, t, i] { seen[t].push_back(i); });
    });
  }
  for (auto& s : submitters) s.join();
  queue.flush();
  for (int t = 0; t < threads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(perThread));
    for (int i = 0; i < perThread; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST(SerialQueue, FlushWaitsForStepsQueuedByOtherThreads) {
  SerialQueue queue("test");
  std::atomic<int> ran{0};
  std::thread submitter([&] {
    for (int i = 0; i < 1'000; ++i) queue.async([&] { ran.fetch_add(1, std::memory_order_relaxed); });
  });
  // Joining first means all 1,000 steps are queued before flush() is called.
  submitter.join();
  queue.flush();
  EXPECT_EQ(ran.load(), 1'000);
}

TEST(SerialQueue, DestructionRunsEverythingQueued) {
  std::atomic<int> ran{0};
  {
    // No flush() here: the count can only be complete if the destructor runs the remaining steps.
    SerialQueue queue("test");
    for (int i = 0; i < 1'000; ++i) queue.async([&] { ran.fetch_add(1, std::memory_order_relaxed); });
  }
  EXPECT_EQ(ran.load(), 1'000);
}

TEST(SerialQueue, FlushFromItsOwnStepReturns) {
  SerialQueue queue("test");
  bool after = false;
  queue.async([&] {
    // A flush() that waited for the running step would wait for itself and hang.
    queue.flush();
    after = true;
  });
  queue.flush();
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace dowsel::platform
