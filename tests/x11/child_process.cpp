/*
 * Runs a program as a child in its own process group and lets a test talk to it line by line
 * through pipes. Output is read only in pump(), which waitForLine() drives, so a transcript holds
 * just what earlier waits have pulled in. running() reaps the child and keeps its status;
 * waitForExit(), signal() and the destructor all ask it first. With a log file, both output
 * streams go there and no lines are collected.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace dowsel::testing::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// Takes the reason from errno, so errno must still hold the failure when this is called.
[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Never below zero, since poll takes a negative timeout as no limit.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The -1 makes a second close harmless and also marks an output stream as ended for pump() and
// waitForLine().
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// How long an ended test waits for its program before forcing it.
constexpr milliseconds kGrace{2000};

}  // namespace

ChildProcess::ChildProcess(Options options) {
  if (options.argv.empty()) throw std::invalid_argument("ChildProcess: no program");
  name_ = options.argv.front();

  // Everything exec needs is built before fork: the child only calls async-signal-safe functions.
  std::vector<char*> argv;
  for (auto& a : options.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : options.environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path;
  // The search path is the one given to the child, not the test's own.
  for (const auto& e : options.environment)
    if (e.starts_with("PATH=")) path = e.substr(5);

  int in[2], out[2], err[2], report[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) fail("pipe");
  if (options.logFile.empty()) {
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) fail("pipe");
  } else {
    out[1] = open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out[1] < 0) fail("cannot write " + options.logFile);
    err[1] = dup(out[1]);
    out[0] = err[0] = -1;
  }
  std::vector<std::string> candidates;
  if (name_.find('/') != std::string::npos || path.empty()) {
    candidates.push_back(name_);
  } else {
    // An empty entry means the current folder: "/usr/bin::/bin" with xterm gives /usr/bin/xterm,
    // ./xterm and /bin/xterm. The <= also lets a trailing colon count as an empty entry.
    for (size_t start = 0; start <= path.size();) {
      size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      candidates.push_back((end > start ? path.substr(start, end - start) : std::string(".")) + "/" + name_);
      start = end + 1;
    }
  }
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, its death signal would never come; a changed
    // parent id shows that.
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);  // keeps the terminal's Ctrl+C for the test process
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // These descriptors lose their close-on-exec flag in the child only, so the parent's copies
    // keep theirs.
    for (int fd : options.keepFds) fcntl(fd, F_SETFD, 0);
    // A blocked signal mask survives exec, so it is cleared, or the program might never receive
    // SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // execve returns only on failure, so the loop moves on to the next candidate and the last
    // one's errno is reported.
    for (auto& candidate : candidates) execve(candidate.c_str(), argv.data(), envp.data());
    int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(report[1]);
  input_ = in[1];
  output_[0] = out[0];
  output_[1] = err[0];
  int error = 0;
  ssize_t n;
  // Waits for the outcome of exec. Success closes the child's close-on-exec end and the read gives
  // 0; failure delivers a whole int. The parent's own write end has to be closed by now, or the
  // end would never be seen.
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == sizeof error) {
    // The destructor does not run when a constructor throws, so the child is reaped and the pipes
    // are closed here.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    closeFd(input_);
    closeFd(output_[0]);
    closeFd(output_[1]);
    errno = error;
    fail("cannot run " + name_);
  }
  // Stays negative where the kernel has no pidfds; waitForExit() then polls in short steps.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  ::signal(SIGPIPE, SIG_IGN);  // a write to a program that has gone is a false send(), not the end of the test
}

ChildProcess::~ChildProcess() {
  // Closing the input lets a program that reads to the end finish by itself; SIGTERM follows, and
  // SIGKILL after the grace time.
  if (pid_ > 0 && running()) {
    closeInput();
    signal(SIGTERM);
    if (!waitForExit(kGrace)) {
      signal(SIGKILL);
      waitForExit(kGrace);
    }
  }
  closeFd(input_);
  closeFd(output_[0]);
  closeFd(output_[1]);
  closeFd(pidfd_);
}

bool ChildProcess::send(std::string_view line) {
  if (input_ < 0) return false;
  std::string text(line);
  text += '\n';
  size_t done = 0;
  // A pipe may take only part of the text, so the rest is written in further rounds.
  while (done < text.size()) {
    ssize_t n = write(input_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ChildProcess::closeInput() { closeFd(input_); }

void ChildProcess::pump(milliseconds timeout) {
  pollfd p[2];
  nfds_t count = 0;
  // Maps the packed poll entries back to their streams: with standard output ended, p[0] is stream
  // 1.
  int index[2];
  for (int i = 0; i < 2; ++i) {
    if (output_[i] < 0) continue;
    p[count] = {output_[i], POLLIN, 0};
    index[count++] = i;
  }
  if (count == 0 || poll(p, count, static_cast<int>(timeout.count())) <= 0) return;
  for (nfds_t k = 0; k < count; ++k) {
    // A hang-up is read too, because bytes may remain in the pipe before its end.
    if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    int i = index[k];
    char buffer[4096];
    ssize_t n = read(output_[i], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    std::string& partial = partial_[i];
    if (n <= 0) {
      closeFd(output_[i]);
      // A last line without a newline still counts once the stream has ended.
      if (!partial.empty()) {
        lines_[i].push_back(std::move(partial));
        taken_[i].push_back(false);
        partial.clear();
      }
      continue;
    }
    partial.append(buffer, static_cast<size_t>(n));
    size_t start = 0, end;
    // Reading "ab\ncd" stores the line "ab" and keeps "cd" until its newline arrives. lines_ and
    // taken_ grow together, one flag for each line.
    while ((end = partial.find('\n', start)) != std::string::npos) {
      lines_[i].push_back(partial.substr(start, end - start));
      taken_[i].push_back(false);
      start = end + 1;
    }
    partial.erase(0, start);
  }
}

// Scans from the first line, so output that came before the call counts. A match is marked as
// taken, and the next wait for the same text needs another line.
std::optional<std::string> ChildProcess::waitForLine(const std::function<bool(std::string_view)>& matches,
                                                     milliseconds timeout, Stream stream) {
  int index = stream == Stream::out ? 0 : 1;
  auto deadline = Clock::now() + timeout;
  size_t scanned = 0;
  for (;;) {
    for (; scanned < lines_[index].size(); ++scanned) {
      if (!taken_[index][scanned] && matches(lines_[index][scanned])) {
        taken_[index][scanned] = true;
        return lines_[index][scanned];
      }
    }
    if (output_[index] < 0) return std::nullopt;
    int left = remainingMs(deadline);
    size_t before = lines_[index].size();
    pump(milliseconds(left));
    // At the deadline, the wait goes on only if the last pump brought new lines, which are scanned
    // first.
    if (left == 0 && lines_[index].size() == before) return std::nullopt;
  }
}

std::optional<std::string> ChildProcess::waitForLine(std::string_view prefix, milliseconds timeout, Stream stream) {
  return waitForLine([prefix](std::string_view line) { return line.starts_with(prefix); }, timeout, stream);
}

std::string ChildProcess::transcript(Stream stream) const {
  int index = stream == Stream::out ? 0 : 1;
  std::string text;
  for (const auto& line : lines_[index]) text += line + "\n";
  if (!partial_[index].empty()) text += partial_[index] + "…\n";
  return text;
}

bool ChildProcess::running() {
  // waitpid hands out the status once, so it is kept, and the process id is not asked about again.
  if (status_ || pid_ <= 0) return false;
  int status;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

// Returns the raw waitpid status, so an exit code of 3 comes back as 768 on Linux. Empty means the
// time ran out or nothing was started.
std::optional<int> ChildProcess::waitForExit(milliseconds timeout) {
  if (!running()) return status_;
  auto deadline = Clock::now() + timeout;
  while (running()) {
    int left = remainingMs(deadline);
    if (left == 0) return std::nullopt;
    if (pidfd_ >= 0) {
      // A pidfd becomes readable when the process ends, so the wait stops right then.
      pollfd p{pidfd_, POLLIN, 0};
      poll(&p, 1, left);
    } else {
      // A kernel without pidfds: the exit cannot be waited on with a bound any other way.
      pollfd none{};
      poll(&none, 0, std::min(left, 5));
    }
  }
  return status_;
}

bool ChildProcess::signal(int number) {
  // Until it is reaped, the child keeps its process id, so the signal cannot reach another process
  // that reuses the number.
  if (!running()) return false;
  return ::kill(pid_, number) == 0;
}

std::string describe(const ChildProcess& process) {
  return process.name() + " wrote:\n" + process.transcript(ChildProcess::Stream::out) + "and on standard error:\n" +
         process.transcript(ChildProcess::Stream::err);
}

}  // namespace dowsel::testing::x11
