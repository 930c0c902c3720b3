#include "platform/qt/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "event_loop.h"
#include "platform/posix/temporary_folder.h"
#include "shell/app_delegate.h"
#include "sim_session.h"

namespace dowsel::qttest {
namespace {

using platform::qt::InstanceAwareWorkspace;
using platform::qt::SingleInstance;
namespace sim = platform::sim;

// Copies of the program in this one process, meeting at a name of the test's own.
class SingleInstanceTest : public ::testing::Test {
 protected:
  std::unique_ptr<SingleInstance> start(int& reopens) {
    return std::make_unique<SingleInstance>([&reopens] { ++reopens; }, name_);
  }

  platform::posix::TemporaryFolder folder_{"dowsel-instance"};
  QString name_ = QString::fromStdString(folder_ / "instance");
};

TEST_F(SingleInstanceTest, ALaterCopyFindsTheFirstAndAsksItToComeForward) {
  int firstReopens = 0;
  int laterReopens = 0;
  const auto first = start(firstReopens);
  EXPECT_FALSE(first->isAnotherCopyRunning());
  const auto second = start(laterReopens);
  const auto third = start(laterReopens);
  EXPECT_TRUE(second->isAnotherCopyRunning());
  EXPECT_TRUE(third->isAnotherCopyRunning()) << "the second copy took the first's place";

  EXPECT_TRUE(second->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return firstReopens == 1; }));
  EXPECT_TRUE(third->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return firstReopens == 2; }));
  EXPECT_EQ(laterReopens, 0);
}

TEST_F(SingleInstanceTest, WithNoOtherCopyThereIsNoOneToAsk) {
  int reopens = 0;
  const auto only = start(reopens);
  EXPECT_FALSE(only->isAnotherCopyRunning());
  EXPECT_FALSE(only->reopenOther());
}

TEST_F(SingleInstanceTest, TheNextCopyAfterTheFirstQuitTakesItsPlace) {
  int reopens = 0;
  start(reopens).reset();
  const auto next = start(reopens);
  EXPECT_FALSE(next->isAnotherCopyRunning());
  int laterReopens = 0;
  EXPECT_TRUE(start(laterReopens)->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return reopens == 1; }));
}

// A Unix socket bound at the path, closed with the object.
class RawSocket {
 public:
  explicit RawSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address_.sun_path - 1));
  }
  ~RawSocket() { ::close(fd_); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool bind() { return ::bind(fd_, address(), sizeof address_) == 0; }
  bool listen(int backlog) { return ::listen(fd_, backlog) == 0; }
  bool connect() { return ::connect(fd_, address(), sizeof address_) == 0; }
  bool accept() {
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return false;
    ::close(connection);
    return true;
  }

 private:
  const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&address_); }

  int fd_;
  sockaddr_un address_{};
};

// A crashed copy leaves its socket file behind: bound once, listened on by no one.
TEST_F(SingleInstanceTest, ASocketFileLeftByACrashedCopyIsReplaced) {
  ASSERT_TRUE(RawSocket(name_.toStdString()).bind());
  ASSERT_TRUE(std::filesystem::is_socket(name_.toStdString()));

  int reopens = 0;
  const auto first = start(reopens);
  EXPECT_FALSE(first->isAnotherCopyRunning());
  int laterReopens = 0;
  EXPECT_TRUE(start(laterReopens)->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return reopens == 1; }));
}

// A first copy too busy to take a connection keeps its place.
TEST_F(SingleInstanceTest, AFirstCopyThatDoesNotAnswerInTimeIsNotDisplaced) {
  const std::string path = name_.toStdString();
  RawSocket busy(path);
  ASSERT_TRUE(busy.bind());
  ASSERT_TRUE(busy.listen(0));
  std::vector<std::unique_ptr<RawSocket>> waiting;
  while (waiting.size() < 16) {
    waiting.push_back(std::make_unique<RawSocket>(path));
    if (!waiting.back()->connect()) break;
  }
  ASSERT_LT(waiting.size(), 16u) << "the queue never filled";

  int reopens = 0;
  const auto later = start(reopens);
  while (busy.accept()) {
  }
  RawSocket next(path);
  EXPECT_TRUE(next.connect());
  EXPECT_TRUE(busy.accept()) << "the socket file no longer leads to the first copy";
}

// The launch sequence of a copy whose workspace knows of the other copies.
class InstanceAwareWorkspaceTest : public SingleInstanceTest {
 protected:
  ~InstanceAwareWorkspaceTest() override { platform::bind(session_.platform()); }

  // The copy's platform: the simulated desktop's, with the workspace seen through the instance.
  void launch(SingleInstance& instance) {
    workspace_ =
        std::make_unique<InstanceAwareWorkspace>(*session_.platform().workspace, instance, sim::Desktop::ownBundleID);
    platform_.workspace = workspace_.get();
    platform::bind(platform_);
    desktop_.runDue();
    delegate_ = AppDelegate::install(platform_, {});
    delegate_->applicationDidFinishLaunching();
    desktop_.runDue();
  }

  simtest::SimSession session_;
  sim::Desktop& desktop_ = session_.desktop();
  platform::Platform platform_ = session_.platform();
  std::unique_ptr<InstanceAwareWorkspace> workspace_;
  std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(InstanceAwareWorkspaceTest, ASecondCopyHandsOverToTheFirstAndEnds) {
  int firstReopens = 0;
  const auto first = start(firstReopens);
  int laterReopens = 0;
  const auto second = start(laterReopens);
  launch(*second);
  EXPECT_TRUE(desktop_.ownTerminationRequested());
  EXPECT_TRUE(runEventsUntil([&] { return firstReopens == 1; }));
  EXPECT_EQ(simtest::countMessages(session_.logLines(), "Dowsel"), 0) << "it started anyway";
}

TEST_F(InstanceAwareWorkspaceTest, TheOnlyCopyStarts) {
  int reopens = 0;
  const auto only = start(reopens);
  launch(*only);
  EXPECT_FALSE(desktop_.ownTerminationRequested());
  EXPECT_EQ(simtest::countMessages(session_.logLines(), "Dowsel"), 1);
}

TEST_F(InstanceAwareWorkspaceTest, TheOtherCopyStandsBesideTheDesktopsOwnAndOnlyUnderTheOwnIdentifier) {
  int firstReopens = 0;
  const auto first = start(firstReopens);
  int laterReopens = 0;
  const auto second = start(laterReopens);
  InstanceAwareWorkspace workspace(*session_.platform().workspace, *second, sim::Desktop::ownBundleID);
  desktop_.addApplication({.pid = 501, .bundleID = "com.example.Editor", .name = "Editor"});
  desktop_.runDue();

  const auto own = workspace.runningApplicationsWithBundleIdentifier(sim::Desktop::ownBundleID);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0]->processIdentifier(), sim::Desktop::ownPID);
  EXPECT_NE(own[1]->processIdentifier(), sim::Desktop::ownPID);
  EXPECT_EQ(own[1]->bundleIdentifier(), sim::Desktop::ownBundleID);
  EXPECT_FALSE(own[1]->terminate()) << "a copy is only asked to come forward";
  EXPECT_EQ(firstReopens, 0);

  const auto editors = workspace.runningApplicationsWithBundleIdentifier("com.example.Editor");
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_EQ(editors[0]->processIdentifier(), 501);
}

}  // namespace
}  // namespace dowsel::qttest
