#pragma once

#include <optional>

#include "platform/keyed_element.h"

namespace dowsel::platform::x11 {

enum class ObjectKind { application, window, closeButton };

// An application by its pid, a window or its close button by the window's id.
using ObjectKey = ElementKey<ObjectKind>;

inline Element elementFor(ObjectKey key) { return keyedElement(key); }
// None for a handle that did not come from this backend.
inline std::optional<ObjectKey> objectKeyOf(const Element& element) { return elementKeyOf<ObjectKind>(element); }

}  // namespace dowsel::platform::x11
