#pragma once

#include <string_view>

#include "platform/accessibility.h"
#include "platform/sim/model.h"

namespace dowsel::platform::sim {

// What a live UI object answers for an attribute when no fault is injected.
AttributeRead modelAnswer(const Resolved& object, std::string_view attribute);

}  // namespace dowsel::platform::sim
