#pragma once

#include <optional>
#include <string>

namespace dowsel::platform {

// The general pasteboard (NSPasteboard), plain text only.
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  virtual void clearContents() = 0;
  virtual void setString(const std::string& text) = 0;
  virtual std::optional<std::string> string() const = 0;
};

}  // namespace dowsel::platform
