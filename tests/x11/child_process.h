#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dowsel::testing::x11 {

using std::chrono::milliseconds;

// A program a test started: its pid, a pipe to its standard input, and its standard output and error read as
// lines. Only this pid is ever signalled; the destructor ends the program (standard input closed and SIGTERM,
// then SIGKILL only if it is still there after a bound: a test client that ignores SIGTERM must not outlive its
// test) and reaps it. The child also gets SIGTERM should the test process die first.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;         // argv[0] is looked up in PATH when it has no slash
    std::vector<std::string> environment;  // "NAME=value", the whole environment
    std::vector<int> keepFds;              // inherited as they are (e.g. Xvfb's -displayfd)
    // Standard output and error appended to this file instead of read as lines: for a server that talks
    // while nobody reads.
    std::string logFile;
  };
  enum class Stream { out, err };

  // Throws std::system_error when the program cannot be started (exec failing included).
  explicit ChildProcess(Options options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& name() const { return name_; }

  // Writes one line (a newline is added) to the program's standard input. False once the program is gone.
  bool send(std::string_view line);
  void closeInput();

  // Waits, bounded, for the first line not yet taken that `matches`, takes it and returns it; lines it passes
  // over stay for later waits. nullopt when the deadline passes or the stream ends first.
  std::optional<std::string> waitForLine(const std::function<bool(std::string_view)>& matches, milliseconds timeout,
                                         Stream stream = Stream::out);
  // The first line not yet taken that starts with `prefix`.
  std::optional<std::string> waitForLine(std::string_view prefix, milliseconds timeout, Stream stream = Stream::out);
  // Every line read so far, taken or not, in order: for failure messages.
  std::string transcript(Stream stream = Stream::out) const;

  // Whether the program is still running (reaps it when not). Never blocks.
  bool running();
  // Waits, bounded, on the process itself (a pidfd), never on a fixed sleep. The exit status as waitpid gives it,
  // or nullopt when it is still running at the deadline.
  std::optional<int> waitForExit(milliseconds timeout);
  // Sends a signal to this pid only, while it has not been reaped.
  bool signal(int number);

 private:
  // Reads what either stream has, waiting up to `timeout` for something to arrive.
  void pump(milliseconds timeout);

  std::string name_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int input_ = -1;
  int output_[2] = {-1, -1};  // standard output, standard error: our read ends
  std::string partial_[2];
  std::vector<std::string> lines_[2];
  std::vector<bool> taken_[2];
  std::optional<int> status_;
};

// Text a waitForLine failure can print.
std::string describe(const ChildProcess& process);

}  // namespace dowsel::testing::x11
