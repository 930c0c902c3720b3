#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "observe/window_ref.h"
#include "platform/geometry.h"

namespace dowsel {

// What the cached rectangles say of one point.
struct CloseButtonHit {
  std::optional<WindowRef> first;  // the first window, in slot order, whose rectangle contains the point
  bool overlapped = false;         // another window's rectangle contains it too
};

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

  // Stops at the second rectangle that contains p: telling one hit from several is all the click path needs.
  // The first loop is the whole of a miss, so it is kept as bare as a scan can be.
  CloseButtonHit hit(platform::Point p) const {
    const std::size_t n = frames_.size();
    std::size_t first = 0;
    while (first < n && !frames_[first].contains(p)) ++first;
    if (first == n) return {};
    std::size_t second = first + 1;
    while (second < n && !frames_[second].contains(p)) ++second;
    return {windows_[first], second < n};
  }
  // Every window whose rectangle contains p, with that rectangle, in slot order.
  std::vector<std::pair<WindowRef, platform::Rect>> allHits(platform::Point p) const;

 private:
  std::vector<platform::Rect> frames_;
  std::vector<WindowRef> windows_;  // parallel to frames_
  std::unordered_map<WindowRef, std::size_t> slots_;
};

}  // namespace dowsel
