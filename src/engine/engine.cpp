/*
 * Connects the engine to the platform's events and keeps one watcher per process id. start()
 * subscribes to clicks, launches and terminations, then attaches to the applications already
 * running; a later launch goes through appLaunched() and, after a delay, attachLaunched().
 * appTerminated() undoes this by dropping what the engine's maps hold for that process id. The
 * platform callbacks hold the engine weakly, so one that fires late finds nothing and returns.
 */
#include "engine/engine.h"

#include <utility>

#include "core/config.h"
#include "core/log.h"

namespace dowsel {
namespace {

using platform::Duration;
using platform::RunningApplication;

constexpr double attachDelaySeconds = 0.5;

// The name of an application in log lines when no watcher supplies one.
std::string displayName(const RunningApplication& app) {
  // Falls back to the process id, so an application without a localized name and with id 812 is
  // logged as "pid 812".
  return app.localizedName().value_or("pid " + std::to_string(app.processIdentifier()));
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it. Callbacks are hooked up in
// start() rather than in the constructor because weak_from_this() gives an empty pointer until a
// shared_ptr owns the engine.
std::shared_ptr<Engine> Engine::create(const platform::Platform& platform) {
  return std::shared_ptr<Engine>(new Engine(platform));
}

Engine::Engine(const platform::Platform& platform)
    : platform_(platform), clickMonitor_(platform.events), ownPID_(platform.processInfo->processIdentifier()) {}

Engine::~Engine() {
  for (const platform::ObservationToken token : workspaceObservers_) platform_.workspace->removeObserver(token);
}

platform::Instant Engine::now() const { return platform_.clock->uptime(); }

// Leaves out applications without the regular activation policy, this process itself, which must
// not become a candidate for quitting, and ids below 1, for which AppWatcher::create() returns
// none.
bool Engine::isWatchable(const RunningApplication& app) const {
  return app.activationPolicy() == platform::ActivationPolicy::regular && app.processIdentifier() != ownPID_ &&
         app.processIdentifier() > 0;
}

std::shared_ptr<AppWatcher> Engine::makeWatcher(const RunningApplication& app) {
  return AppWatcher::create(app, weak_from_this(), platform_, closeButtons_);
}

void Engine::start() {
  const std::weak_ptr<Engine> weak = weak_from_this();
  // The engine owns the click monitor, so a strong capture here would be a cycle that keeps the
  // engine alive for good.
  clickMonitor_.onClick = [weak](platform::Point at, platform::ModifierFlags modifiers,
                                 std::optional<platform::WindowID> pressedOn) {
    if (const auto engine = weak.lock()) engine->handleClick(at, modifiers, pressedOn);
  };
  clickMonitor_.start();

  platform::Workspace& workspace = *platform_.workspace;
  // Subscribing comes before listing the running applications, so a launch in between is not lost.
  // An application seen both ways still gets one watcher, because both paths look up its process
  // id first.
  workspaceObservers_.push_back(workspace.addObserver(platform::WorkspaceEvent::didLaunchApplication,
                                                      [weak](const platform::WorkspaceNotification& notification) {
                                                        if (const auto engine = weak.lock())
                                                          engine->appLaunched(notification);
                                                      }));
  workspaceObservers_.push_back(workspace.addObserver(platform::WorkspaceEvent::didTerminateApplication,
                                                      [weak](const platform::WorkspaceNotification& notification) {
                                                        if (const auto engine = weak.lock())
                                                          engine->appTerminated(notification);
                                                      }));

  Config::writeTemplateIfMissing();
  log(Config::load().summary());
  detail("config: " + Config::path());
  Log::shared().write("", false);

  std::vector<platform::RunningApplicationRef> apps;
  for (auto& app : workspace.runningApplications()) {
    // Gathered before attaching so that the count can be logged ahead of the lines for each
    // application.
    if (app && isWatchable(*app)) apps.push_back(std::move(app));
  }
  log("attaching to " + std::to_string(apps.size()) + " foreground apps");
  for (const auto& app : apps) {
    const platform::ProcessId pid = app->processIdentifier();
    auto entry = watchers_.find(pid);
    if (entry == watchers_.end()) {
      // When no watcher can be created, entry stays at end(): nothing is stored and the line below
      // shows ✗ and a dash instead of a window count.
      if (auto watcher = makeWatcher(*app)) entry = watchers_.emplace(pid, std::move(watcher)).first;
    }
    const bool watched = entry != watchers_.end();
    detail(std::string("  ") + (watched ? "✓" : "✗") + " " + app->localizedName().value_or("?") + "  (" +
           app->bundleIdentifier().value_or("no bundle id") + ")  " +
           (watched ? std::to_string(entry->second->trackedWindowCount()) + " windows" : "—"));
  }

  const Config config = Config::load();
  // Both conditions must hold: with live off, two armed apps still lead to the "nothing will be
  // quit" line.
  if (config.live && (config.armAll || !config.armed.empty())) {
    detail("armed — closing the last window of an armed app WILL quit it");
  } else {
    detail("close some windows — nothing will be quit");
  }
  Log::shared().write("", false);
}

void Engine::appLaunched(const platform::WorkspaceNotification& notification) {
  const platform::RunningApplicationRef& app = notification.application;
  if (!app || !isWatchable(*app)) return;
  // The app's windows are rarely ready the moment it launches.
  platform_.mainQueue->asyncAfter(Duration::seconds(attachDelaySeconds), [weak = weak_from_this(), app] {
    if (const auto engine = weak.lock()) engine->attachLaunched(app);
  });
}

void Engine::attachLaunched(const platform::RunningApplicationRef& app) {
  const platform::ProcessId pid = app->processIdentifier();
  // An application that already has a watcher keeps it, along with the windows it tracks; only the
  // log line is repeated.
  if (!watchers_.contains(pid)) {
    auto watcher = makeWatcher(*app);
    if (!watcher) return;
    watchers_.emplace(pid, std::move(watcher));
  }
  log("now watching " + displayName(*app));
}

void Engine::appTerminated(const platform::WorkspaceNotification& notification) {
  const platform::RunningApplicationRef& app = notification.application;
  if (!app) return;
  const platform::ProcessId pid = app->processIdentifier();

  const auto watcher = watchers_.find(pid);
  // Copied, not referenced, and taken before the erasures below, which drop the watcher that holds
  // the name.
  const std::string name = watcher != watchers_.end() ? watcher->second->name() : displayName(*app);
  const platform::Instant t = now();
  bool clickInFlight = false;
  for (const auto& [window, click] : recentClicks_) {
    // A click counts only while its expiry lies strictly ahead; one expiring at this very instant
    // no longer does.
    if (click.pid == pid && click.expiry > t) clickInFlight = true;
  }
  if (pending_.contains(pid) || clickInFlight) {
    log(name + " quit on its own while a close was in flight — nothing to do");
    if (clickInFlight) detail("(its red dot was clicked; the app terminates itself when its last window closes)");
    Log::shared().write("", false);
  }

  // Process ids can be reused, so everything kept under this one goes. A leftover quit attempt,
  // for example, would make terminate() skip a new application with the same id until the
  // cool-down had passed.
  std::erase_if(recentClicks_, [pid](const auto& entry) { return entry.second.pid == pid; });
  pending_.erase(pid);
  lastTerminateAttempt_.erase(pid);
  quitRequests_.erase(pid);
  watchers_.erase(pid);
}

}  // namespace dowsel
