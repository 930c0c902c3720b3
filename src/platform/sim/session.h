#pragma once

#include <memory>
#include <string>

#include "platform/notification_center.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/sim/accessibility_service.h"
#include "platform/sim/ax_observers.h"
#include "platform/sim/event_service.h"
#include "platform/sim/model.h"
#include "platform/sim/run_loop.h"
#include "platform/sim/session_services.h"
#include "platform/sim/virtual_time.h"
#include "platform/sim/workspace_service.h"

namespace dowsel::platform::sim {

// Everything of one simulated session. Objects handed to the program that must reach back
// (observers, running applications) hold it weakly, so they are harmless once it is gone.
struct Session : std::enable_shared_from_this<Session> {
  explicit Session(const std::string& home);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string home;
  VirtualTime time;
  SimRunLoop runLoop{time};
  Model model;
  ObserverRegistry observers{time};
  SimAccessibility accessibility{*this};
  SimWorkspace workspace{*this};
  SimEvents events{time};
  SimWindowServer windowServer{model};
  SimConsole console;
  SimLoginItem loginItem;
  SimProcessInfo processInfo;
  SimApplication application{model};
  NotificationCenter notificationCenter;
  posix::PosixFileSystem files;
  Platform platform;
};

}  // namespace dowsel::platform::sim
