// "Show Log" and "Show Settings File" against a file manager on a session bus of the test's own.

#include "platform/qt/desktop_workspace.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

#include "event_loop.h"
#include "sim_session.h"

namespace dowsel::qttest {
namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const std::string logFile = "/var/tmp/state/Dowsel.log";

// A file manager that takes ShowItems calls and answers them only when told to.
class SlowFileManager final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  std::vector<QStringList> shown;
  std::optional<QDBusMessage> unanswered;

 public slots:
  void ShowItems(const QStringList& uris, const QString&, const QDBusMessage& call) {
    shown.push_back(uris);
    call.setDelayedReply(true);
    unanswered = call;
  }
  void Ping() {}
};

// Where the desktop's handler for file addresses is asked to open something: a folder in a file manager.
class FolderOpener final : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;
  Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url); }
};

// A session bus of the test's own, which the program's session-bus connection finds through the environment.
// Each test runs in a process of its own, so the program's connection is made for this bus.
class DesktopWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus_.waitForStarted()) << "dbus-daemon is missing";
    ASSERT_TRUE(runEventsUntil([this] { return bus_.canReadLine(); }));
    const QByteArray address = bus_.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    fileManagerBus_ = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fileManager"));
    ASSERT_TRUE(fileManagerBus_.isConnected());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &folders, "open");
  }

  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fileManager"));
    bus_.terminate();
    bus_.waitForFinished();
  }

  void offerFileManager() {
    ASSERT_TRUE(fileManagerBus_.registerObject(fileManagerPath, &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fileManagerBus_.registerService(fileManagerService));
  }

  // Returns once every answer the program's connection had received before has been handled.
  static void handleAnswersSoFar() {
    QDBusMessage ping = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("Ping"));
    QDBusPendingCallWatcher pong(QDBusConnection::sessionBus().asyncCall(ping));
    bool done = false;
    QObject::connect(&pong, &QDBusPendingCallWatcher::finished, [&done] { done = true; });
    ASSERT_TRUE(runEventsUntil([&done] { return done; }));
  }

  simtest::SimSession session;
  platform::qt::DesktopWorkspace workspace{*session.platform().workspace};
  SlowFileManager fileManager;
  FolderOpener folders;

 private:
  QProcess bus_;
  QDBusConnection fileManagerBus_{QString()};
};

// A file manager that the bus has to start first can take seconds to answer: the main thread goes on at once,
// and the file is shown by the file manager alone, not by a folder window as well.
TEST_F(DesktopWorkspaceTest, AFileManagerSlowToAnswerShowsTheFileAndNothingElseOpens) {
  offerFileManager();
  workspace.selectFile(logFile);
  EXPECT_TRUE(fileManager.shown.empty()) << "the call was waited for";

  ASSERT_TRUE(runEventsUntil([this] { return fileManager.unanswered.has_value(); }));
  EXPECT_EQ(fileManager.shown,
            std::vector<QStringList>{{QUrl::fromLocalFile(QString::fromStdString(logFile)).toString()}});
  ASSERT_TRUE(QDBusConnection(QStringLiteral("fileManager")).send(fileManager.unanswered->createReply()));
  handleAnswersSoFar();
  EXPECT_TRUE(folders.opened.empty());
}

TEST_F(DesktopWorkspaceTest, WithoutAFileManagerTheFilesFolderOpensOnce) {
  workspace.selectFile(logFile);
  ASSERT_TRUE(runEventsUntil([this] { return !folders.opened.empty(); }));
  offerFileManager();
  handleAnswersSoFar();
  EXPECT_EQ(folders.opened, std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/var/tmp/state"))});
}

}  // namespace
}  // namespace dowsel::qttest

#include "desktop_workspace_test.moc"
