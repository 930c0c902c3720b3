#pragma once

#include <cstdint>
#include <functional>

#include "platform/accessibility.h"
#include "platform/alerts.h"
#include "platform/bundles.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/login_item.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/open_panel.h"
#include "platform/pasteboard.h"
#include "platform/process.h"
#include "platform/url_session.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

namespace dowsel::platform {

// Every operating-system service the program reaches. A backend fills in what it has;
// a service it lacks is null. The backend owns the services and outlives its binding.
struct Platform {
  Clock* clock = nullptr;
  MainQueue* mainQueue = nullptr;
  RunLoop* runLoop = nullptr;
  NotificationCenter* notificationCenter = nullptr;
  FileSystem* files = nullptr;
  ConsoleStream* standardError = nullptr;
  Accessibility* accessibility = nullptr;
  Workspace* workspace = nullptr;
  Events* events = nullptr;
  WindowServer* windowServer = nullptr;
  ProcessInfo* processInfo = nullptr;
  Application* application = nullptr;
  LoginItem* loginItem = nullptr;
  Bundles* bundles = nullptr;
  Alerts* alerts = nullptr;
  OpenPanel* openPanel = nullptr;
  Pasteboard* pasteboard = nullptr;
  URLSession* urlSession = nullptr;

  bool operator==(const Platform&) const = default;
};

// A process binds one platform at start; tests bind a fresh one per test. The process-wide
// singletons (Log, Activity) follow the bound platform and are made anew after a rebinding.
void bind(const Platform& platform);
// A backend going away unbinds itself, so nothing keeps using its services.
void unbind(const Platform& platform);
const Platform& bound();
// Runs before every bind() and unbind() replaces the binding, while the old services still stand:
// singletons made from them let go of them there.
void addReleaseHook(std::function<void()> hook);
// Changes with every bind(), so singletons can tell they belong to an earlier binding.
std::uint64_t bindingGeneration();

}  // namespace dowsel::platform
