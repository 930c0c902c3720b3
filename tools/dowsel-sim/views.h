#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/activity.h"
#include "engine/engine.h"
#include "platform/clock.h"

// What show prints, each ending with a line feed.
namespace dowsel::replay {

std::string activityView(const std::vector<Activity::Entry>& entries, const platform::Clock& clock);
// fileText: the settings file's bytes, or none when there is no file.
std::string settingsView(const std::optional<std::string>& fileText);
std::string watchersView(const Engine::Watchers& watchers);
std::string axCallsView(std::uint64_t count);

}  // namespace dowsel::replay
