#pragma once

#include <cstdint>
#include <vector>

#include "platform/x11/connection.h"

namespace dowsel::platform::x11 {

// Which physical button is the logical left one. XInput 2's raw presses carry the device's own button; the pointer
// mapping (a left-handed `pointer = 3 2 1`) decides what it means, as it does for every core press.
class PointerButtons {
 public:
  // The pointer mapping, in one round trip; without an answer each button is itself.
  void load(Connection& connection);
  bool isLeft(std::uint32_t physical) const;

 private:
  std::vector<std::uint8_t> logicalOf_;  // physical button n at n - 1
};

}  // namespace dowsel::platform::x11
