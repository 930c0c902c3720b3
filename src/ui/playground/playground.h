#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include "desktop_view.h"
#include "log_view.h"
#include "platform/sim/desktop.h"
#include "sample_apps.h"

namespace dowsel::playground {

// The playground window: the simulated desktop, a panel that launches, quits and hangs the sample apps and
// opens their windows, and the tail of the log beside them.
class Playground final : public QWidget {
  Q_OBJECT

 public:
  // The desktop starts as it is; SampleApps::launchAll() gives it the familiar apps.
  explicit Playground(platform::sim::Desktop& desktop, QWidget* parent = nullptr);

  DesktopView& desktopView() { return *view_; }
  LogView& log() { return *log_; }
  SampleApps& apps() { return apps_; }

 private:
  ProcessId chosen() const;
  void refreshPanel();

  platform::sim::Desktop& desktop_;
  SampleApps apps_;
  DesktopView* view_;
  LogView* log_;
  QComboBox* app_;
  QPushButton* launch_;
  QPushButton* quit_;
  QPushButton* newWindow_;
  QCheckBox* hung_;
};

}  // namespace dowsel::playground
