#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temporary_folder.h"

namespace dowsel::coretest {

// Stands still until told otherwise. The time of day is the time since the epoch modulo a day.
class FixedClock final : public platform::Clock {
 public:
  platform::TimePoint now() const override { return now_; }
  platform::Instant uptime() const override { return platform::Instant::fromEpoch(now_.sinceEpoch()); }
  std::string timeOfDay(platform::TimePoint t) const override;
  void set(platform::TimePoint t) { now_ = t; }

 private:
  platform::TimePoint now_;
};

// Keeps what the log writes to standard error. Written on the log's thread, read on the test's.
class CapturingConsole final : public platform::ConsoleStream {
 public:
  void write(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    text_ += bytes;
  }
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// Real files under a fresh temporary home, a fixed clock, a captured console and a notification centre,
// bound as the process's platform for the fixture's lifetime.
struct BoundPlatform {
  platform::posix::TemporaryFolder home;
  platform::posix::PosixFileSystem files{platform::posix::Environment{home.path(), std::nullopt, std::nullopt}};
  FixedClock clock;
  CapturingConsole console;
  platform::NotificationCenter notificationCenter;

  BoundPlatform() {
    services.clock = &clock;
    services.files = &files;
    services.standardError = &console;
    services.notificationCenter = &notificationCenter;
    platform::bind(services);
  }
  // The log and the activity list made from these services let go of them while they still stand; the log
  // writes out what it holds first.
  ~BoundPlatform() { platform::unbind(services); }

  platform::Platform services;
};

}  // namespace dowsel::coretest
