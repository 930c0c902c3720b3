#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dowsel::platform {

// A modal alert (NSAlert): message, informative text and the buttons in order, the first the default.
struct Alert {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;  // none: the platform's own single "OK"

  bool operator==(const Alert&) const = default;
};

class Alerts {
 public:
  virtual ~Alerts() = default;
  // runModal: returns once the user has chosen; the index of the button chosen (0 for the platform's own).
  virtual std::size_t runModal(const Alert& alert) = 0;
};

}  // namespace dowsel::platform
