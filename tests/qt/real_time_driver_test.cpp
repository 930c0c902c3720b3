#include "platform/qt/real_time_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "event_loop.h"
#include "platform/posix/host_clock.h"
#include "platform/posix/temporary_folder.h"
#include "platform/qt/qt_desktop_services.h"

namespace dowsel::platform::qt {
namespace {

using namespace std::chrono_literals;

// A simulated desktop in real time on the host's clock, driven by Qt's event loop.
struct Driven {
  Driven() { driver = std::make_unique<RealTimeDriver>(desktop, clock); }
  MainQueue& queue() { return *desktop.platform().mainQueue; }

  posix::TemporaryFolder home{"dowsel-driver"};
  sim::Desktop desktop{home.path()};
  posix::HostClock clock;
  std::unique_ptr<RealTimeDriver> driver;
};

// The alert that is up, if any.
QMessageBox* openAlert() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) return box;
  }
  return nullptr;
}

// Decisions, verification and the playground go on while an alert waits for the user, as on macOS.
TEST(RealTimeDriver, AStepThatFallsDueWhileAnAlertIsUpRunsOnTimeInsideTheAlertsLoop) {
  Driven driven;
  MessageBoxAlerts alerts;
  bool alertUp = false;
  bool alertDone = false;
  bool giveUp = false;
  std::optional<bool> ranWhileUp;
  driven.queue().async([&] {
    alertUp = true;
    alerts.runModal({"Dowsel is up to date", "", {}});
    alertUp = false;
    alertDone = true;
  });
  driven.queue().asyncAfter(Duration::seconds(0.2), [&] {
    ranWhileUp = alertUp && !giveUp;
    if (QMessageBox* box = openAlert()) box->done(0);
  });
  // The user, had the step not come.
  QTimer::singleShot(5s, [&] {
    giveUp = true;
    if (QMessageBox* box = openAlert()) box->done(0);
  });
  ASSERT_TRUE(qttest::runEventsUntil([&] { return alertDone && ranWhileUp.has_value(); }));
  EXPECT_TRUE(*ranWhileUp) << "the step waited for the alert to go";
}

// A transfer's completion may arrive on a thread of its own and hand over to the main queue there.
TEST(RealTimeDriver, AStepQueuedOnAnotherThreadRunsOnTheEventLoopsThread) {
  Driven driven;
  std::optional<std::thread::id> ranOn;
  std::thread sender([&] { driven.queue().async([&] { ranOn = std::this_thread::get_id(); }); });
  sender.join();
  ASSERT_TRUE(qttest::runEventsUntil([&] { return ranOn.has_value(); }, 5s));
  EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

// At the end, steps are still queued (a transfer cancelled on the way out hands over its failure) after the
// driver has gone.
TEST(RealTimeDriver, OnceGoneTheDesktopNoLongerReachesIt) {
  Driven driven;
  driven.driver.reset();
  int ran = 0;
  driven.queue().async([&] { ++ran; });
  std::thread([&] { driven.queue().asyncAfter(Duration::seconds(0.01), [&] { ++ran; }); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0) << "nothing drives the desktop any more";
  driven.desktop.advanceTo(driven.desktop.now() + Duration::seconds(1));
  EXPECT_EQ(ran, 2) << "the steps are still the desktop's";
}

}  // namespace
}  // namespace dowsel::platform::qt
