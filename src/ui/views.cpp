/*
 * Supplies two factories that each take a controller and return a newly made widget owned by the
 * caller. The state file's path is copied into the first factory.
 */
#include "ui/views.h"

#include <memory>

#include "ui/settings_window.h"
#include "ui/status_item.h"

namespace dowsel::ui {

Views makeViews(const std::string& stateFile) {
  return Views{
      [stateFile](MainWindowController& controller) -> std::unique_ptr<SettingsWindowView> {
        return std::make_unique<SettingsWindow>(controller, stateFile);
      },
      [](StatusItemController& controller) -> std::unique_ptr<StatusItemView> {
        return std::make_unique<StatusItem>(controller);
      },
  };
}

}  // namespace dowsel::ui
