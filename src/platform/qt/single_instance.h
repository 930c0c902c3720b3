#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace dowsel::platform::qt {

// One copy of the program per user. The first copy listens on a socket in the user's runtime folder; a later copy
// finds it answering there and can ask it to come forward. Either side deals only with a peer of the same user.
class SingleInstance {
 public:
  // folder: the user's runtime folder, which no one else can enter (posix::RuntimeFolder). Looks for a first copy
  // there and, when none answers, becomes it, and from then on calls `reopened` on the thread that runs Qt's
  // event loop each time a later copy asks. A socket file left by a copy of the user's that crashed is replaced; a
  // live first copy is never displaced. lockTimeout: how long to wait for a copy starting at the same moment.
  SingleInstance(std::function<void()> reopened, const std::string& folder,
                 std::chrono::milliseconds lockTimeout = std::chrono::seconds(5));

  // Why this copy could neither find the first copy nor become it, in words; then it is neither.
  const std::optional<std::string>& problem() const { return problem_; }
  bool isAnotherCopyRunning() const;
  // Asks the first copy to come forward; false when none answered or the request could not be sent.
  bool reopenOther();
  // What the last request to come forward came to; nothing before the first.
  std::optional<bool> askedOther() const { return askedOther_; }

 private:
  std::optional<std::string> findOrBecomeFirst();
  void accept();

  std::function<void()> reopened_;
  std::string socketPath_;
  std::optional<std::string> problem_;
  std::optional<bool> askedOther_;
  QLocalSocket other_;   // connected to the first copy when another copy runs
  QLocalServer server_;  // listening when this is the first copy
};

// A copy's workspace: the running applications with the program's own bundle identifier are the wrapped
// workspace's plus, when another copy runs, one that stands for it. Everything else is the wrapped workspace's.
class InstanceAwareWorkspace final : public Workspace {
 public:
  InstanceAwareWorkspace(Workspace& workspace, SingleInstance& instance, std::string ownBundleID);

  std::vector<RunningApplicationRef> runningApplications() override;
  RunningApplicationRef frontmostApplication() override;
  RunningApplicationRef runningApplicationWithProcessIdentifier(ProcessId pid) override;
  std::vector<RunningApplicationRef> runningApplicationsWithBundleIdentifier(const std::string& bundleID) override;
  void openURL(const URL& url) override;
  void selectFile(const std::string& path) override;
  std::optional<std::string> accessibilityPaneAddress() const override;
  ObservationToken addObserver(WorkspaceEvent event,
                               std::function<void(const WorkspaceNotification&)> handler) override;
  void removeObserver(ObservationToken token) override;

 private:
  Workspace& workspace_;
  SingleInstance& instance_;
  std::string ownBundleID_;
};

}  // namespace dowsel::platform::qt
