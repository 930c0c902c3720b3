/*
 * Turns a miss into the text used in log notes, adding the error's name for the two kinds that
 * carry one.
 */
#include "observe/close_button_miss.h"

#include "observe/ax.h"

namespace dowsel {

std::string CloseButtonMiss::description() const {
  switch (kind_) {
    case Kind::unsupported:
      return "no AXCloseButton (" + axErrorName(error_) + ") — custom chrome";
    case Kind::transientFailure:
      return "read failed (" + axErrorName(error_) + ")";
    case Kind::notStandardWindow:
      return "not a standard window";
    case Kind::disabled:
      return "close button disabled";
    case Kind::noFrame:
      return "close button has no frame";
  }
  // Reached only if kind_ holds none of the listed values.
  return {};
}

}  // namespace dowsel
