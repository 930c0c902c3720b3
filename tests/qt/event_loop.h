#pragma once

#include <chrono>
#include <functional>

namespace dowsel::qttest {

// Runs Qt's event loop until done() holds, calling eachRound after every round of events; false when the limit
// passed first. Each round waits for the next event, the limit itself being one: nothing sleeps.
bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                    const std::function<void()>& eachRound = {});

}  // namespace dowsel::qttest
