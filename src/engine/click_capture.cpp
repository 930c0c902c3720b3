#include <cstdio>
#include <utility>

#include "core/log.h"
#include "engine/click_record.h"
#include "engine/engine.h"
#include "observe/ax.h"

namespace dowsel {
namespace {

using platform::Duration;
using platform::ModifierFlags;

const Duration clickLifetime = Duration::seconds(2.0);
const Duration firstBlockedCheck = Duration::seconds(0.35);
const Duration blockedRecheck = Duration::seconds(1.0);
const Duration graceAfterDialog = Duration::seconds(5.0);
const Duration holdLimit = Duration::seconds(120.0);

// The close button of that window among those the index found at the point; none when it has none there.
const CachedCloseButton* buttonOn(const CloseButtonIndex& index, platform::WindowID window, platform::Point at,
                                  const CloseButtonHit& found) {
  if (!found.overlapped) return found.first->windowID == window ? found.first : nullptr;
  for (const CachedCloseButton* button : index.allHits(at)) {
    if (button->windowID == window) return button;
  }
  return nullptr;
}

}  // namespace

std::string modifierSuffix(ModifierFlags modifiers) {
  static constexpr std::pair<ModifierFlags, const char*> named[] = {
      {platform::modifier::option, "option"},
      {platform::modifier::shift, "shift"},
      {platform::modifier::command, "command"},
      {platform::modifier::control, "control"},
  };
  std::string held;
  for (const auto& [bit, name] : named) {
    if ((modifiers & bit) == 0) continue;
    if (!held.empty()) held += '+';
    held += name;
  }
  if (held.empty()) return held;
  char raw[24];
  std::snprintf(raw, sizeof raw, "%llx", static_cast<unsigned long long>(modifiers));
  return "  [" + held + " — raw 0x" + raw + "]";
}

// A press belongs to the window that took it, even when that window has closed since (the usual case of a red
// dot that closes its window at once): only that window's own close button can be hit, whatever lies behind it.
// Windows are told apart by the window server's number of each, never by owner and place, which a panel of one
// app over another's window shares.
void Engine::handleClick(platform::Point at, ModifierFlags modifiers, std::optional<platform::WindowID> pressedOn) {
  pruneClicks();
  if (const CloseButtonHit found = closeButtons_->hit(at); found.first) {
    // Recording changes nothing in the index, so its entries can stand for the window meanwhile.
    if (pressedOn) {
      if (const CachedCloseButton* button = buttonOn(*closeButtons_, *pressedOn, at, found)) {
        record(button->window, *button->watcher, modifiers, "cached");
        return;
      }
    } else {
      const CachedHit hit = found.overlapped ? frontmostHit(at) : CachedHit{found.first->watcher, found.first->window};
      record(hit.window, *hit.watcher, modifiers, "cached");
      return;
    }
  }
  // Live reads are dear: only for the app the user is working in.
  const platform::RunningApplicationRef front = platform_.workspace->frontmostApplication();
  if (!front) return;
  const auto entry = watchers_.find(front->processIdentifier());
  if (entry == watchers_.end()) return;
  const std::shared_ptr<AppWatcher> watcher = entry->second;
  if (const auto window = watcher->liveCloseButtonHit(at, pressedOn)) record(*window, *watcher, modifiers, "live read");
}

// A press that does not name its window, where rectangles of several windows contain the point (zoomed windows
// have their close buttons in one place): the click belongs to the one whose window is in front there.
Engine::CachedHit Engine::frontmostHit(platform::Point at) {
  // Nothing below changes the index, so its entries hold.
  const std::vector<const CachedCloseButton*> candidates = closeButtons_->allHits(at);
  const auto onWindow = [&candidates](platform::WindowID window) -> const CachedCloseButton* {
    for (const CachedCloseButton* button : candidates) {
      if (button->windowID == window) return button;
    }
    return nullptr;
  };
  const auto hitOf = [](const CachedCloseButton& button) { return CachedHit{button.watcher, button.window}; };

  // Only this rare case asks the window server.
  const std::vector<platform::WindowInfo> onScreen =
      platform_.windowServer ? platform_.windowServer->onScreenWindowList() : std::vector<platform::WindowInfo>{};
  for (const platform::WindowInfo& window : onScreen) {
    if (!window.bounds.contains(at)) continue;
    const CachedCloseButton* button = onWindow(window.windowID);
    // Something in front there has no close button here (a palette, an overlay, a window we do not watch):
    // look further down.
    if (button == nullptr) continue;
    return hitOf(*button);
  }
  // The window server could tell nothing: the scan's order decides, as it would for a single window.
  return hitOf(*candidates.front());
}

void Engine::pruneClicks() {
  const platform::Instant t = now();
  std::erase_if(recentClicks_, [t](const auto& entry) { return entry.second.expiry <= t; });
}

void Engine::record(const WindowRef& window, const AppWatcher& watcher, ModifierFlags modifiers, std::string_view how) {
  const platform::Instant t = now();
  const std::uint64_t serial = ++clicksRecorded_;
  recentClicks_.insert_or_assign(window, ClickRecord{t, watcher.pid(), modifiers, t + clickLifetime, false, serial});
  scheduleSustainCheck(window, watcher.pid(), serial, firstBlockedCheck);
  // Built in one buffer: every red-dot click writes it.
  const std::string title = windowTitle(*platform_.accessibility, window.element);
  const std::string suffix = modifierSuffix(modifiers);
  std::string line;
  line.reserve(32 + watcher.name().size() + title.size() + how.size() + suffix.size());
  line += "red dot clicked — ";
  line += watcher.name();
  line += " \"";
  line += title;
  line += "\"  (";
  line += how;
  line += ')';
  line += suffix;
  log(line);
}

void Engine::scheduleSustainCheck(const WindowRef& window, platform::ProcessId pid, std::uint64_t serial,
                                  Duration delay) {
  platform_.mainQueue->asyncAfter(delay, [weak = weak_from_this(), window, pid, serial] {
    if (const auto engine = weak.lock()) engine->sustainIfBlocked(window, pid, serial);
  });
}

void Engine::sustainIfBlocked(const WindowRef& window, platform::ProcessId pid, std::uint64_t serial) {
  const auto click = recentClicks_.find(window);
  // A later click on the window has its own checks.
  if (click == recentClicks_.end() || click->second.serial != serial) return;
  const auto entry = watchers_.find(pid);
  if (entry == watchers_.end()) return;
  const std::shared_ptr<AppWatcher> watcher = entry->second;
  if (!isAlive(*platform_.accessibility, window.element)) return;

  ClickRecord& record = click->second;
  if (now() - record.at >= holdLimit) {
    recentClicks_.erase(click);
    return;
  }
  if (watcher->isCloseBlocked(window)) {
    if (!record.sustained) {
      record.sustained = true;
      log("  …close is waiting on a dialog — holding the click");
    }
    record.expiry = now() + clickLifetime;
    scheduleSustainCheck(window, pid, serial, blockedRecheck);
  } else if (record.sustained) {
    // The dialog has just gone: give the user time to finish the close.
    record.expiry = now() + graceAfterDialog;
  }
}

}  // namespace dowsel
