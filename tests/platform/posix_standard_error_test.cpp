#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <string>
#include <utility>

#include "platform/posix/standard_error.h"

namespace dowsel::platform::posix {
namespace {

// Points file descriptor 2 at a fresh pipe for one test, with SIGPIPE at its default action (ending the
// process), and puts both back afterwards.
class PipedStandardError : public ::testing::Test {
 protected:
  PipedStandardError() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    readEnd_ = ends[0];
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &byDefault, &savedAction_);
  }
  ~PipedStandardError() override {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    if (readEnd_ >= 0) ::close(readEnd_);
    ::sigaction(SIGPIPE, &savedAction_, nullptr);
  }

  std::string readWritten() {
    std::array<char, 64> buffer{};
    const auto got = ::read(readEnd_, buffer.data(), buffer.size());
    return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
  }
  void readerGoesAway() { ::close(std::exchange(readEnd_, -1)); }

  static bool pipeSignal(int (*read)(sigset_t*)) {
    sigset_t set;
    sigemptyset(&set);
    read(&set);
    return sigismember(&set, SIGPIPE) == 1;
  }

  int readEnd_ = -1;

 private:
  int saved_ = -1;
  struct sigaction savedAction_ {};
};

TEST_F(PipedStandardError, WritesTheBytes) {
  ASSERT_GE(readEnd_, 0);
  StandardErrorStream().write("12:00:00.000  x\n");
  EXPECT_EQ(readWritten(), "12:00:00.000  x\n");
}

// Started from a terminal with its output piped into another program that has since ended.
TEST_F(PipedStandardError, AReaderThatWentAwayDoesNotEndTheProgram) {
  ASSERT_GE(readEnd_, 0);
  readerGoesAway();
  StandardErrorStream().write("lost\n");
  StandardErrorStream().write("lost too\n");
  EXPECT_FALSE(pipeSignal(::sigpending)) << "a SIGPIPE is still waiting to be delivered";
  EXPECT_FALSE(pipeSignal([](sigset_t* set) { return ::pthread_sigmask(SIG_BLOCK, nullptr, set); }))
      << "SIGPIPE was left blocked";
}

}  // namespace
}  // namespace dowsel::platform::posix
