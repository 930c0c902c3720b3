#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/element.h"
#include "platform/main_queue.h"
#include "platform/process.h"
#include "platform/window_server.h"

namespace dowsel::platform {

// The platform's error code of an accessibility call; 0 is success.
using AXError = std::int32_t;

namespace axerror {
inline constexpr AXError success = 0;
inline constexpr AXError failure = -25200;
inline constexpr AXError illegalArgument = -25201;
inline constexpr AXError invalidUIElement = -25202;
inline constexpr AXError cannotComplete = -25204;
inline constexpr AXError attributeUnsupported = -25205;
inline constexpr AXError notImplemented = -25208;
inline constexpr AXError apiDisabled = -25211;
inline constexpr AXError noValue = -25212;
}  // namespace axerror

// AXUIElementCopyAttributeValue's answer: a code and, on success, an optional value.
struct AttributeRead {
  AXError error = axerror::success;
  std::optional<Value> value;
};

class Observer {
 public:
  virtual ~Observer() = default;
  // The context pointer is handed back with every notification for that element.
  virtual AXError addNotification(const Element& element, std::string_view notification, void* context) = 0;
  virtual RunLoopSource& runLoopSource() = 0;
};

using ObserverCallback = void (*)(Observer& observer, const Element& element, const std::string& notification,
                                  void* context);

// _AXUIElementGetWindow's answer: a code and, on success, the window server's number of the window.
struct WindowIDRead {
  AXError error = axerror::success;
  std::optional<WindowID> window;
};

struct ObserverCreation {
  AXError error = axerror::success;
  std::unique_ptr<Observer> observer;  // none unless error is success
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  virtual bool isProcessTrustedWithOptions(bool prompt) = 0;
  virtual bool isProcessTrusted() = 0;

  virtual Element createApplication(ProcessId pid) = 0;
  virtual AXError setMessagingTimeout(const Element& application, float seconds) = 0;
  virtual AttributeRead copyAttributeValue(const Element& element, std::string_view attribute) = 0;
  // Which window of the window server a window element is: the link between what accessibility and the
  // window server's list say.
  virtual WindowIDRead getWindow(const Element& window) = 0;
  virtual ObserverCreation createObserver(ProcessId pid, ObserverCallback callback) = 0;
};

}  // namespace dowsel::platform
