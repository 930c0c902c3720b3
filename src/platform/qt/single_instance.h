#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace dowsel::platform::qt {

// One copy of the program per user. The first copy listens on a local socket of a name every copy of the user
// derives alike; a later copy finds it answering there and can ask it to come forward.
class SingleInstance {
 public:
  // "dowsel-" and the user's id.
  static QString userServerName();

  // Looks for a first copy on the name; when none answers, becomes it, and from then on calls `reopened` on the
  // thread that runs Qt's event loop each time a later copy asks. A socket file left by a copy that crashed is
  // replaced; a live first copy is never displaced.
  explicit SingleInstance(std::function<void()> reopened, const QString& name = userServerName());

  bool isAnotherCopyRunning() const;
  // Asks the first copy to come forward; false when none answered or the request could not be sent.
  bool reopenOther();

 private:
  void accept();

  std::function<void()> reopened_;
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
