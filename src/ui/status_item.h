#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/status_item_controller.h"
#include "shell/views.h"

namespace dowsel::ui {

// The menu-bar item: a system tray icon drawn from the controller's icon, with the menu the controller
// rebuilds each time it opens. Where the desktop has no system tray, no icon shows.
class StatusItem final : public StatusItemView {
 public:
  explicit StatusItem(StatusItemController& controller);
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  void redrawIcon() override;

  QSystemTrayIcon& trayIcon() { return tray_; }
  QMenu& menu() { return menu_; }

 private:
  StatusItemController& controller_;
  QMenu menu_;
  QSystemTrayIcon tray_;
};

}  // namespace dowsel::ui
