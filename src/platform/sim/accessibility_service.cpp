/*
 * Simulates the accessibility calls against the session's model. A call is counted first, then,
 * where the operation asks for it, checked for trust, for a usable element key and for an
 * application that can answer; only then does it read the model. Observers are split in two: the
 * program holds a SimObserver, while the shared core behind it carries the callback and
 * registrations that the session delivers from.
 */
#include "platform/sim/accessibility_service.h"

#include <cmath>
#include <memory>

#include "platform/sim/attribute_answers.h"
#include "platform/sim/session.h"

namespace dowsel::platform::sim {
namespace {

// Applies to applications without an entry in messagingTimeouts: 6,000,000 microseconds are 6
// seconds on the session clock.
constexpr Duration defaultMessagingTimeout = Duration::microseconds(6'000'000);
// The platform's answer to registering a notification twice; the first registration stays.
constexpr AXError notificationAlreadyRegistered = -25209;

// The program's handle on an observer. It holds the session weakly, so it may outlive the session;
// registering then answers failure and is not counted.
class SimObserver final : public Observer {
 public:
  SimObserver(std::weak_ptr<Session> session, std::shared_ptr<ObserverCore> core)
      : session_(std::move(session)), core_(std::move(core)) {
    // A raw pointer back to this object, which is why copying is ruled out. Delivery passes it to
    // the callback, and the destructor clears it so that a core kept alive by the run loop shows
    // its owner is gone.
    core_->owner = this;
  }
  ~SimObserver() override { core_->owner = nullptr; }
  SimObserver(const SimObserver&) = delete;
  SimObserver& operator=(const SimObserver&) = delete;

  AXError addNotification(const Element& element, std::string_view notification, void* context) override {
    const auto session = session_.lock();
    if (!session) return axerror::failure;
    return session->accessibility.addNotification(*core_, element, notification, context);
  }
  RunLoopSource& runLoopSource() override { return core_->source; }

 private:
  std::weak_ptr<Session> session_;
  std::shared_ptr<ObserverCore> core_;
};

}  // namespace

// Raises the total and one operation's tally together, so the tallies add up to callCount().
// Callers count before any check, so refused calls are included.
void SimAccessibility::count(const char* operation) {
  ++calls_;
  // Found without making a string: counting must not dominate the call it counts.
  const auto counted = callsByOperation_.find(std::string_view(operation));
  if (counted != callsByOperation_.end()) {
    ++counted->second;
  } else {
    callsByOperation_.emplace(operation, 1);
  }
}

// The order matters: a hung application is tested before the object's liveness, so even a call on
// a closed window of a hung application spends the time-out and answers cannotComplete. A none
// result means that the object is live and its application can be read.
std::optional<AXError> SimAccessibility::reach(const Resolved& object) {
  if (object.app == nullptr) return axerror::invalidUIElement;
  if (object.app->spec.hung) {
    const auto timeout = session_.model.messagingTimeouts.find(object.app->spec.pid);
    session_.time.jump(timeout == session_.model.messagingTimeouts.end() ? defaultMessagingTimeout : timeout->second);
    return axerror::cannotComplete;
  }
  if (!object.live) return axerror::invalidUIElement;
  return std::nullopt;
}

bool SimAccessibility::isProcessTrustedWithOptions(bool prompt) {
  count("isProcessTrustedWithOptions");
  // Prompting only leaves a trace line; the answer stays as setTrusted left it.
  if (prompt && !trusted_) session_.trace("access prompt");
  return trusted_;
}

bool SimAccessibility::isProcessTrusted() {
  count("isProcessTrusted");
  return trusted_;
}

// Needs no trust and does not look the pid up. A pid without an application shows only when a
// later call resolves the element.
Element SimAccessibility::createApplication(ProcessId pid) {
  count("createApplication");
  return elementFor({ObjectKind::application, pid});
}

AXError SimAccessibility::setMessagingTimeout(const Element& application, float seconds) {
  count("setMessagingTimeout");
  const auto key = objectKeyOf(application);
  // Written as a negated comparison so that NaN is refused along with negative values.
  if (!key || key->kind != ObjectKind::application || !(seconds >= 0)) return axerror::illegalArgument;
  const auto pid = static_cast<ProcessId>(key->id);
  if (seconds == 0) {
    // With the entry gone, reach falls back to the default. Entries are kept by pid, so a time-out
    // set on the application also governs calls on its windows.
    session_.model.messagingTimeouts.erase(pid);
  } else {
    session_.model.messagingTimeouts[pid] = Duration::seconds(static_cast<double>(seconds));
  }
  return axerror::success;
}

AttributeRead SimAccessibility::copyAttributeValue(const Element& element, std::string_view attribute) {
  count("copyAttributeValue");
  if (!trusted_) return {axerror::apiDisabled, std::nullopt};
  const auto key = objectKeyOf(element);
  if (!key) return {axerror::illegalArgument, std::nullopt};
  const Resolved object = session_.model.resolve(*key);
  if (const auto refused = reach(object)) return {*refused, std::nullopt};
  // Injected answers come after reach, so they cannot mask a hung or vanished object. When take
  // yields nothing for this attribute, the model answers.
  if (AttributeOverrides* overrides = session_.model.overridesFor(object)) {
    if (auto injected = overrides->take(attribute)) return *injected;
  }
  return modelAnswer(object, attribute);
}

WindowIDRead SimAccessibility::getWindow(const Element& window) {
  count("getWindow");
  if (!trusted_) return {axerror::apiDisabled, std::nullopt};
  const auto key = objectKeyOf(window);
  if (!key || key->kind != ObjectKind::window) return {axerror::illegalArgument, std::nullopt};
  const Resolved object = session_.model.resolve(*key);
  if (const auto refused = reach(object)) return {*refused, std::nullopt};
  return {axerror::success, object.window->windowID};
}

// The pid is checked but not kept in the core. A hung application costs no time here, since reach
// is not asked.
ObserverCreation SimAccessibility::createObserver(ProcessId pid, ObserverCallback callback) {
  count("createObserver");
  if (!trusted_) return {axerror::apiDisabled, nullptr};
  const AppRecord* app = session_.model.running(pid);
  if (app == nullptr) return {axerror::illegalArgument, nullptr};
  if (app->spec.observerFails) return {axerror::failure, nullptr};
  auto core = std::make_shared<ObserverCore>();
  core->callback = callback;
  core->source.holder = core;
  // The registry holds the core weakly; the SimObserver returned below is what keeps it alive
  // until a run loop does too.
  session_.observers.add(core);
  return {axerror::success, std::make_unique<SimObserver>(session_.weak_from_this(), core)};
}

AXError SimAccessibility::addNotification(ObserverCore& observer, const Element& element, std::string_view notification,
                                          void* context) {
  count("addNotification");
  if (!trusted_) return axerror::apiDisabled;
  const auto key = objectKeyOf(element);
  if (!key) return axerror::illegalArgument;
  const Resolved object = session_.model.resolve(*key);
  if (const auto refused = reach(object)) return *refused;
  if (key->kind == ObjectKind::window && object.window->spec.unobserved) return axerror::failure;
  // try_emplace leaves an existing entry alone: registering the same element and notification with
  // context A and then B keeps A and answers -25209.
  const bool added = observer.registrations.try_emplace({*key, std::string(notification)}, context).second;
  return added ? axerror::success : notificationAlreadyRegistered;
}

}  // namespace dowsel::platform::sim
