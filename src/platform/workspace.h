#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/url.h"

namespace dowsel::platform {

// NSRunningApplication. Identity fields are fixed; the state is read live.
class RunningApplication {
 public:
  virtual ~RunningApplication() = default;
  virtual ProcessId processIdentifier() const = 0;
  virtual std::optional<std::string> localizedName() const = 0;
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  // A polite quit request; true when it was delivered (the app may still stay).
  virtual bool terminate() = 0;
  virtual bool isTerminated() const = 0;
  // The quit was delivered, but the app offers no polite way to act on it that is left to ask: it stays.
  virtual bool quitDeclined() const { return false; }
  virtual bool activate() = 0;  // activateWithOptions: with no options
};

using RunningApplicationRef = std::shared_ptr<RunningApplication>;

enum class WorkspaceEvent { didLaunchApplication, didTerminateApplication };

// The notification's user information: the application under NSWorkspaceApplicationKey, when present.
struct WorkspaceNotification {
  RunningApplicationRef application;
};

using ObservationToken = std::uint64_t;

class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual std::vector<RunningApplicationRef> runningApplications() = 0;
  virtual RunningApplicationRef frontmostApplication() = 0;                                  // null when there is none
  virtual RunningApplicationRef runningApplicationWithProcessIdentifier(ProcessId pid) = 0;  // null when not running
  virtual std::vector<RunningApplicationRef> runningApplicationsWithBundleIdentifier(const std::string& bundleID) = 0;

  // openURL:configuration:completionHandler: with activates true, no completion: the default application
  // for the URL opens it and comes to the front. Whether that worked is not reported.
  virtual void openURL(const URL& url) = 0;
  // selectFile:inFileViewerRootedAtPath: with an empty root: the file manager shows the file, selected.
  virtual void selectFile(const std::string& path) = 0;
  // The system-settings address of the Privacy & Security pane's Accessibility list; none where the
  // platform has no such pane.
  virtual std::optional<std::string> accessibilityPaneAddress() const = 0;
  // Handlers run on the main thread.
  virtual ObservationToken addObserver(WorkspaceEvent event,
                                       std::function<void(const WorkspaceNotification&)> handler) = 0;
  virtual void removeObserver(ObservationToken token) = 0;
};

}  // namespace dowsel::platform
