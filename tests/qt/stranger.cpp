/*
 * Runs a function in a forked child under another user's identity, joined to the test by two
 * pipes. Lines come back on the report pipe, while the stop pipe carries no data: closing its
 * writing end is the signal. finish() gives that signal and collects the child, and lines already
 * written can still be read afterwards.
 */
#include "stranger.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace dowsel::qttest {

bool Stranger::possible() { return ::geteuid() == 0; }

Stranger::Stranger(const std::string& folder, std::function<int(int report, int stop)> act) {
  int report[2];
  int stop[2];
  if (::pipe(report) != 0) throw std::runtime_error("no pipe for the stranger");
  if (::pipe(stop) != 0) {
    ::close(report[0]);
    ::close(report[1]);
    throw std::runtime_error("no pipe for the stranger");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(report[0]);
    ::close(stop[1]);
    const gid_t group = id;
    // The user changes last, because giving up root also gives up the right to change groups. A
    // failed step exits with 125 and never runs act.
    if (::chdir(folder.c_str()) != 0 || ::setgroups(1, &group) != 0 || ::setresgid(id, id, id) != 0 ||
        ::setresuid(id, id, id) != 0) {
      ::_exit(125);
    }
    ::_exit(act(report[1], stop[0]));
  }
  ::close(report[1]);
  ::close(stop[0]);
  report_ = report[0];
  stop_ = stop[1];
  if (pid_ < 0) throw std::runtime_error("no process for the stranger");
}

Stranger::~Stranger() {
  finish();
  if (report_ >= 0) ::close(report_);
}

std::string Stranger::readLine() {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(report_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') return line;
    line += c;
  }
}

int Stranger::finish() {
  // Closed before the wait, since the child may be waiting for this very end. A second call finds
  // no process and returns -1.
  if (stop_ >= 0) ::close(stop_);
  stop_ = -1;
  if (pid_ <= 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void tell(int report, const std::string& line) {
  const std::string text = line + "\n";
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(report, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace dowsel::qttest
