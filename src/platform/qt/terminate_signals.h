#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "platform/process.h"

namespace dowsel::platform::qt {

// The system asking the program to end (SIGTERM from a logout or `kill`, SIGINT from a terminal, SIGHUP when
// its terminal goes) becomes terminate: on the main thread, so the delegate's last words run as for Quit.
// One per process.
class TerminateSignals final : public QObject {
 public:
  explicit TerminateSignals(Application& application);
  ~TerminateSignals() override;
  TerminateSignals(const TerminateSignals&) = delete;
  TerminateSignals& operator=(const TerminateSignals&) = delete;

 private:
  Application& application_;
  int readEnd_ = -1;  // of the pipe the handler writes to
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace dowsel::platform::qt
