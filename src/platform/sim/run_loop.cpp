/*
 * Builds repeating timers from single steps on the virtual main queue, and keeps track of attached
 * observer sources. While its timer is valid, a tick queues the next one. The timer handle and the
 * queued step share one state block, so the handle can go while a step still waits.
 */
#include "platform/sim/run_loop.h"

#include <utility>

namespace dowsel::platform::sim {
namespace {

// The platform's floor for a non-positive interval: 0.1 ms.
constexpr Duration shortestInterval = Duration::microseconds(100);

struct TimerState {
  std::function<void()> block;
  Duration interval;
  bool valid = true;
};

class SimTimer final : public Timer {
 public:
  explicit SimTimer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
  ~SimTimer() override { state_->valid = false; }
  void invalidate() override { state_->valid = false; }

 private:
  std::shared_ptr<TimerState> state_;
};

void scheduleTick(VirtualTime& time, std::shared_ptr<TimerState> state, Instant due) {
  time.scheduleAt(due, [&time, state, due] {
    if (!state->valid) return;
    state->block();
    // The block may have invalidated or destroyed its own timer, and then no further step is
    // queued.
    if (!state->valid) return;
    // Counts from the due time, not the clock: due at 100 ms with an interval of 100 ms, a block
    // that returns at 350 ms is followed by a tick at 400 ms.
    Instant next = due + state->interval;
    while (next <= time.uptime()) next = next + state->interval;
    scheduleTick(time, state, next);
  });
}

}  // namespace

void SimRunLoop::addSource(RunLoopSource& source) {
  auto* sim = dynamic_cast<SimRunLoopSource*>(&source);
  if (sim == nullptr) return;
  sim->setAttached(true);
  // An expired holder is stored as null: the source is attached but keeps nothing alive.
  retained_[sim] = sim->holder.lock();
}

void SimRunLoop::removeSource(RunLoopSource& source) {
  auto* sim = dynamic_cast<SimRunLoopSource*>(&source);
  if (sim == nullptr) return;
  sim->setAttached(false);
  // Last: letting go may destroy the source itself.
  const auto found = retained_.find(sim);
  if (found == retained_.end()) return;
  // Held until return, so the map entry is gone before the holder can be destroyed.
  const std::shared_ptr<const void> released = std::move(found->second);
  retained_.erase(found);
}

std::unique_ptr<Timer> SimRunLoop::scheduledTimer(Duration interval, std::function<void()> block) {
  auto state = std::make_shared<TimerState>();
  state->block = std::move(block);
  state->interval = interval > Duration() ? interval : shortestInterval;
  scheduleTick(time_, state, time_.uptime() + state->interval);
  return std::make_unique<SimTimer>(state);
}

}  // namespace dowsel::platform::sim
