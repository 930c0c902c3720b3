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
  for (AppWatcher* watcher : clickScan_) {
    if (const auto window = watcher->closeButtonHit(at)) {
      record(*window, *watcher, modifiers, "cached");
      return;
    }
  }
  // Live reads are dear: only for the app the user is working in.
  const platform::RunningApplicationRef front = platform_.workspace->frontmostApplication();
  if (!front) return;
  const auto entry = watchers_.find(front->processIdentifier());
  if (entry == watchers_.end()) return;
  const std::shared_ptr<AppWatcher> watcher = entry->second;
  if (const auto window = watcher->liveCloseButtonHit(at)) record(*window, *watcher, modifiers, "live read");
}

void Engine::pruneClicks() {
  const platform::TimePoint t = now();
  std::erase_if(recentClicks_, [t](const auto& entry) { return entry.second.expiry <= t; });
}

void Engine::record(const WindowRef& window, const AppWatcher& watcher, ModifierFlags modifiers, std::string_view how) {
  const platform::TimePoint t = now();
  recentClicks_.insert_or_assign(window, ClickRecord{t, watcher.pid(), modifiers, t + clickLifetime, false});
  scheduleSustainCheck(window, watcher.pid(), firstBlockedCheck);
  log("red dot clicked — " + watcher.name() + " \"" + windowTitle(*platform_.accessibility, window.element) + "\"  (" +
      std::string(how) + ")" + modifierSuffix(modifiers));
}

void Engine::scheduleSustainCheck(const WindowRef& window, platform::ProcessId pid, Duration delay) {
  platform_.mainQueue->asyncAfter(delay, [weak = weak_from_this(), window, pid] {
    if (const auto engine = weak.lock()) engine->sustainIfBlocked(window, pid);
  });
}

void Engine::sustainIfBlocked(const WindowRef& window, platform::ProcessId pid) {
  const auto click = recentClicks_.find(window);
  if (click == recentClicks_.end()) return;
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
    scheduleSustainCheck(window, pid, blockedRecheck);
  } else if (record.sustained) {
    // The dialog has just gone: give the user time to finish the close.
    record.expiry = now() + graceAfterDialog;
  }
}

}  // namespace dowsel
