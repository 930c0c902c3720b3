#pragma once

#include <functional>

#include "shell/main_menu.h"

class QMenu;
class QMenuBar;

namespace dowsel::ui {

// The main menu as a menu bar: the application menu under the program's name, then Edit.
void fillMainMenu(QMenuBar& bar, const MainMenu& mainMenu, const MainMenuChoice& choose);
// The main menu as one drop-down, as the playground's menu bar opens it under the program's name: the
// application menu's items, then Edit as a submenu.
void fillMainMenu(QMenu& menu, const MainMenu& mainMenu, const MainMenuChoice& choose);

}  // namespace dowsel::ui
