#pragma once

#include <optional>

#include "platform/keyed_element.h"

namespace dowsel::platform::sim {

enum class ObjectKind { application, window, closeButton, sheet };

// Applications are keyed by pid, as the platform's application elements are; everything else by a number never
// reused in a session.
using ObjectKey = ElementKey<ObjectKind>;

inline Element elementFor(ObjectKey key) { return keyedElement(key); }
// None for a handle that did not come from the simulated desktop.
inline std::optional<ObjectKey> objectKeyOf(const Element& element) { return elementKeyOf<ObjectKind>(element); }

}  // namespace dowsel::platform::sim
