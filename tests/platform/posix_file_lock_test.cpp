/*
 * Checks both ends of waiting for a FileLock: the time-out passes and leaves a problem text, or
 * the holder lets go in time and the waiter gets the lock. Both locks live in one process, so they
 * must exclude each other per object, not just per process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/posix/file_lock.h"
#include "platform/posix/temporary_folder.h"

namespace dowsel::platform::posix {
namespace {

TEST(FileLock, ALockHeldElsewhereEndsInAProblemAfterTheTimeOut) {
  const TemporaryFolder folder("dowsel-lock");
  const std::string path = folder / "lock";
  std::optional<FileLock> holder;
  holder.emplace(path, std::chrono::milliseconds(0));
  ASSERT_EQ(holder->problem(), std::nullopt);

  const FileLock waiting(path, std::chrono::milliseconds(30));
  EXPECT_EQ(waiting.problem(), path + " is locked by another process, which did not let go of it within 30 ms");

  // Destroying the holder releases the lock; a time-out of zero still makes one try.
  holder.reset();
  EXPECT_EQ(FileLock(path, std::chrono::milliseconds(0)).problem(), std::nullopt);
}

// A second copy started a moment after the first finds the lock held while the first sets up: it waits for it.
TEST(FileLock, ALockLetGoWithinTheTimeOutIsTaken) {
  const TemporaryFolder folder("dowsel-lock");
  const std::string path = folder / "lock";
  std::optional<FileLock> holder;
  holder.emplace(path, std::chrono::milliseconds(0));
  ASSERT_EQ(holder->problem(), std::nullopt);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holder.reset();
  });
  // Ten seconds is only the upper bound; the holder lets go after about 20 ms.
  const FileLock waiting(path, std::chrono::seconds(10));
  release.join();
  EXPECT_EQ(waiting.problem(), std::nullopt);
}

}  // namespace
}  // namespace dowsel::platform::posix
