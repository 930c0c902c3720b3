#include "ui/status_menu.h"

#include <QAction>
#include <QMenu>
#include <vector>

#include "shell/menu_row.h"
#include "shell/status_item_controller.h"
#include "ui/layout.h"

namespace dowsel::ui {
namespace {

void fill(QMenu& menu, const std::vector<MenuRow>& rows) {
  // clear() leaves the submenus made last time, which belong to the menu, not to their actions.
  qDeleteAll(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  menu.clear();
  for (const MenuRow& row : rows) {
    if (row.separator) {
      menu.addSeparator();
      continue;
    }
    if (!row.submenu.empty()) {
      fill(*menu.addMenu(titleText(row.title)), row.submenu);
      continue;
    }
    QAction* action = menu.addAction(titleText(row.title));
    // A check mark only where there is one: an unticked checkable action would draw an empty box.
    action->setCheckable(row.checked);
    action->setChecked(row.checked);
    action->setEnabled(row.enabled);
    if (!row.keyEquivalent.empty()) action->setShortcut(shortcut(row.keyEquivalent));
    if (row.action) QObject::connect(action, &QAction::triggered, &menu, [run = row.action] { run(); });
  }
}

}  // namespace

void attachStatusMenu(QMenu& menu, StatusItemController& controller) {
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, &controller] {
    controller.menuNeedsUpdate();
    fill(menu, controller.menu());
  });
}

}  // namespace dowsel::ui
