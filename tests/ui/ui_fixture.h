#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"
#include "sim_session.h"

namespace dowsel::simtest {

// Dowsel launched with its Qt views on a fresh simulated desktop: all apps armed, Music protected but not
// running, TextEdit and the Finder running. What Dowsel does on the desktop besides logging is in `trace`.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs what is due on the desktop's queue, then Qt's events.
  void settle();
  // The visible top-level widget with this object name, or null.
  static QWidget* topLevel(const QString& name);
  // The settings window, shown at this tab as the delegate shows it; null if it did not appear.
  QWidget* showSettingsWindow(const std::string& tab);
  std::string stateFile() const;

  SimSession session;
  platform::sim::Desktop& desktop = session.desktop();
  std::vector<std::string> trace;
  std::unique_ptr<AppDelegate> delegate;
};

}  // namespace dowsel::simtest
