#include "platform/qt/terminate_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace dowsel::platform::qt {
namespace {

// A handler may only write to a pipe; the event loop reads the other end.
int signalPipe[2] = {-1, -1};
constexpr std::array<int, 3> endingSignals = {SIGTERM, SIGINT, SIGHUP};

void forward(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

TerminateSignals::TerminateSignals(Application& application) : application_(application) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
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
  for (int& end : signalPipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

}  // namespace dowsel::platform::qt
