#include "platform/posix/standard_error.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/file_io.h"

namespace dowsel::platform::posix {

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the program: it is held back for
// this thread during the write, and one that the write raised is taken off again before it is let through.
void StandardErrorStream::write(std::string_view bytes) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previousMask;
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);

  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

  if (writeAll(STDERR_FILENO, bytes) == EPIPE && !pendingBefore) {
    const timespec noWait{};
    while (::sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) continue;
  }
  ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace dowsel::platform::posix
