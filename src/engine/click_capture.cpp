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

void Engine::handleClick(platform::Point at, ModifierFlags modifiers) {
  pruneClicks();
  std::optional<CachedHit> hit;
  for (AppWatcher* watcher : clickScan_) {
    CloseButtonHit found = watcher->closeButtonHit(at);
    if (!found.first) continue;
    if (hit || found.overlapped) {
      hit = frontmostHit(at);
      break;
    }
    hit = CachedHit{watcher, std::move(*found.first)};
  }
  if (hit) {
    record(hit->window, *hit->watcher, modifiers, "cached");
    return;
  }
  // Live reads are dear: only for the app the user is working in.
  const platform::RunningApplicationRef front = platform_.workspace->frontmostApplication();
  if (!front) return;
  const auto entry = watchers_.find(front->processIdentifier());
  if (entry == watchers_.end()) return;
  const std::shared_ptr<AppWatcher> watcher = entry->second;
  if (const auto window = watcher->liveCloseButtonHit(at)) record(*window, *watcher, modifiers, "live read");
}

// Zoomed windows have their close buttons in one place, so rectangles of several windows often contain the
// point: the click belongs to the one whose window is in front there. Only this rare case asks the window
// server, and only windows of one app stacked at the same place also cost a read of that app's window list.
Engine::CachedHit Engine::frontmostHit(platform::Point at) {
  std::vector<std::pair<CachedHit, platform::Point>> candidates;  // with the centre of the button
  for (AppWatcher* watcher : clickScan_) {
    for (auto& [window, frame] : watcher->closeButtonHits(at)) {
      const platform::Point centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
      candidates.push_back({CachedHit{watcher, std::move(window)}, centre});
    }
  }
  const std::vector<platform::WindowInfo> onScreen =
      platform_.windowServer ? platform_.windowServer->onScreenWindowList() : std::vector<platform::WindowInfo>{};
  for (const platform::WindowInfo& window : onScreen) {
    if (!window.bounds.contains(at)) continue;
    std::vector<const CachedHit*> onThisWindow;
    for (const auto& [hit, centre] : candidates) {
      if (hit.watcher->pid() == window.ownerPID && window.bounds.contains(centre)) onThisWindow.push_back(&hit);
    }
    // Something else is in front there (a panel, a window we do not watch): look further down.
    if (onThisWindow.empty()) continue;
    if (onThisWindow.size() > 1) {
      // One app's windows over each other: its window list runs front to back.
      for (const Element& element : onThisWindow.front()->watcher->currentWindows()) {
        for (const CachedHit* hit : onThisWindow) {
          if (hit->window == WindowRef{element}) return *hit;
        }
      }
    }
    return *onThisWindow.front();
  }
  // The window server could tell nothing: the scan's order decides, as it would for a single app.
  return candidates.front().first;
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
  log("red dot clicked — " + watcher.name() + " \"" + windowTitle(*platform_.accessibility, window.element) + "\"  (" +
      std::string(how) + ")" + modifierSuffix(modifiers));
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
