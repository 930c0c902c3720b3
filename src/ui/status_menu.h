#pragma once

class QMenu;

namespace dowsel {
class StatusItemController;
}

namespace dowsel::ui {

// Makes `menu` the menu-bar item's menu: each time it is about to open, the controller rebuilds its rows and
// the menu is filled from them, and choosing a row runs its action. The tray icon's menu uses it, and so can
// any other place the same menu opens from.
void attachStatusMenu(QMenu& menu, StatusItemController& controller);

}  // namespace dowsel::ui
