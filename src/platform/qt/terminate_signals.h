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

 private:
  Application& application_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace dowsel::platform::qt
