#include "platform/qt/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/files.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/runtime_folder.h"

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

// Whether the process at the other end runs as this one's user, as the system saw it when the two met.
bool isOurs(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         size == sizeof peer && peer.uid == ::geteuid();
}

// Only a socket file of the user's own is taken for a crashed copy's; anything else at the path stays.
std::optional<std::string> removeLeftSocket(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  if (!S_ISSOCK(info.st_mode)) return path + " is in the way: it is not a socket";
  if (info.st_uid != ::geteuid()) return path + " is another user's socket";
  if (::unlink(path.c_str()) != 0) return "cannot remove " + path + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

SingleInstance::SingleInstance(std::function<void()> reopened, const std::string& folder,
                               std::chrono::milliseconds lockTimeout)
    : reopened_(std::move(reopened)), socketPath_(joinPath(folder, posix::RuntimeFolder::socketName)) {
  // Looking and listening are one step: two copies starting together cannot both find no one.
  const posix::FileLock lock(joinPath(folder, posix::RuntimeFolder::lockName), lockTimeout);
  problem_ = lock.problem() ? lock.problem() : findOrBecomeFirst();
}

std::optional<std::string> SingleInstance::findOrBecomeFirst() {
  const QString path = QString::fromStdString(socketPath_);
  other_.connectToServer(path);
  if (other_.waitForConnected(waitMilliseconds)) {
    if (isOurs(other_)) return std::nullopt;
    other_.abort();
    return "the copy answering at " + socketPath_ + " belongs to another user";
  }
  // Still trying once the wait is over: the queue of a first copy too busy to take anyone is full.
  if (other_.state() == QLocalSocket::ConnectingState) {
    other_.abort();
    return "the copy at " + socketPath_ + " did not answer within " + std::to_string(waitMilliseconds / 1000) + " s";
  }
  switch (other_.error()) {
    case QLocalSocket::ServerNotFoundError:
      break;
    // Nobody listens: a crashed copy's socket file, or something else in the way.
    case QLocalSocket::ConnectionRefusedError:
      if (std::optional<std::string> problem = removeLeftSocket(socketPath_)) return problem;
      break;
    default:
      return "cannot reach " + socketPath_ + ": " + other_.errorString().toStdString();
  }
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { accept(); });
  if (!server_.listen(path)) return "cannot listen on " + socketPath_ + ": " + server_.errorString().toStdString();
  return std::nullopt;
}

bool SingleInstance::isAnotherCopyRunning() const { return other_.state() == QLocalSocket::ConnectedState; }

bool SingleInstance::reopenOther() {
  askedOther_ = false;
  if (!isAnotherCopyRunning() || other_.write(reopenRequest) != reopenRequest.size()) return false;
  // This copy ends right after asking: the request must have left.
  other_.waitForBytesWritten(waitMilliseconds);
  askedOther_ = other_.bytesToWrite() == 0;
  return *askedOther_;
}

void SingleInstance::accept() {
  while (QLocalSocket* copy = server_.nextPendingConnection()) {
    if (!isOurs(*copy)) {
      copy->abort();
      copy->deleteLater();
      continue;
    }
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
