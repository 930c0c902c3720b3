#pragma once

#include <optional>

#include "observe/close_button_miss.h"
#include "observe/window_ref.h"

namespace dowsel {

class AppWatcher;

// What a watcher tells when a window it cares about is destroyed (the engine implements it).
class WindowCloseReceiver {
 public:
  virtual void windowDestroyed(const WindowRef& ref, AppWatcher& watcher, bool hadCloseButton,
                               std::optional<CloseButtonMiss> miss) = 0;

 protected:
  ~WindowCloseReceiver() = default;
};

}  // namespace dowsel
