/*
 * Keeps each window's rectangle at the same slot of two parallel arrays, with a map from window to
 * slot, so that lookups avoid a scan while hit tests walk plain rectangles.
 */
#include "observe/close_button_frames.h"

namespace dowsel {

std::optional<platform::Rect> CloseButtonFrames::find(const WindowRef& window) const {
  auto slot = slots_.find(window);
  if (slot == slots_.end()) return std::nullopt;
  return frames_[slot->second];
}

void CloseButtonFrames::insertOrAssign(const WindowRef& window, platform::Rect frame) {
  // The size before the push is the slot the new entry will take, so both arrays must grow
  // together below.
  auto [slot, inserted] = slots_.try_emplace(window, frames_.size());
  if (!inserted) {
    frames_[slot->second] = frame;
    return;
  }
  frames_.push_back(frame);
  windows_.push_back(window);
}

std::vector<std::pair<WindowRef, platform::Rect>> CloseButtonFrames::allHits(platform::Point p) const {
  std::vector<std::pair<WindowRef, platform::Rect>> hits;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].contains(p)) hits.emplace_back(windows_[i], frames_[i]);
  }
  return hits;
}

bool CloseButtonFrames::erase(const WindowRef& window) {
  auto slot = slots_.find(window);
  if (slot == slots_.end()) return false;
  const std::size_t index = slot->second;
  slots_.erase(slot);
  const std::size_t last = frames_.size() - 1;
  // The last entry fills the gap: erasing slot 1 of 4 moves slot 3 into 1 and remaps its window.
  if (index != last) {
    frames_[index] = frames_[last];
    windows_[index] = std::move(windows_[last]);
    slots_[windows_[index]] = index;
  }
  frames_.pop_back();
  windows_.pop_back();
  return true;
}

}  // namespace dowsel
