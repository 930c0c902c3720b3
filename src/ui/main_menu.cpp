#include "ui/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <set>
#include <string>

#include "ui/layout.h"

namespace dowsel::ui {
namespace {

const QString applicationMenuTitle = QStringLiteral("Dowsel");

// The Edit menu's actions go to the first responder: the widget with the keyboard, when it has them (a text
// field does). The delegate has nothing to do with them.
bool sendToFocusWidget(const std::string& selector) {
  static const std::set<std::string> editActions = {"undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:"};
  if (!editActions.contains(selector)) return false;
  if (QWidget* focus = QApplication::focusWidget()) {
    const std::string slot = selector.substr(0, selector.size() - 1);
    if (focus->metaObject()->indexOfMethod((slot + "()").c_str()) >= 0) {
      QMetaObject::invokeMethod(focus, slot.c_str());
    }
  }
  return true;
}

void addItems(QMenu& menu, const MainMenu::Menu& items, const MainMenuChoice& choose) {
  for (const MainMenu::Item& item : items.items) {
    if (item.isSeparator()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(titleText(item.title));
    if (!item.keyEquivalent.empty()) action->setShortcut(shortcut(item.keyEquivalent));
    QObject::connect(action, &QAction::triggered, &menu, [item, choose] {
      if (!sendToFocusWidget(item.action)) choose(item);
    });
  }
}

// The application menu has no title of its own; here it goes under the program's name.
QString titleOf(const MainMenu::Menu& menu) {
  return menu.title.empty() ? applicationMenuTitle : titleText(menu.title);
}

}  // namespace

void fillMainMenu(QMenuBar& bar, const MainMenu& mainMenu, const MainMenuChoice& choose) {
  for (const MainMenu::Menu& menu : mainMenu.menus) addItems(*bar.addMenu(titleOf(menu)), menu, choose);
}

void fillMainMenu(QMenu& menu, const MainMenu& mainMenu, const MainMenuChoice& choose) {
  for (std::size_t i = 0; i < mainMenu.menus.size(); ++i) {
    if (i == 0) {
      addItems(menu, mainMenu.menus[i], choose);
    } else {
      menu.addSeparator();
      addItems(*menu.addMenu(titleOf(mainMenu.menus[i])), mainMenu.menus[i], choose);
    }
  }
}

}  // namespace dowsel::ui
