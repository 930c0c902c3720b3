#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/sim/element_object.h"
#include "platform/sim/run_loop.h"
#include "platform/sim/virtual_time.h"

namespace dowsel::platform::sim {

// The desktop's side of one accessibility observer. The program's Observer object owns it, and so does
// the run loop while its source is attached; the registry only watches it.
struct ObserverCore {
  ObserverCallback callback = nullptr;
  Observer* owner = nullptr;  // cleared when the program's object goes
  SimRunLoopSource source;
  // (element, notification) → context pointer.
  std::map<std::pair<ObjectKey, std::string>, void*> registrations;
};

// Accessibility notifications: who is registered, and their delivery on the main queue.
class ObserverRegistry {
 public:
  explicit ObserverRegistry(VirtualTime& time) : time_(time) {}

  void add(const std::shared_ptr<ObserverCore>& observer);
  // Queues the notification, registered on `registeredOn` and concerning `about`, to every
  // observer registered for it now. Delivered only if, by then, its source is attached. One that
  // reaches an observer the program released without detaching its source stops the session: on the
  // platform the callback would run with a context pointer to whatever the program freed.
  void post(ObjectKey registeredOn, const std::string& notification, ObjectKey about);

 private:
  VirtualTime& time_;
  std::vector<std::weak_ptr<ObserverCore>> observers_;
};

}  // namespace dowsel::platform::sim
