/*
 * Delivers notifications in two stages: post picks the observers registered at that moment, and
 * the queued step checks again whether each can still receive.
 */
#include "platform/sim/ax_observers.h"

#include <cstdio>
#include <cstdlib>

namespace dowsel::platform::sim {

void ObserverRegistry::add(const std::shared_ptr<ObserverCore>& observer) {
  // Expired entries are dropped here, so released observers do not pile up as new ones arrive.
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  observers_.push_back(observer);
}

void ObserverRegistry::post(ObjectKey registeredOn, const std::string& notification, ObjectKey about) {
  for (const auto& weak : observers_) {
    const auto observer = weak.lock();
    if (!observer) continue;
    const auto registration = observer->registrations.find({registeredOn, notification});
    if (registration == observer->registrations.end()) continue;
    // The context is copied now, so delivery uses the one registered at posting. The weak capture
    // keeps a queued notification from prolonging the observer's life.
    time_.async([weak, notification, about, context = registration->second] {
      const auto observer = weak.lock();
      if (!observer || !observer->source.attached() || !observer->callback) return;
      if (observer->owner == nullptr) {
        std::fprintf(stderr,
                     "simulated desktop: \"%s\" reached an accessibility observer that was released "
                     "with its run-loop source still attached\n",
                     notification.c_str());
        std::abort();
      }
      observer->callback(*observer->owner, elementFor(about), notification, context);
    });
  }
}

}  // namespace dowsel::platform::sim
