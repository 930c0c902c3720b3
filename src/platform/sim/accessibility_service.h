#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/accessibility.h"
#include "platform/sim/ax_observers.h"
#include "platform/sim/model.h"

namespace dowsel::platform::sim {

struct Session;

// The accessibility API of the session. A call on a hung application costs its messaging
// time-out on the clock; every call is counted.
class SimAccessibility final : public Accessibility {
 public:
  explicit SimAccessibility(Session& session) : session_(session) {}

  bool isProcessTrustedWithOptions(bool prompt) override;
  bool isProcessTrusted() override;
  Element createApplication(ProcessId pid) override;
  // On an application element only; 0 goes back to the default of 6 seconds.
  AXError setMessagingTimeout(const Element& application, float seconds) override;
  AttributeRead copyAttributeValue(const Element& element, std::string_view attribute) override;
  WindowIDRead getWindow(const Element& window) override;
  ObserverCreation createObserver(ProcessId pid, ObserverCallback callback) override;
  // What an observer's addNotification does.
  AXError addNotification(ObserverCore& observer, const Element& element, std::string_view notification, void* context);

  void setTrusted(bool trusted) { trusted_ = trusted; }
  std::uint64_t callCount() const { return calls_; }
  using CallCounts = std::map<std::string, std::uint64_t, std::less<>>;
  const CallCounts& callsByOperation() const { return callsByOperation_; }

 private:
  void count(const char* operation);
  // The code a call on the object answers without reaching it, or none when it reaches a live object.
  std::optional<AXError> reach(const Resolved& object);

  Session& session_;
  bool trusted_ = true;
  std::uint64_t calls_ = 0;
  CallCounts callsByOperation_;
};

}  // namespace dowsel::platform::sim
