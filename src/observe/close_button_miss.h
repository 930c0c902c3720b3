/*
 * A small value type that pairs the reason for a miss with an accessibility error code. Instances
 * come from the named factories, which fix which kinds carry a code, and the kind then decides
 * whether refreshCloseButton reads again.
 */
#pragma once

#include <string>

#include "platform/accessibility.h"

namespace dowsel {

// Why a window has no usable close-button rectangle.
class CloseButtonMiss {
 public:
  enum class Kind { unsupported, transientFailure, notStandardWindow, disabled, noFrame };

  static CloseButtonMiss unsupported(platform::AXError e) { return CloseButtonMiss(Kind::unsupported, e); }
  static CloseButtonMiss transientFailure(platform::AXError e) { return CloseButtonMiss(Kind::transientFailure, e); }
  // Kinds without a code store 0, so two of the same kind compare equal.
  static CloseButtonMiss notStandardWindow() { return CloseButtonMiss(Kind::notStandardWindow, 0); }
  static CloseButtonMiss disabled() { return CloseButtonMiss(Kind::disabled, 0); }
  static CloseButtonMiss noFrame() { return CloseButtonMiss(Kind::noFrame, 0); }

  Kind kind() const { return kind_; }
  platform::AXError error() const { return error_; }  // unsupported and transientFailure only
  bool isWorthRetrying() const { return kind_ == Kind::transientFailure; }
  std::string description() const;
  // The code counts too: two transient failures with different errors are unequal.
  bool operator==(const CloseButtonMiss&) const = default;

 private:
  CloseButtonMiss(Kind kind, platform::AXError error) : kind_(kind), error_(error) {}
  Kind kind_;
  platform::AXError error_;
};

}  // namespace dowsel
