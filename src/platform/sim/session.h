#pragma once

#include <memory>
#include <optional>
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
#include "platform/sim/shell_services.h"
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
  Tracer trace;
  // The last request to the desktop that a script cannot have meant, until taken.
  std::optional<std::string> problem;
  VirtualTime time;
  SimRunLoop runLoop{time};
  Model model;
  ObserverRegistry observers{time};
  SimAccessibility accessibility{*this};
  SimWorkspace workspace{*this};
  SimEvents events{time, model};
  SimWindowServer windowServer{model};
  SimConsole console;
  SimLoginItem loginItem;
  OperatingSystem operatingSystem{"macOS", 14, 5, 0, "arm64"};
  SimProcessInfo processInfo{Desktop::ownPID, operatingSystem};
  SimApplication application{*this, model.own()};
  SimBundles bundles;
  SimAlerts alerts{*this};
  SimOpenPanel openPanel{trace};
  SimPasteboard pasteboard{trace};
  SimURLSession urlSession{time};
  NotificationCenter notificationCenter;
  posix::PosixFileSystem files;
  Platform platform;
};

}  // namespace dowsel::platform::sim
