#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "platform/element.h"

namespace dowsel::platform::x11 {

enum class ObjectKind { application, window, closeButton };

// Which UI object a handle stands for: an application by its pid, a window or its close button by the window's id.
struct ObjectKey {
  ObjectKind kind = ObjectKind::application;
  std::int64_t id = 0;
  auto operator<=>(const ObjectKey&) const = default;
};

// A new handle object on every call, equal to (and hashing like) every other handle of the key.
Element elementFor(ObjectKey key);
// None for a handle that did not come from this backend.
std::optional<ObjectKey> objectKeyOf(const Element& element);

}  // namespace dowsel::platform::x11
