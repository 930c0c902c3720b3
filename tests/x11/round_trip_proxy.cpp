/*
 * A background thread relays bytes between one client and the session's X server, while the test's
 * thread reads the counters it keeps. The constructor binds, listens and only then starts the
 * thread, so a client may connect as soon as construction ends. The destructor signals an eventfd
 * that both polls watch, then joins.
 */
#include "round_trip_proxy.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace dowsel::testing::x11 {
namespace {

// The length must be exact, since every byte it covers is part of an abstract name. Display 12
// gives an 18-byte name, so 2 + 1 + 18 = 21; passing the whole struct's size would name another
// socket.
sockaddr_un abstractAddress(int display, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: the abstract namespace
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

// Everything readable from one end written to the other; false once either end has closed.
bool pass(int from, int to, std::uint64_t& bytes) {
  char buffer[65536];
  const ssize_t got = ::read(from, buffer, sizeof buffer);
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t wrote = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
    if (wrote <= 0) return false;
    sent += wrote;
  }
  bytes = static_cast<std::uint64_t>(got);
  return true;
}

}  // namespace

RoundTripProxy::RoundTripProxy(int serverDisplay) : serverDisplay_(serverDisplay) {
  // Starts between 1200 and 1899 by process id (4321 starts at 1321), so that test processes
  // running together seldom try the same numbers.
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Binding an abstract name claims it at once: the first number nobody holds is ours.
  for (int display = 1200 + ::getpid() % 700; listener_ >= 0 && display_.empty(); ++display) {
    socklen_t length = 0;
    const sockaddr_un address = abstractAddress(display, length);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      display_ = ":" + std::to_string(display);
    } else if (display > 3000) {
      break;
    }
  }
  if (display_.empty() || ::listen(listener_, 1) != 0) throw std::runtime_error("the proxy found no display to hold");
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { forward(); });
}

RoundTripProxy::~RoundTripProxy() {
  // Nobody reads the eventfd, so it stays readable and stops the thread at whichever poll comes
  // next.
  const std::uint64_t one = 1;
  (void)!::write(stop_, &one, sizeof one);
  thread_.join();
  ::close(stop_);
  ::close(listener_);
}

void RoundTripProxy::resetTurns() {
  // Set so that the client's first bytes after a reset count as a turn, even when the server has
  // sent nothing since.
  serverSpokeLast_ = true;
  turns_ = 0;
}

bool RoundTripProxy::waitForBytesFromServer(std::uint64_t since, std::uint64_t bytes,
                                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return served_.wait_for(lock, timeout, [&] { return fromServer_.load() >= since + bytes; });
}

void RoundTripProxy::forward() {
  pollfd accepting[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
  if (::poll(accepting, 2, -1) <= 0 || (accepting[1].revents & POLLIN) != 0) return;
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = 0;
  const sockaddr_un address = abstractAddress(serverDisplay_, length);
  if (client >= 0 && server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    for (;;) {
      pollfd ends[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(ends, 3, -1) < 0 || (ends[2].revents & POLLIN) != 0) break;
      std::uint64_t bytes = 0;
      // A hangup may come without POLLIN; left unread, it would make poll return at once forever.
      if ((ends[0].revents & (POLLIN | POLLHUP)) != 0) {
        if (!pass(client, server, bytes)) break;
        // Request, request, reply, request counts two turns: the second request finds the flag
        // already cleared.
        if (serverSpokeLast_.exchange(false)) ++turns_;
      }
      if ((ends[1].revents & (POLLIN | POLLHUP)) != 0) {
        if (!pass(server, client, bytes)) break;
        serverSpokeLast_ = true;
        {
          // Without the lock, the addition could fall between a waiter's check and its sleep, and
          // the wake-up would be lost.
          std::lock_guard lock(mutex_);
          fromServer_ += bytes;
        }
        served_.notify_all();
      }
    }
  }
  if (client >= 0) ::close(client);
  if (server >= 0) ::close(server);
}

}  // namespace dowsel::testing::x11
