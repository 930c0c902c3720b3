/*
 * Asks an application to quit and follows the request until the application is gone, declines or
 * runs out of time. terminate() notes the attempt and the windows open at that moment, then starts
 * verifyQuit(), which polls by posting itself again on the main queue. Meanwhile closesOnRequest()
 * uses the noted windows to tell closes caused by the request from others.
 */
#include <string>

#include "core/log.h"
#include "engine/engine.h"

namespace dowsel {
namespace {

using platform::Duration;

const Duration coolDown = Duration::seconds(10.0);
const Duration verificationDeadline = Duration::seconds(20.0);
const Duration pollInterval = Duration::seconds(2.0);

}  // namespace

void Engine::terminate(const AppWatcher& watcher) {
  const platform::ProcessId pid = watcher.pid();
  // An attempt exactly 10 s old no longer blocks a new one.
  if (const auto last = lastTerminateAttempt_.find(pid);
      last != lastTerminateAttempt_.end() && now() - last->second < coolDown) {
    detail("→ skipped (quit already attempted moments ago)");
    return;
  }
  const platform::RunningApplicationRef app = platform_.workspace->runningApplicationWithProcessIdentifier(pid);
  if (!app) {
    detail("→ app already gone");
    return;
  }
  // Noted only once the application is found, but before the outcome is known, so a request that
  // returns false starts the cool-down too.
  lastTerminateAttempt_[pid] = now();
  // Stored before the request is sent, so closes it sets off can be matched. The set is a copy:
  // windows opened later are not in it.
  quitRequests_.insert_or_assign(pid, QuitRequest{now() + verificationDeadline, watcher.trackedWindows()});
  // A polite request, as if the user chose Quit; the app may decline, and is never forced.
  const bool delivered = app->terminate();
  detail("→ QUITTING " + watcher.name() + " — terminate() returned " + (delivered ? "true" : "false"));
  verifyQuit(pid, watcher.name(), now() + verificationDeadline);
}

bool Engine::closesOnRequest(const WindowRef& window, platform::ProcessId pid) {
  const auto request = quitRequests_.find(pid);
  if (request == quitRequests_.end()) return false;
  // Expired requests are dropped here, on the next close, rather than by a timer.
  if (now() >= request->second.deadline) {
    quitRequests_.erase(request);
    return false;
  }
  // Erasing claims the window, so each one is matched at most once per request.
  return request->second.windows.erase(window) > 0;
}

void Engine::verifyQuit(platform::ProcessId pid, const std::string& name, platform::Instant deadline) {
  // Held weakly like every other delayed step: an engine that is gone reports nothing more.
  platform_.mainQueue->asyncAfter(pollInterval, [weak = weak_from_this(), pid, name, deadline] {
    const auto engine = weak.lock();
    if (!engine) return;
    const platform::RunningApplicationRef app =
        engine->platform_.workspace->runningApplicationWithProcessIdentifier(pid);
    // Checked before the deadline, so an application that exits just ahead of the last poll still
    // counts as quit.
    if (!app || app->isTerminated()) {
      log("   " + name + " quit cleanly");
    } else if (app->quitDeclined()) {
      log("   " + name + " offers no polite way to quit — it declined the quit. Left alone.");
    } else if (engine->now() >= deadline) {
      log("   " + name + " is still running after 20s — it declined the quit. Left alone.");
    } else {
      // The deadline is passed on unchanged; polls 2 s apart therefore end with the first at or
      // past 20 s.
      engine->verifyQuit(pid, name, deadline);
    }
  });
}

}  // namespace dowsel
