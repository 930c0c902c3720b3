/*
 * Answers questions about running applications from the session's model and turns launches and
 * exits into notifications. Application handles share the model's records, so a handle given out
 * earlier still reads current state. A polite quit starts at a handle, waits on the session's
 * clock and ends in exit, which updates the model before it announces anything. Announcing queues
 * one task per matching observer, and each task checks its registration again before it calls the
 * handler.
 */
#include "platform/sim/workspace_service.h"

#include <string>

#include "platform/sim/session.h"

namespace dowsel::platform::sim {
namespace {

// An NSRunningApplication: a view of one process's record, answering live.
class SimRunningApplication final : public RunningApplication {
 public:
  // The session is held weakly so that a handle the program keeps does not prolong it; the record
  // is shared, so identity reads work even after the session is gone.
  SimRunningApplication(std::weak_ptr<Session> session, std::shared_ptr<AppRecord> app)
      : session_(std::move(session)), app_(std::move(app)) {}

  ProcessId processIdentifier() const override { return app_->spec.pid; }
  std::optional<std::string> localizedName() const override { return app_->spec.name; }
  std::optional<std::string> bundleIdentifier() const override { return app_->spec.bundleID; }
  ActivationPolicy activationPolicy() const override { return app_->spec.policy; }
  bool isTerminated() const override { return app_->terminated; }
  bool activate() override {
    const auto session = session_.lock();
    // A handle whose session is gone or whose app has exited reports false and traces nothing.
    if (!session || app_->terminated) return false;
    std::string line = "activated pid ";
    line += std::to_string(app_->spec.pid);
    session->trace(line);
    session->workspace.activate(app_->spec.pid);
    return true;
  }

  bool terminate() override {
    const auto session = session_.lock();
    if (!session || app_->terminated) return false;
    // The program's own quit goes to the session's application object, because exit ignores
    // records marked own.
    if (app_->own) {
      session->application.terminate();
      return true;
    }
    switch (app_->spec.quit) {
      case QuitResponse::refuses:
        return false;
      // The request counts as delivered, so the caller sees true, but no exit is scheduled and the
      // app stays.
      case QuitResponse::declines:
        ++session->model.terminateRequests[app_->spec.pid];
        return true;
      case QuitResponse::honours:
        ++session->model.terminateRequests[app_->spec.pid];
        // The task holds the session weakly and does nothing if it has gone by then. Repeated
        // requests each schedule an exit, and exit returns early for a record already terminated.
        session->time.asyncAfter(app_->spec.quitAfter, [weak = session_, app = app_] {
          if (const auto session = weak.lock()) session->workspace.exit(app);
        });
        return true;
    }
    return false;
  }

 private:
  std::weak_ptr<Session> session_;
  std::shared_ptr<AppRecord> app_;
};

}  // namespace

// Each call builds a new handle, so compare applications by pid and not by pointer. The session
// must be owned by a shared_ptr, or the weak reference is empty and activate and terminate return
// false.
RunningApplicationRef SimWorkspace::applicationFor(std::shared_ptr<AppRecord> app) {
  return std::make_shared<SimRunningApplication>(session_.weak_from_this(), std::move(app));
}

std::vector<RunningApplicationRef> SimWorkspace::runningApplications() {
  std::vector<RunningApplicationRef> result;
  for (auto& app : session_.model.runningApps()) result.push_back(applicationFor(app));
  return result;
}

RunningApplicationRef SimWorkspace::frontmostApplication() {
  const std::optional<ProcessId> frontmost = session_.model.frontmost();
  if (!frontmost) return nullptr;
  // A frontmost pid without a running record also gives null.
  return runningApplicationWithProcessIdentifier(*frontmost);
}

RunningApplicationRef SimWorkspace::runningApplicationWithProcessIdentifier(ProcessId pid) {
  auto app = session_.model.runningShared(pid);
  return app ? applicationFor(std::move(app)) : nullptr;
}

std::vector<RunningApplicationRef> SimWorkspace::runningApplicationsWithBundleIdentifier(const std::string& bundleID) {
  std::vector<RunningApplicationRef> result;
  for (auto& app : session_.model.runningApps()) {
    if (app->spec.bundleID == bundleID) result.push_back(applicationFor(app));
  }
  return result;
}

// Tokens count up and are not reused, so a delivery queued for a removed observer cannot reach a
// later one.
ObservationToken SimWorkspace::addObserver(WorkspaceEvent event, Handler handler) {
  const ObservationToken token = nextToken_++;
  observers_.emplace(token, Registration{event, std::make_shared<Handler>(std::move(handler))});
  return token;
}

void SimWorkspace::removeObserver(ObservationToken token) { observers_.erase(token); }

void SimWorkspace::openURL(const URL& url) {
  std::string line = "opened ";
  line += url.text;
  session_.trace(line);
}

void SimWorkspace::selectFile(const std::string& path) {
  std::string line = "revealed ";
  line += path;
  session_.trace(line);
}

std::optional<std::string> SimWorkspace::accessibilityPaneAddress() const {
  return "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
}

void SimWorkspace::activate(std::optional<ProcessId> pid) {
  Model& model = session_.model;
  model.setFrontmost(pid);
  // Without a pid, or with one that has no running record, no windows are raised.
  if (AppRecord* app = pid ? model.running(*pid) : nullptr) model.bringToFront(*app);
}

void SimWorkspace::launch(const AppSpec& spec) {
  // When addApp returns no record, nothing is announced.
  if (const auto app = session_.model.addApp(spec)) announce(WorkspaceEvent::didLaunchApplication, app);
}

void SimWorkspace::exit(const std::shared_ptr<AppRecord>& app) {
  if (app->terminated || app->own) return;
  session_.model.exit(*app);
  announce(WorkspaceEvent::didTerminateApplication, app);
}

void SimWorkspace::announce(WorkspaceEvent event, const std::shared_ptr<AppRecord>& app) {
  for (const auto& [token, registration] : observers_) {
    if (registration.event != event) continue;
    // The task shares the handler, so a handler that removes its own registration stays alive
    // until it returns.
    session_.time.async([this, token = token, handler = registration.handler, app] {
      // If two observers are queued and the first removes the second, the second's task finds its
      // token gone here and stops.
      if (!observers_.contains(token)) return;
      (*handler)(WorkspaceNotification{applicationFor(app)});
    });
  }
}

}  // namespace dowsel::platform::sim
