#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "core/log.h"
#include "observe/app_watcher.h"

namespace dowsel {
namespace {

// A close button's rectangle is grown by this much on every side so a click on its rim still counts.
constexpr double hitMargin = 2.0;
// A transient failure of attempts 1 to 3 is read again, n × 0.5 s later; attempt 99 (live hit test) never is.
constexpr int lastRetriedAttempt = 3;
constexpr platform::Duration retryStep = platform::Duration::microseconds(500'000);
constexpr int liveAttempt = 99;

constexpr std::array<std::string_view, 4> dialogSubroles = {"AXDialog", "AXSystemDialog", "AXApplicationDialog",
                                                            "AXApplicationAlertDialog"};

bool isAbsence(AXError error) {
  return error == platform::axerror::attributeUnsupported || error == platform::axerror::noValue;
}

}  // namespace

bool AppWatcher::refreshCloseButton(const Element& window, int attempt) {
  const WindowRef ref{window};
  if (!watchedWindows_.contains(ref)) return false;
  Accessibility& ax = *platform_.accessibility;

  const auto reading = [&]() -> std::variant<platform::Rect, CloseButtonMiss> {
    const Standardness kind = standardness(ax, window);
    if (kind.kind() == Standardness::Kind::unreadable) return CloseButtonMiss::transientFailure(kind.error());
    if (kind.kind() == Standardness::Kind::other) return CloseButtonMiss::notStandardWindow();
    confirmedStandard_.insert(ref);

    auto [value, error] = axCopyChecked(ax, window, "AXCloseButton");
    if (!value)
      return isAbsence(error) ? CloseButtonMiss::unsupported(error) : CloseButtonMiss::transientFailure(error);
    const Element* button = std::get_if<Element>(&*value);
    if (!button) return CloseButtonMiss::transientFailure(error);
    // An "AXEnabled" that cannot be read counts as enabled.
    if (axBool(ax, *button, "AXEnabled") == false) return CloseButtonMiss::disabled();
    std::optional<platform::Rect> frame = axFrame(ax, *button);
    if (!frame) return CloseButtonMiss::noFrame();
    return frame->insetBy(-hitMargin, -hitMargin);
  }();

  if (const platform::Rect* frame = std::get_if<platform::Rect>(&reading)) {
    cacheCloseButton(ref, *frame);
    closeButtonMisses_.erase(ref);
    return true;
  }

  const CloseButtonMiss miss = std::get<CloseButtonMiss>(reading);
  forgetCloseButton(ref);
  closeButtonMisses_.insert_or_assign(ref, miss);

  if (miss.kind() == CloseButtonMiss::Kind::unsupported) {
    if (noted_.insert(ref).second) {
      log("note: " + name_ + " window \"" + windowTitle(ax, window) + "\" — " + miss.description());
    }
  } else if (miss.isWorthRetrying() && attempt <= lastRetriedAttempt) {
    platform_.mainQueue->asyncAfter(retryStep * attempt, [weak = weak_from_this(), window, attempt] {
      if (std::shared_ptr<AppWatcher> watcher = weak.lock()) watcher->refreshCloseButton(window, attempt + 1);
    });
  }
  return false;
}

void AppWatcher::cacheCloseButton(const WindowRef& window, platform::Rect frame) {
  // A window keeps its number for life: it is read once, with the first rectangle, while the window is alive
  // for certain, so that a click can still be matched to it once it is gone.
  std::optional<platform::WindowID> windowID;
  if (const CachedCloseButton* cached = closeButtonFrames_->button(window)) windowID = cached->windowID;
  if (!windowID) windowID = platform_.accessibility->getWindow(window.element).window;
  if (closeButtonFrames_->insertOrAssign(*this, window, frame, windowID)) ++cachedFrames_;
}

bool AppWatcher::forgetCloseButton(const WindowRef& window) {
  if (!closeButtonFrames_->erase(window)) return false;
  --cachedFrames_;
  return true;
}

std::optional<WindowRef> AppWatcher::closeButtonHit(platform::Point p) const {
  for (const CachedCloseButton* button : closeButtonFrames_->allHits(p)) {
    if (button->watcher == this) return button->window;
  }
  return std::nullopt;
}

std::optional<WindowRef> AppWatcher::liveCloseButtonHit(platform::Point p,
                                                        std::optional<platform::WindowID> pressedOn) {
  // Every click that misses the cache comes here: when every window has a cached rectangle (each is a watched
  // window) there is nothing to re-read, and no copy to make.
  if (cachedFrames_ == watchedWindows_.size()) return std::nullopt;
  // A snapshot of the windows to re-read: each re-read calls out to the application, and nothing it sets off
  // may disturb the walk.
  std::vector<WindowRef> candidates;
  for (const WindowRef& ref : watchedWindows_) {
    if (closeButtonFrames_->contains(ref)) continue;
    if (auto miss = closeButtonMisses_.find(ref);
        miss != closeButtonMisses_.end() && miss->second.kind() == CloseButtonMiss::Kind::unsupported) {
      continue;
    }
    if (pressedOn && platform_.accessibility->getWindow(ref.element).window != pressedOn) continue;
    candidates.push_back(ref);
  }
  for (const WindowRef& ref : candidates) {
    if (refreshCloseButton(ref.element, liveAttempt) && closeButtonFrames_->find(ref)->contains(p)) return ref;
  }
  return std::nullopt;
}

bool AppWatcher::isCloseBlocked(const WindowRef& window) {
  Accessibility& ax = *platform_.accessibility;
  for (const Element& child : axElements(ax, window.element, "AXChildren")) {
    if (axString(ax, child, "AXRole") == "AXSheet") return true;
  }
  // One open dialog anywhere in the application holds up every close.
  for (const Element& other : currentWindows()) {
    std::optional<std::string> subrole = axString(ax, other, "AXSubrole");
    if (subrole && std::ranges::find(dialogSubroles, *subrole) != dialogSubroles.end()) return true;
  }
  return false;
}

std::optional<CloseButtonMiss> AppWatcher::missReason(const WindowRef& window) const {
  auto miss = closeButtonMisses_.find(window);
  if (miss == closeButtonMisses_.end()) return std::nullopt;
  return miss->second;
}

}  // namespace dowsel
