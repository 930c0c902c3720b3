#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/alerts.h"
#include "platform/open_panel.h"
#include "platform/pasteboard.h"

namespace dowsel::platform::qt {

// NSAlert as a QMessageBox: the application's icon, the message in bold, both texts plain (never markup, so
// never a link), the buttons in order, the first the default; a title bar without buttons.
class MessageBoxAlerts final : public Alerts {
 public:
  std::optional<std::size_t> runModal(const Alert& alert) override;
};

// NSOpenPanel as a QFileDialog: window-modal over the window it is a sheet of (a widget), else application-modal.
// A folder to start in that is not there (Linux has no /Applications) gives way to `fallbackFolder`.
class FileDialogOpenPanel final : public OpenPanel {
 public:
  explicit FileDialogOpenPanel(std::string fallbackFolder) : fallbackFolder_(std::move(fallbackFolder)) {}
  void begin(const OpenPanelRequest& request, Window* sheetOf,
             std::function<void(std::optional<std::vector<std::string>> chosen)> completion) override;

 private:
  std::string fallbackFolder_;
};

// The general pasteboard as the desktop's clipboard.
class ClipboardPasteboard final : public Pasteboard {
 public:
  void clearContents() override;
  void setString(const std::string& text) override;
  std::optional<std::string> string() const override;
};

}  // namespace dowsel::platform::qt
