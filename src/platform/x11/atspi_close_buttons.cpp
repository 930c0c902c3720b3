#include "platform/x11/atspi_close_buttons.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/x11/drawn_close_button.h"

namespace dowsel::platform::x11 {
namespace {

// An application gets this long to answer each call: one that hangs costs its own window's read, nothing more.
constexpr std::uint64_t callTimeoutUs = 200'000;
// The session may start the accessibility bus on demand at the first question.
constexpr std::uint64_t addressTimeoutUs = 2'000'000;
// Bounds on what an application may make Dowsel walk: its tree is its own word.
constexpr std::size_t maxLevels = 16;
constexpr std::size_t maxNodes = 512;
constexpr std::size_t maxChildren = 256;
// An app registers with the accessibility bus a moment after its window shows (GTK 4 after it has mapped it):
// one not yet listed is looked for again, a few times, each wait twice the last.
constexpr int maxAttempts = 6;
constexpr std::uint64_t firstRetryUs = 150'000;

std::uint64_t monotonicUs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* componentInterface = "org.a11y.atspi.Component";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr std::uint32_t windowCoordinates = 1;
// The window's own object, as the holder of its first level; the objects walked are numbered from 1.
constexpr std::size_t frameId = SIZE_MAX;

bool failed(sd_bus_message* reply) { return reply == nullptr || sd_bus_message_is_method_error(reply, nullptr) > 0; }

struct Reference {
  std::string name;
  std::string path;
};

std::vector<Reference> readReferences(sd_bus_message* reply) {
  std::vector<Reference> references;
  if (failed(reply) || sd_bus_message_enter_container(reply, 'a', "(so)") <= 0) return references;
  const char* name = nullptr;
  const char* path = nullptr;
  while (references.size() < maxChildren && sd_bus_message_read(reply, "(so)", &name, &path) > 0) {
    references.push_back({name, path});
  }
  return references;
}

std::optional<Rect> readExtents(sd_bus_message* reply) {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  if (failed(reply) || sd_bus_message_read(reply, "(iiii)", &x, &y, &width, &height) <= 0) return std::nullopt;
  return Rect{{static_cast<double>(x), static_cast<double>(y)},
              {static_cast<double>(width), static_cast<double>(height)}};
}

std::optional<std::uint32_t> readNumber(sd_bus_message* reply) {
  std::uint32_t value = 0;
  if (failed(reply) || sd_bus_message_read(reply, "u", &value) <= 0) return std::nullopt;
  return value;
}

std::string readTextVariant(sd_bus_message* reply) {
  const char* text = nullptr;
  if (failed(reply) || sd_bus_message_read(reply, "v", "s", &text) <= 0 || text == nullptr) return {};
  return text;
}

// GTK 4 gives places relative to its window widget, every other toolkit relative to the X window.
bool isGtk4(sd_bus_message* reply) {
  if (failed(reply) || sd_bus_message_enter_container(reply, 'a', "{sv}") <= 0) return false;
  std::string toolkit, version;
  while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(reply, "s", &key) <= 0) break;
    const std::string_view name = key;
    std::string* into = name == "ToolkitName" ? &toolkit : name == "Version" ? &version : nullptr;
    const char* text = nullptr;
    if (into != nullptr && sd_bus_message_read(reply, "v", "s", &text) > 0) {
      if (text != nullptr) *into = text;
    } else {
      sd_bus_message_skip(reply, "v");
    }
    sd_bus_message_exit_container(reply);
  }
  std::transform(toolkit.begin(), toolkit.end(), toolkit.begin(), [](unsigned char c) { return std::tolower(c); });
  return toolkit == "gtk" && version.starts_with("4.");
}

}  // namespace

struct AtspiCloseButtons::Pending {
  AtspiCloseButtons* owner;
  WindowId window;
  std::uint64_t serial;
  Then then;
};

// One window's read: which application, which of its windows, then that window's objects down to its title bar's
// buttons, one level of the tree per round trip and only where the title bar can be.
struct AtspiCloseButtons::Read {
  enum class Step { waiting, applications, processes, windows, frames, walking };
  struct Node {
    std::string path;
    std::uint32_t role = 0;
    std::optional<Rect> rect = {};
    std::string name = {};
    std::vector<Reference> children = {};
    std::size_t parent = 0;  // the id of the object holding it
    std::optional<Rect> parentRect = {};
  };

  Request request;
  int attempt = 0;
  std::uint64_t serial = 0;
  Step step = Step::waiting;
  int outstanding = 0;
  int roundTrips = 0;
  bool stepCalled = false;  // the step under way has sent a call: one more round trip
  bool finished = false;
  std::vector<Reference> applications;
  std::string application;  // its bus name
  bool gtk4 = false;
  std::vector<Node> level;
  std::size_t levels = 0;
  std::size_t visited = 0;  // also the ids of the objects walked: the n-th has id n
  Rect visible;             // the window without its shadow, in the toolkit's window coordinates
  Point origin;             // where those coordinates start in the X window
  std::vector<AccessibleNode> buttons;
};

AtspiCloseButtons::AtspiCloseButtons(std::string sessionBus) : sessionAddress_(std::move(sessionBus)) {
  if (sessionAddress_.empty()) {
    if (const char* environment = std::getenv("DBUS_SESSION_BUS_ADDRESS")) sessionAddress_ = environment;
  }
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (epoll_ >= 0 && timer_ >= 0) {
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = timer_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &watch);
  }
}

AtspiCloseButtons::~AtspiCloseButtons() {
  // The buses first: their calls under way go with them, never reaching what follows.
  sd_bus_close_unref(accessibility_);
  sd_bus_close_unref(session_);
  if (timer_ >= 0) ::close(timer_);
  if (epoll_ >= 0) ::close(epoll_);
}

void AtspiCloseButtons::read(Request request) { start(std::move(request), 0); }

void AtspiCloseButtons::start(Request request, int attempt) {
  const WindowId window = request.window;
  std::erase_if(retries_, [window](const Retry& retry) { return retry.request.window == window; });
  auto read = std::make_unique<Read>();
  read->request = std::move(request);
  read->attempt = attempt;
  read->serial = nextSerial_++;
  Read& started = *read;
  reads_[window] = std::move(read);
  if (state_ == BusState::none || state_ == BusState::failed) connect();
  if (state_ == BusState::connected) begin(started);
  rearm();
}

void AtspiCloseButtons::forget(WindowId window) {
  reads_.erase(window);
  std::erase_if(retries_, [window](const Retry& retry) { return retry.request.window == window; });
}

void AtspiCloseButtons::connect() {
  sd_bus_close_unref(session_);
  session_ = nullptr;
  sd_bus_close_unref(accessibility_);
  accessibility_ = nullptr;
  state_ = BusState::failed;
  if (sessionAddress_.empty() || epoll_ < 0) return failAll();
  if (sd_bus_new(&session_) < 0 || sd_bus_set_address(session_, sessionAddress_.c_str()) < 0 ||
      sd_bus_set_bus_client(session_, 1) < 0 || sd_bus_start(session_) < 0) {
    return failAll();
  }
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(session_, &call, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress") <
      0) {
    return failAll();
  }
  ++calls_;
  const int sent = sd_bus_call_async(
      session_, nullptr, call,
      [](sd_bus_message* reply, void* data, sd_bus_error*) {
        static_cast<AtspiCloseButtons*>(data)->connected(reply);
        return 0;
      },
      this, addressTimeoutUs);
  sd_bus_message_unref(call);
  if (sent < 0) return failAll();
  state_ = BusState::askingAddress;
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.fd = sd_bus_get_fd(session_);
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, watch.data.fd, &watch);
}

void AtspiCloseButtons::connected(sd_bus_message* reply) {
  const char* address = nullptr;
  state_ = BusState::failed;
  if (!failed(reply) && sd_bus_message_read(reply, "s", &address) > 0 && address != nullptr &&
      sd_bus_new(&accessibility_) >= 0 && sd_bus_set_address(accessibility_, address) >= 0 &&
      sd_bus_set_bus_client(accessibility_, 1) >= 0 && sd_bus_start(accessibility_) >= 0) {
    state_ = BusState::connected;
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = sd_bus_get_fd(accessibility_);
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, watch.data.fd, &watch);
  }
  if (state_ != BusState::connected) return failAll();
  std::vector<WindowId> waiting;
  for (const auto& [window, read] : reads_) waiting.push_back(window);
  for (const WindowId window : waiting) {
    if (const auto read = reads_.find(window); read != reads_.end()) begin(*read->second);
  }
}

void AtspiCloseButtons::failAll() {
  for (const auto& [window, read] : reads_)
    answers_.push_back({window, std::nullopt, read->request.client, read->roundTrips});
  reads_.clear();
}

void AtspiCloseButtons::finish(Read& read, std::optional<Rect> button) {
  answers_.push_back({read.request.window, button, read.request.client, read.roundTrips});
  read.finished = true;
}

void AtspiCloseButtons::retryLater(Read& read) {
  if (read.attempt + 1 >= maxAttempts) return finish(read, std::nullopt);
  retries_.push_back({read.request, read.attempt + 1, monotonicUs() + (firstRetryUs << read.attempt)});
  read.finished = true;  // answered by the retry
}

void AtspiCloseButtons::advance(Read& read) {
  // A step whose calls all failed at once has nothing to wait for: on to the next.
  do {
    read.stepCalled = false;
    step(read);
  } while (!read.finished && read.outstanding == 0);
  if (read.finished) reads_.erase(read.request.window);
}

void AtspiCloseButtons::call(Read& read, const Call& what, Then then) {
  sd_bus_message* message = nullptr;
  int made = sd_bus_message_new_method_call(accessibility_, &message, what.destination.c_str(), what.path.c_str(),
                                            what.interface, what.member);
  if (made >= 0 && what.first != nullptr) made = sd_bus_message_append(message, "s", what.first);
  if (made >= 0 && what.second != nullptr) made = sd_bus_message_append(message, "s", what.second);
  if (made >= 0 && what.number) made = sd_bus_message_append(message, "u", *what.number);
  auto pending = std::make_unique<Pending>(Pending{this, read.request.window, read.serial, std::move(then)});
  if (made >= 0) {
    made = sd_bus_call_async(
        accessibility_, nullptr, message,
        [](sd_bus_message* reply, void* data, sd_bus_error*) {
          auto* answered = static_cast<Pending*>(data);
          answered->owner->replied(answered, reply);
          return 0;
        },
        pending.get(), callTimeoutUs);
  }
  sd_bus_message_unref(message);
  if (made < 0) {
    pending->then(read, nullptr);  // as an error answer would
    return;
  }
  ++calls_;
  ++read.outstanding;
  if (!read.stepCalled) ++read.roundTrips;
  read.stepCalled = true;
  pending_.push_back(std::move(pending));
}

void AtspiCloseButtons::replied(Pending* pending, sd_bus_message* reply) {
  const auto read = reads_.find(pending->window);
  if (read != reads_.end() && read->second->serial == pending->serial) {
    Read& current = *read->second;
    pending->then(current, reply);
    if (--current.outstanding == 0) advance(current);  // may end the read
  }
  std::erase_if(pending_, [pending](const std::unique_ptr<Pending>& p) { return p.get() == pending; });
}

void AtspiCloseButtons::begin(Read& read) { advance(read); }

// Called when every call of the read's step has answered: the next step's calls, or the answer.
void AtspiCloseButtons::step(Read& read) {
  switch (read.step) {
    case Read::Step::waiting:
      read.step = Read::Step::applications;
      call(read, {"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", accessibleInterface, "GetChildren"},
           [](Read& r, sd_bus_message* reply) { r.applications = readReferences(reply); });
      return;
    case Read::Step::applications: {
      read.step = Read::Step::processes;
      for (const Reference& app : read.applications) {
        if (pidOfName_.contains(app.name)) continue;
        const std::string name = app.name;
        call(read,
             {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
              name.c_str()},
             [this, name](Read&, sd_bus_message* reply) {
               pidOfName_[name] = static_cast<ProcessId>(readNumber(reply).value_or(0));
             });
      }
      return;  // with every name known, on at once
    }
    case Read::Step::processes: {
      const auto own = std::find_if(read.applications.begin(), read.applications.end(), [&](const Reference& app) {
        const auto pid = pidOfName_.find(app.name);
        return pid != pidOfName_.end() && pid->second == read.request.pid;
      });
      if (own == read.applications.end()) return retryLater(read);
      read.application = own->name;
      read.step = Read::Step::windows;
      call(read, {read.application, own->path, propertiesInterface, "GetAll", "org.a11y.atspi.Application"},
           [](Read& r, sd_bus_message* reply) { r.gtk4 = isGtk4(reply); });
      call(read, {read.application, own->path, accessibleInterface, "GetChildren"}, [](Read& r, sd_bus_message* reply) {
        for (const Reference& window : readReferences(reply)) r.level.push_back({window.path});
      });
      return;
    }
    case Read::Step::windows: {
      // Listed before it shows its windows (GTK 4 under load): looked for again as one not yet listed.
      if (read.level.empty()) return retryLater(read);
      read.step = Read::Step::frames;
      for (std::size_t i = 0; i < read.level.size(); ++i) {
        const std::string& path = read.level[i].path;
        call(read, {read.application, path, componentInterface, "GetExtents", nullptr, nullptr, windowCoordinates},
             [i](Read& r, sd_bus_message* reply) { r.level[i].rect = readExtents(reply); });
        call(read, {read.application, path, propertiesInterface, "Get", accessibleInterface, "Name"},
             [i](Read& r, sd_bus_message* reply) { r.level[i].name = readTextVariant(reply); });
        call(read, {read.application, path, accessibleInterface, "GetChildren"},
             [i](Read& r, sd_bus_message* reply) { r.level[i].children = readReferences(reply); });
      }
      return;
    }
    case Read::Step::frames: {
      // The window by its title; among several alike, the one nearest the X window's size.
      const Read::Node* frame = nullptr;
      double frameMiss = 0;
      for (const Read::Node& node : read.level) {
        if (!node.rect) continue;
        const double miss = (node.name == read.request.title ? 0 : 1e9) +
                            std::abs(node.rect->size.width - read.request.client.width) +
                            std::abs(node.rect->size.height - read.request.client.height);
        if (frame == nullptr || miss < frameMiss) {
          frame = &node;
          frameMiss = miss;
        }
      }
      if (frame == nullptr) return finish(read, std::nullopt);
      const FrameExtents& shadow = read.request.shadow;
      if (read.gtk4) {
        read.visible = *frame->rect;
        read.origin = gtk4Origin(read.request.client, *frame->rect, shadow);
      } else {
        const Rect& r = *frame->rect;
        read.visible = {{r.origin.x + shadow.left, r.origin.y + shadow.top},
                        {r.size.width - shadow.left - shadow.right, r.size.height - shadow.top - shadow.bottom}};
      }
      std::vector<Reference> children = frame->children;
      const Rect frameRect = *frame->rect;
      read.level.clear();
      for (const Reference& child : children) read.level.push_back({child.path, 0, {}, {}, {}, frameId, frameRect});
      read.step = Read::Step::walking;
      break;
    }
    case Read::Step::walking: {
      const Rect strip = titleStrip(read.visible);
      std::vector<Read::Node> next;
      const std::size_t firstId = read.visited - read.level.size() + 1;
      for (std::size_t i = 0; i < read.level.size(); ++i) {
        const Read::Node& node = read.level[i];
        if (!node.rect || !reachesStrip(*node.rect, strip)) continue;
        if (node.role == atspiRolePushButton) {
          read.buttons.push_back({node.role, *node.rect, node.parent, node.parentRect});
          continue;
        }
        for (const Reference& child : node.children)
          next.push_back({child.path, 0, {}, {}, {}, firstId + i, node.rect});
      }
      // The window's own controls found: the rest of the tree (the window's body, a tab's close) cannot beat them.
      if (foundWindowControls(read.buttons, read.visible)) next.clear();
      read.level = std::move(next);
      break;
    }
  }
  // A level of the walk: each object's role, place and children in one round trip.
  if (read.level.empty() || ++read.levels > maxLevels || read.visited + read.level.size() > maxNodes) {
    std::optional<Rect> button =
        pickCloseButton(read.buttons, read.visible, read.gtk4 ? ButtonExtents::content : ButtonExtents::whole);
    if (button) button->origin = {button->origin.x + read.origin.x, button->origin.y + read.origin.y};
    return finish(read, button);
  }
  read.visited += read.level.size();
  for (std::size_t i = 0; i < read.level.size(); ++i) {
    const std::string path = read.level[i].path;
    call(read, {read.application, path, accessibleInterface, "GetRole"},
         [i](Read& r, sd_bus_message* reply) { r.level[i].role = readNumber(reply).value_or(0); });
    call(read, {read.application, path, componentInterface, "GetExtents", nullptr, nullptr, windowCoordinates},
         [i](Read& r, sd_bus_message* reply) { r.level[i].rect = readExtents(reply); });
    call(read, {read.application, path, accessibleInterface, "GetChildren"},
         [i](Read& r, sd_bus_message* reply) { r.level[i].children = readReferences(reply); });
  }
}

std::vector<AtspiCloseButtons::Answer> AtspiCloseButtons::dispatch() {
  std::uint64_t expirations = 0;
  if (timer_ >= 0) [[maybe_unused]]
    const auto drained = ::read(timer_, &expirations, sizeof expirations);
  const std::uint64_t now = monotonicUs();
  std::vector<Retry> due;
  for (const Retry& retry : retries_) {
    if (retry.dueUs <= now) due.push_back(retry);
  }
  for (Retry& retry : due) start(std::move(retry.request), retry.attempt);
  for (sd_bus** bus : {&session_, &accessibility_}) {
    if (*bus == nullptr) continue;
    int processed = 0;
    while ((processed = sd_bus_process(*bus, nullptr)) > 0) {
    }
    if (processed >= 0 && sd_bus_is_open(*bus) > 0) continue;
    // The bus went: nothing more will be answered on it.
    const bool needed = bus == &accessibility_ || state_ == BusState::askingAddress;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, sd_bus_get_fd(*bus), nullptr);
    *bus = sd_bus_close_unref(*bus);
    if (needed) {
      state_ = BusState::failed;
      failAll();
    }
  }
  rearm();
  return std::exchange(answers_, {});
}

// Watches each bus for what it waits on, and wakes when its nearest call's time is up.
void AtspiCloseButtons::rearm() {
  std::uint64_t due = UINT64_MAX;
  for (sd_bus* bus : {session_, accessibility_}) {
    if (bus == nullptr || sd_bus_get_fd(bus) < 0) continue;
    epoll_event watch{};
    watch.events = static_cast<std::uint32_t>(sd_bus_get_events(bus));
    if ((watch.events & (EPOLLIN | EPOLLOUT)) == 0) watch.events = EPOLLIN;
    watch.data.fd = sd_bus_get_fd(bus);
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, watch.data.fd, &watch);
    std::uint64_t busDue = UINT64_MAX;
    if (sd_bus_get_timeout(bus, &busDue) >= 0) due = std::min(due, busDue);
  }
  for (const Retry& retry : retries_) due = std::min(due, retry.dueUs);
  if (timer_ < 0) return;
  itimerspec when{};
  if (due != UINT64_MAX) {
    when.it_value.tv_sec = static_cast<time_t>(due / 1'000'000);
    when.it_value.tv_nsec = static_cast<long>(due % 1'000'000) * 1000;
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  }
  ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
}

}  // namespace dowsel::platform::x11
