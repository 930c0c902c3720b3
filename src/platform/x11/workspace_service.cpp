/*
 * Hands out the running applications of the X11 desktop and passes their events to observers. Each
 * lookup goes to X11Desktop by process id, and the record found is wrapped in an object that
 * copies its identity but asks the desktop again for terminate and the state queries. The desktop
 * is held by reference, so it must outlive the service and the objects handed out.
 */
#include "platform/x11/workspace_service.h"

#include "platform/x11/desktop.h"

namespace dowsel::platform::x11 {
namespace {

// Identity is fixed at creation; the state is read from the desktop, while it is there.
class X11RunningApplication final : public RunningApplication {
 public:
  X11RunningApplication(X11Desktop& desktop, const AppRecord& app)
      : desktop_(desktop), pid_(app.pid), name_(app.name), bundleID_(app.bundleID), regular_(app.regular) {}

  ProcessId processIdentifier() const override { return pid_; }
  std::optional<std::string> localizedName() const override { return name_; }
  std::optional<std::string> bundleIdentifier() const override { return bundleID_; }
  ActivationPolicy activationPolicy() const override {
    return regular_ ? ActivationPolicy::regular : ActivationPolicy::accessory;
  }
  bool terminate() override { return desktop_.terminate(pid_); }
  bool isTerminated() const override { return desktop_.isTerminated(pid_); }
  bool quitDeclined() const override { return desktop_.quitDeclined(pid_); }
  bool activate() override { return false; }

 private:
  X11Desktop& desktop_;
  ProcessId pid_;
  std::optional<std::string> name_;
  std::optional<std::string> bundleID_;
  bool regular_;
};

}  // namespace

RunningApplicationRef X11Workspace::make(ProcessId pid) {
  const AppRecord* app = desktop_.application(pid);
  if (app == nullptr) return nullptr;
  return std::make_shared<X11RunningApplication>(desktop_, *app);
}

std::vector<RunningApplicationRef> X11Workspace::runningApplications() {
  std::vector<RunningApplicationRef> apps;
  for (const auto& [pid, record] : desktop_.applications()) {
    // make() looks the pid up again and may answer null, and callers can count on a list without
    // nulls.
    if (auto app = make(pid)) apps.push_back(std::move(app));
  }
  return apps;
}

RunningApplicationRef X11Workspace::frontmostApplication() {
  // Goes from the active window to its entry in the mirror, then to the owner's pid; null when the
  // mirror does not hold the window or the owner has no record.
  const ManagedWindow* active = desktop_.mirror().find(desktop_.mirror().activeWindow());
  return active == nullptr ? nullptr : make(desktop_.ownerOf(*active));
}

RunningApplicationRef X11Workspace::runningApplicationWithProcessIdentifier(ProcessId pid) { return make(pid); }

std::vector<RunningApplicationRef> X11Workspace::runningApplicationsWithBundleIdentifier(const std::string& bundleID) {
  std::vector<RunningApplicationRef> apps;
  for (auto& app : runningApplications()) {
    // An application without a bundle identifier compares unequal to any string, the empty one
    // included.
    if (app->bundleIdentifier() == bundleID) apps.push_back(std::move(app));
  }
  return apps;
}

ObservationToken X11Workspace::addObserver(WorkspaceEvent event,
                                           std::function<void(const WorkspaceNotification&)> handler) {
  const ObservationToken token = nextToken_++;
  observers_.emplace(token, Registration{event, std::move(handler)});
  return token;
}

void X11Workspace::removeObserver(ObservationToken token) { observers_.erase(token); }

void X11Workspace::tell(WorkspaceEvent event, ProcessId pid) {
  // The notification is built from the record, so an event told after its record has gone reaches
  // nobody.
  const AppRecord* record = desktop_.applications().contains(pid) ? &desktop_.applications().at(pid) : nullptr;
  if (record == nullptr) return;
  const WorkspaceNotification notification{std::make_shared<X11RunningApplication>(desktop_, *record)};
  // The handlers are copied out first, so one may add or remove observers while it runs. One
  // removed during the round is still called; one added waits for the next event.
  std::vector<std::function<void(const WorkspaceNotification&)>> handlers;
  for (const auto& [token, registration] : observers_) {
    if (registration.event == event) handlers.push_back(registration.handler);
  }
  for (const auto& handler : handlers) handler(notification);
}

}  // namespace dowsel::platform::x11
