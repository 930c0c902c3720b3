#pragma once

#include <string_view>

namespace dowsel::platform {

// The process's standard error. Written only from the log's queue.
class ConsoleStream {
 public:
  virtual ~ConsoleStream() = default;
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace dowsel::platform
