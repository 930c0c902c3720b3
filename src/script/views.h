#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/activity.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/url_session.h"
#include "shell/main_window_controller.h"
#include "shell/menu_row.h"
#include "shell/status_item_controller.h"

// What show prints, each ending with a line feed.
namespace dowsel::replay {

std::string activityView(const std::vector<Activity::Entry>& entries, const platform::Clock& clock);
// fileText: the settings file's bytes, or none when there is no file.
std::string settingsView(const std::optional<std::string>& fileText);
std::string watchersView(const Engine::Watchers& watchers);
std::string axCallsView(std::uint64_t count);

// The shell's.
std::string iconView(const StatusItemController::Icon& icon);
std::string menuView(const std::vector<MenuRow>& rows);
// controller: the open settings window, or none when it is closed.
std::string windowView(const MainWindowController* controller);
std::string requestsView(const std::vector<platform::URLRequest>& requests);
std::string clipboardView(const std::optional<std::string>& text);

}  // namespace dowsel::replay
