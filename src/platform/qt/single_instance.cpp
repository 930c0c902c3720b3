#include "platform/qt/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLockFile>
#include <memory>
#include <utility>

namespace dowsel::platform::qt {
namespace {

constexpr int waitMilliseconds = 1000;
const QByteArray reopenRequest = "reopen\n";

// The first copy, seen from a later one: it can only be asked to come forward.
class OtherCopy final : public RunningApplication {
 public:
  OtherCopy(SingleInstance& instance, std::string bundleID) : instance_(instance), bundleID_(std::move(bundleID)) {}
  // Not a process of this desktop: -1, as for an application without a pid.
  ProcessId processIdentifier() const override { return -1; }
  std::optional<std::string> localizedName() const override { return "Dowsel"; }
  std::optional<std::string> bundleIdentifier() const override { return bundleID_; }
  ActivationPolicy activationPolicy() const override { return ActivationPolicy::accessory; }
  bool terminate() override { return false; }
  bool isTerminated() const override { return false; }
  bool activate() override { return instance_.reopenOther(); }

 private:
  SingleInstance& instance_;
  std::string bundleID_;
};

}  // namespace

QString SingleInstance::userServerName() { return "dowsel-" + QString::number(getuid()); }

SingleInstance::SingleInstance(std::function<void()> reopened, const QString& name) : reopened_(std::move(reopened)) {
  // Looking and listening are one step: two copies starting together cannot both find no one.
  QLockFile lock(QDir(QDir::tempPath()).filePath(name + ".lock"));
  lock.lock();
  other_.connectToServer(name);
  if (other_.waitForConnected(waitMilliseconds)) return;
  // A socket file nobody listens on is a crashed copy's.
  if (other_.error() == QLocalSocket::ConnectionRefusedError) QLocalServer::removeServer(name);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { accept(); });
  server_.listen(name);
}

bool SingleInstance::isAnotherCopyRunning() const { return other_.state() == QLocalSocket::ConnectedState; }

bool SingleInstance::reopenOther() {
  if (!isAnotherCopyRunning() || other_.write(reopenRequest) != reopenRequest.size()) return false;
  // This copy ends right after asking: the request must have left.
  other_.waitForBytesWritten(waitMilliseconds);
  return other_.bytesToWrite() == 0;
}

void SingleInstance::accept() {
  while (QLocalSocket* copy = server_.nextPendingConnection()) {
    QObject::connect(copy, &QLocalSocket::disconnected, copy, &QObject::deleteLater);
    QObject::connect(copy, &QLocalSocket::readyRead, copy, [this, copy] {
      while (copy->canReadLine()) {
        if (copy->readLine() == reopenRequest) reopened_();
      }
    });
  }
}

InstanceAwareWorkspace::InstanceAwareWorkspace(Workspace& workspace, SingleInstance& instance, std::string ownBundleID)
    : workspace_(workspace), instance_(instance), ownBundleID_(std::move(ownBundleID)) {}

std::vector<RunningApplicationRef> InstanceAwareWorkspace::runningApplications() {
  return workspace_.runningApplications();
}

RunningApplicationRef InstanceAwareWorkspace::frontmostApplication() { return workspace_.frontmostApplication(); }

RunningApplicationRef InstanceAwareWorkspace::runningApplicationWithProcessIdentifier(ProcessId pid) {
  return workspace_.runningApplicationWithProcessIdentifier(pid);
}

std::vector<RunningApplicationRef> InstanceAwareWorkspace::runningApplicationsWithBundleIdentifier(
    const std::string& bundleID) {
  std::vector<RunningApplicationRef> found = workspace_.runningApplicationsWithBundleIdentifier(bundleID);
  if (bundleID == ownBundleID_ && instance_.isAnotherCopyRunning()) {
    found.push_back(std::make_shared<OtherCopy>(instance_, ownBundleID_));
  }
  return found;
}

void InstanceAwareWorkspace::openURL(const URL& url) { workspace_.openURL(url); }

void InstanceAwareWorkspace::selectFile(const std::string& path) { workspace_.selectFile(path); }

std::optional<std::string> InstanceAwareWorkspace::accessibilityPaneAddress() const {
  return workspace_.accessibilityPaneAddress();
}

ObservationToken InstanceAwareWorkspace::addObserver(WorkspaceEvent event,
                                                     std::function<void(const WorkspaceNotification&)> handler) {
  return workspace_.addObserver(event, std::move(handler));
}

void InstanceAwareWorkspace::removeObserver(ObservationToken token) { workspace_.removeObserver(token); }

}  // namespace dowsel::platform::qt
