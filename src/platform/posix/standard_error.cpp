#include "platform/posix/standard_error.h"

#include <unistd.h>

#include "platform/posix/file_io.h"

namespace dowsel::platform::posix {

void StandardErrorStream::write(std::string_view bytes) { writeAll(STDERR_FILENO, bytes); }

}  // namespace dowsel::platform::posix
