// An application's own quit over the session bus: asked for only at the name of its entry, and only when that
// name belongs to the process being quit. Against a bus daemon and an application of the test's own.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "event_loop.h"
#include "platform/qt/x11_event_source.h"

namespace dowsel::qttest {
namespace {

using namespace std::chrono_literals;
using platform::qt::quitOverSessionBus;

// A session bus of the test's own, made the process's before anything uses one.
class BusQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    daemon_.start("dbus-daemon",
                  {"--session", "--nofork", "--address=unix:dir=" + folder_.path(), "--print-address=1"});
    ASSERT_TRUE(daemon_.waitForStarted(5000)) << "dbus-daemon did not start";
    ASSERT_TRUE(runEventsUntil([&] { return daemon_.canReadLine(); }, 5s));
    const QByteArray address = daemon_.readLine().trimmed();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
  }
  void TearDown() override {
    for (QProcess* app : {&app_}) {
      if (app->state() != QProcess::NotRunning) {
        app->terminate();
        app->waitForFinished(2000);
      }
    }
    daemon_.terminate();
    daemon_.waitForFinished(2000);
  }

  // Starts the application owning `name` on the bus.
  void startApp(const QString& name, const QStringList& options = {}) {
    app_.start(DOWSEL_BUS_APP, QStringList{name} + options);
    ASSERT_TRUE(app_.waitForStarted(5000));
    ASSERT_TRUE(runEventsUntil([&] { return app_.canReadLine(); }, 5s));
    ASSERT_EQ(app_.readLine().trimmed(), "ready");
  }
  platform::ProcessId appPid() const { return static_cast<platform::ProcessId>(app_.processId()); }

  QTemporaryDir folder_;
  QProcess daemon_;
  QProcess app_;
};

TEST_F(BusQuit, TheApplicationAtItsEntrysNameIsAskedToQuit) {
  // A '-' in the name is a '_' in its object path.
  for (const char* name : {"org.example.Notes", "org.example.note-pad"}) {
    startApp(name);
    EXPECT_TRUE(quitOverSessionBus(name, appPid())) << name;
    ASSERT_TRUE(runEventsUntil([&] { return app_.state() == QProcess::NotRunning; }, 5s)) << name;
    EXPECT_EQ(app_.readAll().trimmed(), "action quit") << name;
  }
}

TEST_F(BusQuit, AnErrorAnswerIsNoQuitDelivered) {
  startApp("org.example.Notes", {"--refuse"});
  EXPECT_FALSE(quitOverSessionBus("org.example.Notes", appPid()));
  ASSERT_TRUE(runEventsUntil([&] { return app_.canReadLine(); }, 5s));
  EXPECT_EQ(app_.readLine().trimmed(), "action quit") << "it was asked, and said no";
  EXPECT_EQ(app_.state(), QProcess::Running);
}

TEST_F(BusQuit, ANameThatBelongsToAnotherProcessIsNotAsked) {
  startApp("org.example.Notes");
  EXPECT_FALSE(quitOverSessionBus("org.example.Notes", appPid() + 1));
  EXPECT_FALSE(quitOverSessionBus("org.example.Mail", appPid()));
  EXPECT_FALSE(quitOverSessionBus("notes", appPid())) << "no well-known name";
  EXPECT_FALSE(quitOverSessionBus("org.example.Notes/../x", appPid()));
  EXPECT_FALSE(runEventsUntil([&] { return app_.state() == QProcess::NotRunning; }, 300ms));
  EXPECT_TRUE(app_.readAll().isEmpty());
}

}  // namespace
}  // namespace dowsel::qttest
