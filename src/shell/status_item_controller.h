#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/platform.h"
#include "shell/menu_row.h"
#include "shell/views.h"

namespace dowsel {

// The program's item in the menu bar: an icon that shows whether quitting is armed, and a menu of quick
// controls rebuilt from a fresh read of the settings every time it opens.
class StatusItemController {
 public:
  struct Icon {
    bool active = false;
    std::optional<std::string> image;  // the template image's path, drawn at 18 × 18 points
    std::string title;                 // the glyph drawn instead when there is no image
    std::string toolTip;
  };

  // Creates the item and its view, then draws the icon.
  StatusItemController(const platform::Platform& platform, const Views& views);
  StatusItemController(const StatusItemController&) = delete;
  StatusItemController& operator=(const StatusItemController&) = delete;

  const Icon& icon() const { return icon_; }
  void refreshIcon();

  // The menu is about to open: its rows are built anew.
  void menuNeedsUpdate();
  const std::vector<MenuRow>& menu() const { return menu_; }

  // Set by the application delegate to open the settings window.
  std::function<void()> onOpenWindow;

  void toggleLive();
  // The represented object of the chosen "Quit when…" row: a mode's raw value.
  void setMode(const std::string& representedObject);
  void toggleFrontmost();
  void toggleLoginItem();
  void checkForUpdates();
  void openWindow();
  void quitApp();

 private:
  std::optional<MenuRow> frontmostRow(const Config& config);
  std::vector<MenuRow> recentRows() const;

  platform::Platform platform_;
  Icon icon_;
  std::vector<MenuRow> menu_;
  std::unique_ptr<StatusItemView> view_;
};

}  // namespace dowsel
