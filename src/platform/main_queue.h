#pragma once

#include <functional>
#include <memory>

#include "platform/time.h"

namespace dowsel::platform {

// The main dispatch queue: steps run on the main thread in due-time order,
// first scheduled first on ties. async and asyncAfter may be called from any thread (a transfer's completion
// hands its result over from the thread it arrives on); the steps themselves always run on the main thread.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void async(std::function<void()> step) = 0;
  virtual void asyncAfter(Duration delay, std::function<void()> step) = 0;
};

// A scheduled repeating timer; invalidating it stops further ticks.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void invalidate() = 0;
};

// An accessibility observer's event source; callbacks arrive only while it is attached.
class RunLoopSource {
 public:
  virtual ~RunLoopSource() = default;
};

// The main run loop: event sources and repeating timers.
class RunLoop {
 public:
  virtual ~RunLoop() = default;
  virtual void addSource(RunLoopSource& source) = 0;
  virtual void removeSource(RunLoopSource& source) = 0;
  virtual std::unique_ptr<Timer> scheduledTimer(Duration interval, std::function<void()> block) = 0;
};

}  // namespace dowsel::platform
