#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/model.h"
#include "platform/workspace.h"

namespace dowsel::platform::sim {

struct Session;

// The workspace: running applications, the frontmost one, launches and terminations.
class SimWorkspace final : public Workspace {
 public:
  explicit SimWorkspace(Session& session) : session_(session) {}

  std::vector<RunningApplicationRef> runningApplications() override;
  RunningApplicationRef frontmostApplication() override;
  RunningApplicationRef runningApplicationWithProcessIdentifier(ProcessId pid) override;
  std::vector<RunningApplicationRef> runningApplicationsWithBundleIdentifier(const std::string& bundleID) override;
  ObservationToken addObserver(WorkspaceEvent event,
                               std::function<void(const WorkspaceNotification&)> handler) override;
  void removeObserver(ObservationToken token) override;
  // Only traced: no application on the desktop stands for what opens the URL or shows the file.
  void openURL(const URL& url) override;
  void selectFile(const std::string& path) override;
  std::optional<std::string> accessibilityPaneAddress() const override;

  // The app, or none, becomes frontmost; an app's windows come in front of all others.
  void activate(std::optional<ProcessId> pid);
  // The app is running now: the launch notification goes out.
  void launch(const AppSpec& spec);
  // The app exits: its windows vanish without a word; the termination notification goes out.
  void exit(const std::shared_ptr<AppRecord>& app);
  // Drops the program's handlers while the rest of the desktop still stands.
  void clearObservers() { observers_.clear(); }

 private:
  using Handler = std::function<void(const WorkspaceNotification&)>;
  struct Registration {
    WorkspaceEvent event;
    std::shared_ptr<Handler> handler;
  };

  RunningApplicationRef applicationFor(std::shared_ptr<AppRecord> app);
  // Queued to the observers registered now; delivered to those still registered then.
  void announce(WorkspaceEvent event, const std::shared_ptr<AppRecord>& app);

  Session& session_;
  std::map<ObservationToken, Registration> observers_;
  ObservationToken nextToken_ = 1;
};

}  // namespace dowsel::platform::sim
