#pragma once

#include <cstddef>
#include <functional>

#include "platform/element.h"

namespace dowsel {

// The identity of one window: equal and hashed by the platform's element equality,
// so handles of one window obtained from different reads are one key.
struct WindowRef {
  platform::Element element;

  friend bool operator==(const WindowRef& a, const WindowRef& b) {
    return platform::elementsEqual(a.element, b.element);
  }
};

}  // namespace dowsel

template <>
struct std::hash<dowsel::WindowRef> {
  std::size_t operator()(const dowsel::WindowRef& ref) const noexcept {
    return dowsel::platform::elementHash(ref.element);
  }
};
