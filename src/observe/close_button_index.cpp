/*
 * Holds the rectangles of several watchers in one array, with the owner and window number at the
 * same slot of a second array and a map from window to slot. Every insert and erase must keep the
 * three in step.
 */
#include "observe/close_button_index.h"

#include <utility>

namespace dowsel {

std::optional<platform::Rect> CloseButtonIndex::find(const WindowRef& window) const {
  const auto slot = slots_.find(window);
  if (slot == slots_.end()) return std::nullopt;
  return frames_[slot->second];
}

const CachedCloseButton* CloseButtonIndex::button(const WindowRef& window) const {
  const auto slot = slots_.find(window);
  return slot == slots_.end() ? nullptr : &buttons_[slot->second];
}

// A known window keeps its slot and its watcher; only the rectangle and number are replaced. The
// result lets the watcher count each window once in cachedFrames_.
bool CloseButtonIndex::insertOrAssign(AppWatcher& watcher, const WindowRef& window, platform::Rect frame,
                                      std::optional<platform::WindowID> windowID) {
  const auto [slot, inserted] = slots_.try_emplace(window, frames_.size());
  if (!inserted) {
    frames_[slot->second] = frame;
    buttons_[slot->second].windowID = windowID;
    return false;
  }
  frames_.push_back(frame);
  // The watcher is held as a plain pointer, so its entries must be erased before it is destroyed.
  buttons_.push_back({&watcher, window, windowID});
  return true;
}

std::vector<const CachedCloseButton*> CloseButtonIndex::allHits(platform::Point p) const {
  std::vector<const CachedCloseButton*> hits;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].contains(p)) hits.push_back(&buttons_[i]);
  }
  return hits;
}

bool CloseButtonIndex::erase(const WindowRef& window) {
  const auto slot = slots_.find(window);
  if (slot == slots_.end()) return false;
  const std::size_t index = slot->second;
  slots_.erase(slot);
  eraseSlot(index);
  return true;
}

void CloseButtonIndex::eraseAll(const AppWatcher& watcher) {
  // From the end, so that what moves into a freed slot has been looked at already.
  for (std::size_t i = buttons_.size(); i-- > 0;) {
    if (buttons_[i].watcher != &watcher) continue;
    // Must come before eraseSlot, which overwrites or drops the entry that holds this key.
    slots_.erase(buttons_[i].window);
    eraseSlot(i);
  }
}

// The last entry moves into the gap: the array stays contiguous, and order means nothing to a hit test.
void CloseButtonIndex::eraseSlot(std::size_t index) {
  const std::size_t last = frames_.size() - 1;
  if (index != last) {
    frames_[index] = frames_[last];
    buttons_[index] = std::move(buttons_[last]);
    slots_[buttons_[index].window] = index;
  }
  frames_.pop_back();
  buttons_.pop_back();
}

}  // namespace dowsel
