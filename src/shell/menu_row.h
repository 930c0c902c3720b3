#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dowsel {

// One row of a menu as its view draws it; the action runs when the user chooses the row.
struct MenuRow {
  // Initialised, every one, so that rows can name just what they set.
  bool separator = false;
  std::string title{};
  bool checked = false;
  bool enabled = true;
  std::string keyEquivalent{};  // taken with Command; "" for none
  std::vector<MenuRow> submenu{};
  std::function<void()> action{};  // none for a row that does nothing itself

  static MenuRow separatorRow() { return MenuRow{.separator = true}; }
};

}  // namespace dowsel
