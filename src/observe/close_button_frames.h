#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "observe/window_ref.h"
#include "platform/geometry.h"

namespace dowsel {

// The cached close-button rectangles of one watcher, laid out for the click path: every left click
// tests every watcher's rectangles, so they sit in one contiguous array scanned by a tight loop.
// The index only serves insert, replace and erase.
class CloseButtonFrames {
 public:
  std::optional<platform::Rect> find(const WindowRef& window) const;
  void insertOrAssign(const WindowRef& window, platform::Rect frame);
  bool erase(const WindowRef& window);  // whether there was a rectangle
  bool contains(const WindowRef& window) const { return slots_.contains(window); }
  std::size_t size() const { return frames_.size(); }

  // The first window whose rectangle contains p, in slot order.
  std::optional<WindowRef> hit(platform::Point p) const {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      if (frames_[i].contains(p)) return windows_[i];
    }
    return std::nullopt;
  }

 private:
  std::vector<platform::Rect> frames_;
  std::vector<WindowRef> windows_;  // parallel to frames_
  std::unordered_map<WindowRef, std::size_t> slots_;
};

}  // namespace dowsel
