#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace dowsel::platform {

// What an open panel (NSOpenPanel) asks for.
struct OpenPanelRequest {
  std::string title;
  std::string prompt;  // the confirm button's title
  std::string message;
  std::vector<std::string> allowedContentTypes;  // uniform type identifiers
  bool allowsMultipleSelection = false;
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool treatsFilePackagesAsDirectories = false;
  std::string directory;  // where it starts

  bool operator==(const OpenPanelRequest&) const = default;
};

class OpenPanel {
 public:
  virtual ~OpenPanel() = default;
  // Shows the panel as a sheet on `sheetOf`, or application-modal when that is null; the completion runs on the
  // main thread with the chosen paths when the user confirmed, none when the panel was cancelled.
  virtual void begin(const OpenPanelRequest& request, Window* sheetOf,
                     std::function<void(std::optional<std::vector<std::string>> chosen)> completion) = 0;
};

}  // namespace dowsel::platform
