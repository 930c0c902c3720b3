#pragma once

#include <string_view>

#include "platform/console.h"

namespace dowsel::platform::posix {

// File descriptor 2. A failed write is dropped, a reader that went away included: the log's own output
// never reports failures and never ends the program.
class StandardErrorStream final : public ConsoleStream {
 public:
  void write(std::string_view bytes) override;
};

}  // namespace dowsel::platform::posix
