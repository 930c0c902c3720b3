#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace dowsel::testing::x11 {

// A display of its own in front of a session's X server that passes one client's bytes through unchanged and
// counts the client's round trips: each time the client sends after the server last sent, the client was waiting
// on a reply (or sends anew after events). A batch of requests is one turn however many it holds; a request
// answered before the next is asked is one turn each. The count is what a slow link multiplies: the test of
// "one round trip, not one per request" without timing anything.
//
//   RoundTripProxy proxy(session.displayNumber());
//   RealDesktop desktop(session(), 1, proxy.display());
//   proxy.waitForQuiet(...); proxy.resetTurns(); desktop.x11().dispatch(); EXPECT_LE(proxy.turns(), 1u);
class RoundTripProxy {
 public:
  // Listens on the abstract socket of a free display number; forwards its first client to `serverDisplay`.
  explicit RoundTripProxy(int serverDisplay);
  ~RoundTripProxy();
  RoundTripProxy(const RoundTripProxy&) = delete;
  RoundTripProxy& operator=(const RoundTripProxy&) = delete;

  // ":M", for a client to connect to (the session's Xauthority holds a cookie for any display number).
  const std::string& display() const { return display_; }

  std::uint64_t turns() const { return turns_.load(); }
  void resetTurns();
  std::uint64_t bytesFromServer() const { return fromServer_.load(); }
  // Waits, bounded, until the server has sent at least `bytes` more than `since` to the client.
  bool waitForBytesFromServer(std::uint64_t since, std::uint64_t bytes, std::chrono::milliseconds timeout) const;

 private:
  void forward();

  std::string display_;
  int listener_ = -1;
  int stop_ = -1;  // an eventfd that ends the forwarding thread
  int serverDisplay_;
  std::atomic<std::uint64_t> turns_{0};
  std::atomic<std::uint64_t> fromServer_{0};
  std::atomic<bool> serverSpokeLast_{true};
  mutable std::mutex mutex_;
  mutable std::condition_variable served_;
  std::thread thread_;
};

}  // namespace dowsel::testing::x11
