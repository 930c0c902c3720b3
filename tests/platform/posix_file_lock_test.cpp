/*
 * Checks that a second FileLock on a held path gives up after its time-out with a readable
 * problem, and that the path can be locked again once the holder is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/posix/file_lock.h"
#include "platform/posix/temporary_folder.h"

namespace dowsel::platform::posix {
namespace {

TEST(FileLock, ALockHeldElsewhereEndsInAProblemAfterTheTimeOut) {
  const TemporaryFolder folder("dowsel-lock");
  const std::string path = folder / "lock";
  // Being optional, the holder can be released in the middle of the test. Both locks belong to
  // this process, so the lock must also keep out a second one from the same process.
  std::optional<FileLock> holder;
  holder.emplace(path, std::chrono::milliseconds(0));
  ASSERT_EQ(holder->problem(), std::nullopt);

  const FileLock waiting(path, std::chrono::milliseconds(30));
  EXPECT_EQ(waiting.problem(), path + " is locked by another process, which did not let go of it within 30 ms");

  holder.reset();
  EXPECT_EQ(FileLock(path, std::chrono::milliseconds(0)).problem(), std::nullopt);
}

}  // namespace
}  // namespace dowsel::platform::posix
