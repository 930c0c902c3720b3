#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dowsel {

// The program's main menu as a value: what the platform installs as the application's menu bar while the
// settings window is open.
struct MainMenu {
  enum class Target { delegate, firstResponder };
  struct Item {
    std::string title;          // "" for a separator
    std::string action;         // the selector: "showAbout", "terminate:", "copy:"
    std::string keyEquivalent;  // with Command; a capital letter adds Shift; "" for none
    Target target = Target::firstResponder;

    bool isSeparator() const { return title.empty(); }
    bool operator==(const Item&) const = default;
  };
  struct Menu {
    std::string title;  // the application menu has none of its own
    std::vector<Item> items;
    bool operator==(const Menu&) const = default;
  };

  std::vector<Menu> menus;  // the application menu, then Edit
};

MainMenu buildMainMenu();

// What choosing an item of the main menu does.
using MainMenuChoice = std::function<void(const MainMenu::Item&)>;

}  // namespace dowsel
