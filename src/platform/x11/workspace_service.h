#pragma once

#include <map>
#include <vector>

#include "platform/workspace.h"

namespace dowsel::platform::x11 {

class X11Desktop;

// The running applications of the X11 desktop. Links and files are not its business: the program's Qt workspace
// opens them.
class X11Workspace final : public Workspace {
 public:
  explicit X11Workspace(X11Desktop& desktop) : desktop_(desktop) {}

  std::vector<RunningApplicationRef> runningApplications() override;
  RunningApplicationRef frontmostApplication() override;
  RunningApplicationRef runningApplicationWithProcessIdentifier(ProcessId pid) override;
  std::vector<RunningApplicationRef> runningApplicationsWithBundleIdentifier(const std::string& bundleID) override;
  void openURL(const URL&) override {}
  void selectFile(const std::string&) override {}
  std::optional<std::string> accessibilityPaneAddress() const override { return std::nullopt; }
  ObservationToken addObserver(WorkspaceEvent event,
                               std::function<void(const WorkspaceNotification&)> handler) override;
  void removeObserver(ObservationToken token) override;

  // Tells the observers, in order.
  void tell(WorkspaceEvent event, ProcessId pid);

 private:
  RunningApplicationRef make(ProcessId pid);

  X11Desktop& desktop_;
  struct Registration {
    WorkspaceEvent event;
    std::function<void(const WorkspaceNotification&)> handler;
  };
  std::map<ObservationToken, Registration> observers_;
  ObservationToken nextToken_ = 1;
};

}  // namespace dowsel::platform::x11
