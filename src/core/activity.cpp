#include "core/activity.h"

#include <memory>
#include <utility>

#include "core/per_binding.h"
#include "platform/platform.h"

namespace dowsel {

Activity::Activity(platform::NotificationCenter& notificationCenter) : notificationCenter_(notificationCenter) {}

Activity& Activity::shared() {
  static auto* instances = new PerBinding<Activity>;  // never destroyed: its release hook lives on
  return instances->get([] {
    // A platform without a notification centre still keeps a list; nobody can observe it.
    static platform::NotificationCenter unobserved;
    auto* center = platform::bound().notificationCenter;
    return std::make_unique<Activity>(center ? *center : unobserved);
  });
}

void Activity::record(Entry entry) {
  entries_.insert(entries_.begin(), std::move(entry));
  if (entries_.size() > limit) entries_.resize(limit);
  notificationCenter_.post(changed);
}

}  // namespace dowsel
