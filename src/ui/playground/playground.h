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

// The playground window: the simulated desktop with the tail of the log below it, and beside them a panel
// that launches, quits and hangs the sample apps and opens their windows.
class Playground final : public QWidget {
  Q_OBJECT

 public:
  // The desktop starts as it is; SampleApps::launchAll() gives it the familiar apps.
  explicit Playground(platform::sim::Desktop& desktop, QWidget* parent = nullptr);

  DesktopView& desktopView() { return *view_; }
  LogView& log() { return *log_; }
  SampleApps& apps() { return apps_; }

  // The window's first size within `available`: most of its height, and as wide as the screen that leaves
  // room for and the panel need.
  QSize fittingSize(const QSize& available) const;

 protected:
  // The screen is always drawn at its own proportions and fills its place: it is as large as the panel beside it
  // and the log below it leave room for; what width is left goes to the panel, what height to the log.
  void resizeEvent(QResizeEvent* event) override;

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
  QWidget* panelColumn_;
};

}  // namespace dowsel::playground
