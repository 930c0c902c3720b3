#include <string>
#include <utility>
#include <vector>

#include "core/activity.h"
#include "core/config.h"
#include "core/log.h"
#include "engine/decision.h"
#include "engine/engine.h"
#include "observe/ax.h"

namespace dowsel {
namespace {

// Closes this close together are one user action: one decision for the batch.
const platform::Duration batchWindow = platform::Duration::seconds(0.3);

}  // namespace

void Engine::windowDestroyed(const WindowRef& ref, AppWatcher& watcher, bool hadCloseButton,
                             std::optional<CloseButtonMiss> miss) {
  // A destroyed window's click record never survives, expired or not.
  std::optional<ClickRecord> click;
  if (const auto entry = recentClicks_.find(ref); entry != recentClicks_.end()) {
    click = entry->second;
    recentClicks_.erase(entry);
  }
  const bool redDot = click && now() <= click->expiry;
  // Dowsel's own quit closing the app's windows: nothing to decide.
  if (!click && closesOnRequest(ref, watcher.pid())) return;

  // The first close of a batch opens the report; later ones within the batch window only add to it.
  const auto [entry, opened] = pending_.try_emplace(watcher.pid());
  PendingReport& report = entry->second;
  ++report.windowsClosed;
  report.wasRedDot = report.wasRedDot || redDot;
  report.afterDialog = report.afterDialog || (click && click->sustained);
  report.sawCloseButton = report.sawCloseButton || hadCloseButton;
  if (miss) report.misses.push_back(*miss);
  if (click) report.modifiers = click->modifiers;
  if (!opened) return;

  platform_.mainQueue->asyncAfter(batchWindow, [weakEngine = weak_from_this(), weakWatcher = watcher.weak_from_this()] {
    const auto engine = weakEngine.lock();
    const auto watcher = weakWatcher.lock();
    if (!engine || !watcher) return;
    const auto entry = engine->pending_.find(watcher->pid());
    if (entry == engine->pending_.end()) return;  // the app terminated meanwhile
    const PendingReport batch = std::move(entry->second);
    engine->pending_.erase(entry);
    engine->report(batch, *watcher);
  });
}

void Engine::report(const PendingReport& pending, AppWatcher& watcher) {
  if (!platform_.workspace->runningApplicationWithProcessIdentifier(watcher.pid())) {
    log(watcher.name() + "  window closed — app already gone");
    Log::shared().write("", false);
    return;
  }

  // Adopts windows that were not being watched yet, so that their own closing is noticed later.
  watcher.resync();
  const std::optional<std::vector<UserWindow>> remaining = watcher.userWindows();
  // Stays empty when the list could not be read, which decide() must be able to tell from a count
  // of 0.
  std::optional<int> windowsLeft;
  if (remaining) windowsLeft = static_cast<int>(remaining->size());
  const std::string cause = causeText(pending);
  const std::string closed = pending.windowsClosed == 1 ? "window" : std::to_string(pending.windowsClosed) + " windows";
  log(watcher.name() + " (" + watcher.bundleID() + ")  " + closed + " closed  ←  " + cause);
  if (remaining) {
    detail("windows remaining: " + std::to_string(*windowsLeft));
    Accessibility& ax = *platform_.accessibility;
    for (const UserWindow& window : *remaining) {
      // The subrole is the one userWindows() classified the window by: no second read.
      detail("  · " + windowTitle(ax, window.element) + "  [" + subroleDescription(window.subrole) + "]");
    }
  } else {
    detail("windows remaining: unknown — its window list could not be read");
  }

  const platform::TimePoint decidedAt = platform_.clock->now();
  const Decision decision =
      decide({watcher.name(), watcher.bundleID(), pending, windowsLeft, now() - watcher.attachedAt()}, &Config::load);
  for (const std::string& line : decision.details) detail(line);
  // Runs after the detail lines, so the log gives the reasons before the quit attempt.
  if (decision.quit) terminate(watcher);
  Activity::shared().record(Activity::Entry{decidedAt, watcher.name(), watcher.bundleID(), cause,
                                            windowsLeft.value_or(0), decision.outcome, decision.quit});
  Log::shared().write("", false);
}

}  // namespace dowsel
