#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "platform/element.h"

namespace dowsel::platform::sim {

enum class ObjectKind { application, window, closeButton, sheet };

// Which UI object a handle stands for. Applications are keyed by pid, as the platform's
// application elements are; everything else by a number never reused in a session.
struct ObjectKey {
  ObjectKind kind = ObjectKind::application;
  std::int64_t id = 0;
  auto operator<=>(const ObjectKey&) const = default;
};

// A new handle object on every call, equal to (and hashing like) every other handle of the key.
Element elementFor(ObjectKey key);
// None for a handle that did not come from the simulated desktop.
std::optional<ObjectKey> objectKeyOf(const Element& element);

}  // namespace dowsel::platform::sim
