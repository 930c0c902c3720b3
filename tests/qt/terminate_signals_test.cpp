#include "platform/qt/terminate_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "event_loop.h"

namespace dowsel::platform::qt {
namespace {

class CountingApplication final : public Application {
 public:
  void setDelegate(ApplicationDelegate*) override {}
  void setActivationPolicy(ActivationPolicy) override {}
  void activateIgnoringOtherApps() override {}
  void hide() override {}
  void terminate() override { ++terminations; }
  int terminations = 0;
};

TEST(TerminateSignals, EachEndingSignalBecomesTerminateOnTheEventLoop) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    CountingApplication application;
    const TerminateSignals ending(application);
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(application.terminations, 0) << signal << ": not inside the handler";
    EXPECT_TRUE(qttest::runEventsUntil([&] { return application.terminations > 0; })) << signal;
  }
}

// The interrupted code may be between a failing call and its look at errno. The handler's own write fails once
// the pipe is full (nothing reads it while the event loop does not run).
TEST(TerminateSignals, TheHandlerLeavesErrnoAsItFoundIt) {
  CountingApplication application;
  const TerminateSignals ending(application);
  for (int i = 0; i < (1 << 17); ++i) {
    errno = EDOM;
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(errno, EDOM) << "after " << i << " signals";
  }
}

}  // namespace
}  // namespace dowsel::platform::qt
