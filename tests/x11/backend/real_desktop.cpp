/*
 * Joins a simulated desktop's clock and main queue, following real time, to the X11 backend on a
 * live display, and runs an engine on the two. The waits share one loop: it takes the X events,
 * runs the queue's due steps, tests the condition, then sleeps in poll until one of its sources
 * has something. Log text arrives through a console sink that appends under the mutex and signals
 * an eventfd, which wakes that loop. Settings go to the config file, and startEngine must come
 * before engine() is used.
 */
#include "real_desktop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/config.h"
#include "core/log.h"
#include "log_lines.h"

namespace dowsel::testing::x11 {
RealDesktop::RealDesktop(const X11Session& session, double speed, BusQuit quitOverBus, const std::string& display,
                         const std::string& sessionBus)
    : home_("dowsel-x11"), simulated_(home_.path()) {
  // Non-blocking because the loop reads it after every wake, also when an X event or the time
  // limit ended the poll and the counter is zero.
  logWritten_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  simulated_.setConsoleSink([this](std::string_view bytes) {
    {
      std::lock_guard lock(mutex_);
      console_.append(bytes);
    }
    const std::uint64_t one = 1;
    (void)!::write(logWritten_, &one, sizeof one);
  });
  simulated_.followRealTime(
      clock_, [] {}, speed);

  // As a program of the session connects: its display, with the session's cookie.
  session.useInThisProcess();
  platform::x11::X11Desktop::Options options;
  if (!display.empty()) options.display = display.c_str();
  options.ownPID = static_cast<platform::ProcessId>(::getpid());
  options.dataFolders = {session.home() + "/.local/share"};
  options.quitOverBus = std::move(quitOverBus);
  options.sessionBus = sessionBus;
  std::string problem;
  x11_ = platform::x11::X11Desktop::open(std::move(options), problem);
  if (!x11_) throw std::runtime_error("the X11 backend did not open: " + problem);

  // The simulated services come first, then the host's process info and what the backend fills in;
  // binding waits until the set is complete.
  platform_ = simulated_.platform();
  platform_.processInfo = &process_;
  x11_->attach(*platform_.clock, *simulated_.platform().runLoop);
  x11_->fill(platform_);
  platform::bind(platform_);
}

// The engine is let go while the platform is still bound and the backend alive. The eventfd is
// closed last, since the sink writes to it.
RealDesktop::~RealDesktop() {
  Log::shared().flush();
  engine_.reset();
  platform::unbind(platform_);
  x11_.reset();
  if (logWritten_ >= 0) ::close(logWritten_);
}

void RealDesktop::writeSettings(const std::vector<std::string>& lines) {
  std::filesystem::create_directories(std::filesystem::path(Config::path()).parent_path());
  std::ofstream file(Config::path(), std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) file << line << '\n';
}

void RealDesktop::startEngine() {
  // Takes in the X events already waiting, so the engine starts on an up-to-date mirror.
  x11_->dispatch();
  engine_ = Engine::create(platform_);
  engine_->start();
}

bool RealDesktop::runUntil(const std::function<bool()>& condition, milliseconds timeout) {
  return run(condition, timeout, true);
}

bool RealDesktop::runQueueUntil(const std::function<bool()>& condition, milliseconds timeout) {
  return run(condition, timeout, false);
}

bool RealDesktop::run(const std::function<bool()>& condition, milliseconds timeout, bool takeEvents) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (takeEvents) x11_->dispatch();
    simulated_.runDue();
    // Tested before the deadline, so even a timeout of zero gets one full pass.
    if (condition()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // The cast rounds down: with 0.4 ms left it gives 0, and the added millisecond keeps poll from
    // spinning until the deadline.
    auto wait = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
    if (const auto due = simulated_.nextDue()) {
      // Rounded up, so the loop does not wake just before the step is due: 1500 µs gives 2499 /
      // 1000 = 2 ms.
      const auto untilDue = milliseconds((simulated_.realTimeUntil(*due).inMicroseconds() + 999) / 1000);
      wait = std::min(wait, untilDue);
    }
    // When X events are to stay unread their descriptor is left out of the poll; it would stay
    // readable and end every wait at once.
    pollfd fds[2] = {{logWritten_, POLLIN, 0}, {x11_->fileDescriptor(), POLLIN, 0}};
    ::poll(fds, takeEvents ? 2 : 1, static_cast<int>(wait.count()));
    // One read clears the counter however many writes raised it; left standing, it would make the
    // next poll return immediately.
    std::uint64_t drained = 0;
    (void)!::read(logWritten_, &drained, sizeof drained);
  }
}

bool RealDesktop::waitForLog(std::string_view text, milliseconds timeout) {
  return runUntil(
      [&] {
        std::lock_guard lock(mutex_);
        return console_.find(text) != std::string::npos;
      },
      timeout);
}

bool RealDesktop::waitForWindow(std::uint32_t window, milliseconds timeout) {
  return runUntil([&] { return x11_->mirror().find(window) != nullptr; }, timeout);
}

bool RealDesktop::waitForWatcher(platform::ProcessId pid, milliseconds timeout) {
  return runUntil([&] { return engine_ && engine_->watchers().contains(pid); }, timeout);
}

std::vector<std::string> RealDesktop::logLines() { return splitLines(log()); }

std::string RealDesktop::log() {
  // Flushed before the mutex is taken, because the sink needs the same mutex to append the lines.
  Log::shared().flush();
  std::lock_guard lock(mutex_);
  return console_;
}

std::vector<platform::WindowID> RealDesktop::windowsOf(platform::ProcessId pid) {
  platform::Accessibility& ax = *platform_.accessibility;
  const platform::AttributeRead read = ax.copyAttributeValue(ax.createApplication(pid), "AXWindows");
  std::vector<platform::WindowID> windows;
  if (!read.value) return windows;
  for (const platform::Element& window : std::get<std::vector<platform::Element>>(*read.value)) {
    // A window for which no id is given is skipped, so the result can be shorter than the
    // AXWindows list.
    if (const auto id = ax.getWindow(window).window) windows.push_back(*id);
  }
  return windows;
}

std::optional<platform::Rect> RealDesktop::closeButton(std::uint32_t window) {
  const platform::x11::ManagedWindow* managed = x11_->mirror().find(window);
  if (managed == nullptr) return std::nullopt;
  return x11_->closeButtonOf(*managed);
}

platform::Point RealDesktop::centre(const platform::Rect& rect) {
  return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

}  // namespace dowsel::testing::x11
