#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dowsel::platform {

// A modal alert (NSAlert): message, informative text and the buttons in order, the first the default. Every
// text is shown as plain text, never as markup.
struct Alert {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;  // none: the platform's own single "OK"

  bool operator==(const Alert&) const = default;
};

class Alerts {
 public:
  virtual ~Alerts() = default;
  // runModal: returns once the alert has ended; the index of the button chosen (0 for the platform's own), or
  // none when it ended without a choice (the program was asked to quit, the user logged out).
  virtual std::optional<std::size_t> runModal(const Alert& alert) = 0;
};

}  // namespace dowsel::platform
