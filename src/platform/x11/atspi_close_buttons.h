#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/process.h"
#include "platform/x11/properties.h"

struct sd_bus;
struct sd_bus_message;

namespace dowsel::platform::x11 {

// The close buttons of title bars that applications draw themselves, read through AT-SPI, the accessibility bus
// of the session. Reads run in the background of the event loop: every call is asynchronous and bounded by a
// short timeout, so an application that hangs delays only its own answer.
class AtspiCloseButtons {
 public:
  struct Request {
    WindowId window = 0;
    ProcessId pid = 0;    // as the X server names the window's client
    std::string title;    // tells the window among the application's
    Size client;          // the X window's size
    FrameExtents shadow;  // _GTK_FRAME_EXTENTS: the part of the X window the toolkit draws its shadow in
  };
  struct Answer {
    WindowId window = 0;
    std::optional<Rect> button;  // relative to the X window's origin; none when nothing usable was said
    Size client;                 // the X window's size the read was asked with
    int roundTrips = 0;          // of this read, the bus's own set-up not counted
  };

  // `sessionBus`: the session bus's address; empty: the environment's. Nothing is connected before a read.
  explicit AtspiCloseButtons(std::string sessionBus);
  ~AtspiCloseButtons();
  AtspiCloseButtons(const AtspiCloseButtons&) = delete;
  AtspiCloseButtons& operator=(const AtspiCloseButtons&) = delete;

  // Readable when a bus has something or a call's time is up; dispatch() then takes it, without blocking.
  int fileDescriptor() const { return epoll_; }
  std::vector<Answer> dispatch();
  // Starts a read; a read of the same window under way gives way to it.
  void read(Request request);
  void forget(WindowId window);
  std::uint64_t callsMade() const { return calls_; }

 private:
  struct Read;
  struct Pending;
  enum class BusState { none, askingAddress, connected, failed };
  using Then = std::function<void(Read&, sd_bus_message*)>;  // the reply, or none after an error or the timeout

  struct Retry {
    Request request;
    int attempt;
    std::uint64_t dueUs;  // on the monotonic clock
  };

  void start(Request request, int attempt);
  void connect();
  void connected(sd_bus_message* reply);
  void begin(Read& read);
  void advance(Read& read);
  void step(Read& read);
  void finish(Read& read, std::optional<Rect> button);
  // An app not on the bus yet, or with no window there yet: looked for again a while later, a few times.
  void retryLater(Read& read);
  void failAll();
  struct Call {
    std::string destination;
    std::string path;
    const char* interface = nullptr;
    const char* member = nullptr;
    const char* first = nullptr;  // text arguments, where the method takes them
    const char* second = nullptr;
    std::optional<std::uint32_t> number = {};
  };
  // One asynchronous call on the accessibility bus for the read; its answer goes to `then`.
  void call(Read& read, const Call& what, Then then);
  void replied(Pending* pending, sd_bus_message* reply);
  void rearm();

  std::string sessionAddress_;
  int epoll_ = -1;
  int timer_ = -1;
  sd_bus* session_ = nullptr;
  sd_bus* accessibility_ = nullptr;
  BusState state_ = BusState::none;
  std::map<WindowId, std::unique_ptr<Read>> reads_;
  std::map<std::string, ProcessId> pidOfName_;  // unique bus names are never reused
  std::vector<std::unique_ptr<Pending>> pending_;
  std::vector<Retry> retries_;
  std::vector<Answer> answers_;
  std::uint64_t calls_ = 0;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace dowsel::platform::x11
