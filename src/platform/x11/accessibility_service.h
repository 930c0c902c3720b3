#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/accessibility.h"
#include "platform/x11/element_object.h"

namespace dowsel::platform::x11 {

class X11Desktop;

// An observer's source: notifications reach the observer only while it is attached.
class X11RunLoopSource final : public RunLoopSource {
 public:
  bool attached = false;
};

// The desktop's side of one accessibility observer. The program's Observer object owns it; the desktop only
// watches it.
struct ObserverCore {
  ObserverCallback callback = nullptr;
  Observer* owner = nullptr;  // cleared when the program's object goes
  X11RunLoopSource source;
  std::map<std::pair<ObjectKey, std::string>, void*> registrations;  // (element, notification) → context
};

// Accessibility over the mirror: every read is answered from it, without a request.
class X11Accessibility final : public Accessibility {
 public:
  explicit X11Accessibility(X11Desktop& desktop) : desktop_(desktop) {}

  bool isProcessTrustedWithOptions(bool prompt) override;
  bool isProcessTrusted() override;
  Element createApplication(ProcessId pid) override;
  AXError setMessagingTimeout(const Element& application, float seconds) override;
  AttributeRead copyAttributeValue(const Element& element, std::string_view attribute) override;
  WindowIDRead getWindow(const Element& window) override;
  ObserverCreation createObserver(ProcessId pid, ObserverCallback callback) override;

 private:
  AttributeRead application(ProcessId pid, std::string_view attribute);
  AttributeRead window(std::int64_t id, std::string_view attribute);
  AttributeRead closeButton(std::int64_t id, std::string_view attribute);

  X11Desktop& desktop_;
};

// The main run loop for the desktop's observer sources; timers are the given run loop's.
class X11RunLoop final : public RunLoop {
 public:
  void setTimers(RunLoop& timers) { timers_ = &timers; }
  void addSource(RunLoopSource& source) override;
  void removeSource(RunLoopSource& source) override;
  std::unique_ptr<Timer> scheduledTimer(Duration interval, std::function<void()> block) override;

 private:
  RunLoop* timers_ = nullptr;
};

}  // namespace dowsel::platform::x11
