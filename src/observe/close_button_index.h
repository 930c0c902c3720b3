#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "observe/window_ref.h"
#include "platform/geometry.h"
#include "platform/window_server.h"

namespace dowsel {

class AppWatcher;

// One cached close button: whose it is, and which of the window server's windows it sits on.
struct CachedCloseButton {
  AppWatcher* watcher = nullptr;
  WindowRef window;
  std::optional<platform::WindowID> windowID;  // none when it could not be read
};

// What the cached rectangles say of one point.
struct CloseButtonHit {
  const CachedCloseButton* first = nullptr;  // the first, in slot order, whose rectangle contains the point
  bool overlapped = false;                   // another one's rectangle contains it too
};

// The cached close-button rectangles of every watcher, laid out for the click path: every left click tests
// them all, so they sit in one contiguous array scanned by a tight loop, whoever's they are. The watchers keep
// it in step with their caches; the map only serves insert, replace and erase.
class CloseButtonIndex {
 public:
  std::optional<platform::Rect> find(const WindowRef& window) const;
  const CachedCloseButton* button(const WindowRef& window) const;
  bool contains(const WindowRef& window) const { return slots_.contains(window); }
  std::size_t size() const { return frames_.size(); }

  // Whether the window was new to the index.
  bool insertOrAssign(AppWatcher& watcher, const WindowRef& window, platform::Rect frame,
                      std::optional<platform::WindowID> windowID);
  bool erase(const WindowRef& window);  // whether there was a rectangle
  void eraseAll(const AppWatcher& watcher);

  // Stops at the second rectangle that contains p: telling one hit from several is all the click path needs.
  // The first loop is the whole of a miss, so it is kept as bare as a scan can be.
  CloseButtonHit hit(platform::Point p) const {
    const std::size_t n = frames_.size();
    std::size_t first = 0;
    while (first < n && !frames_[first].contains(p)) ++first;
    if (first == n) return {};
    std::size_t second = first + 1;
    while (second < n && !frames_[second].contains(p)) ++second;
    return {&buttons_[first], second < n};
  }
  // Every button whose rectangle contains p, in slot order. The pointers hold until the index next changes.
  std::vector<const CachedCloseButton*> allHits(platform::Point p) const;

 private:
  void eraseSlot(std::size_t index);

  std::vector<platform::Rect> frames_;
  std::vector<CachedCloseButton> buttons_;  // parallel to frames_
  std::unordered_map<WindowRef, std::size_t> slots_;
};

}  // namespace dowsel
