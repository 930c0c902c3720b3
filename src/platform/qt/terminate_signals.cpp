#include "platform/qt/terminate_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <thread>

namespace dowsel::platform::qt {
namespace {

// A handler may only write to a pipe; the event loop reads the other end. The handler may run on any thread,
// at any moment, also while the pipe is being closed: it takes the end it writes to from an atomic and counts
// itself in, so that the end is closed only once no handler can write to it any more (nor to whatever file
// later gets its number).
std::atomic<int> writeEnd{-1};
std::atomic<int> handlersRunning{0};
static_assert(std::atomic<int>::is_always_lock_free, "a handler may only touch lock-free atomics");
constexpr std::array<int, 3> endingSignals = {SIGTERM, SIGINT, SIGHUP};

void forward(int) {
  // The interrupted code may be about to read errno.
  const int savedErrno = errno;
  handlersRunning.fetch_add(1);
  if (const int end = writeEnd.load(); end >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(end, &byte, 1);
  }
  handlersRunning.fetch_sub(1);
  errno = savedErrno;
}

}  // namespace

TerminateSignals::TerminateSignals(Application& application) : application_(application) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd_ = ends[0];
  writeEnd.store(ends[1]);
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(readEnd_, bytes, sizeof bytes) > 0) {
    }
    application_.terminate();
  });
  struct sigaction action {};
  action.sa_handler = forward;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : endingSignals) ::sigaction(signal, &action, nullptr);
}

TerminateSignals::~TerminateSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int signal : endingSignals) ::sigaction(signal, &action, nullptr);
  notifier_.reset();
  const int end = writeEnd.exchange(-1);
  // A handler that took the end before the exchange is done with it within a few instructions.
  while (handlersRunning.load() != 0) std::this_thread::yield();
  if (end >= 0) ::close(end);
  if (readEnd_ >= 0) ::close(readEnd_);
}

}  // namespace dowsel::platform::qt
