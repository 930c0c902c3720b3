#pragma once

#include <string>
#include <vector>

namespace dowsel {

// One line of the Apps tab.
struct AppRow {
  std::string name;
  std::string bundleID;  // identifies the row; what goes into the settings
  bool running = false;  // when the list was built
  bool excluded = false;
  bool builtIn = false;  // on the built-in never-quit list

  // The "Never quit" box.
  bool ticked() const { return excluded || builtIn; }
  bool boxEnabled() const { return !builtIn; }
  std::string toolTip() const { return builtIn ? "Always protected" : ""; }

  bool operator==(const AppRow&) const = default;
};

// Running apps first; within each half by name, compared as a user reads them (case and accents aside),
// keeping the order of rows whose names compare equal.
void sortAppRows(std::vector<AppRow>& rows);

// Whether a sorts before b by that comparison of names.
bool namesInUserOrder(const std::string& a, const std::string& b);

}  // namespace dowsel
