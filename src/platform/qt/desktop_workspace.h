#pragma once

#include "platform/workspace.h"

namespace dowsel::platform::qt {

// The workspace of the desktop program: applications are the simulated desktop's, but links open in the
// user's real browser and files are shown in the real file manager (through Qt, never a shell). The
// Accessibility pane is the Mac's: there is none to open here.
class DesktopWorkspace final : public Workspace {
 public:
  explicit DesktopWorkspace(Workspace& applications) : applications_(applications) {}

  std::vector<RunningApplicationRef> runningApplications() override { return applications_.runningApplications(); }
  RunningApplicationRef frontmostApplication() override { return applications_.frontmostApplication(); }
  RunningApplicationRef runningApplicationWithProcessIdentifier(ProcessId pid) override {
    return applications_.runningApplicationWithProcessIdentifier(pid);
  }
  std::vector<RunningApplicationRef> runningApplicationsWithBundleIdentifier(const std::string& bundleID) override {
    return applications_.runningApplicationsWithBundleIdentifier(bundleID);
  }
  ObservationToken addObserver(WorkspaceEvent event,
                               std::function<void(const WorkspaceNotification&)> handler) override {
    return applications_.addObserver(event, std::move(handler));
  }
  void removeObserver(ObservationToken token) override { applications_.removeObserver(token); }

  void openURL(const URL& url) override;
  void selectFile(const std::string& path) override;
  std::optional<std::string> accessibilityPaneAddress() const override { return std::nullopt; }

 private:
  Workspace& applications_;
};

}  // namespace dowsel::platform::qt
