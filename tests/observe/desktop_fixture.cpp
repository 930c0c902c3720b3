/*
 * Gives the observation tests a simulated desktop and turns what it holds into plain values that
 * assertions can compare. A test adds an application, opens windows and attaches a watcher to a
 * process, then looks at the reports the receiver stored, the accessibility calls counted or the
 * console lines. The desktop's platform is bound for as long as the fixture lives, so what goes
 * through the shared log ends up in the console text kept here. The free functions build the
 * simulator's targets and attribute overrides.
 */
#include "desktop_fixture.h"

#include <filesystem>

#include "core/log.h"

namespace dowsel {

void PrintTo(const Standardness& value, std::ostream* out) {
  switch (value.kind()) {
    case Standardness::Kind::unreadable:
      *out << "unreadable(" << value.error() << ")";
      return;
    case Standardness::Kind::standard:
      *out << "standard";
      return;
    case Standardness::Kind::other:
      *out << "other";
      return;
  }
}

void PrintTo(const CloseButtonMiss& value, std::ostream* out) { *out << value.description(); }

}  // namespace dowsel

namespace dowsel::testing {

void RecordingReceiver::windowDestroyed(const WindowRef& ref, AppWatcher& watcher, bool hadCloseButton,
                                        std::optional<CloseButtonMiss> miss) {
  reports.push_back(Report{ref, &watcher, hadCloseButton, miss});
  // The report is stored first, so the hook already finds it in reports. Calling an empty
  // std::function would throw, hence the check.
  if (onReport) onReport();
}

DesktopTest::DesktopTest() : home_("dowsel-observe") {
  desktop_ = std::make_unique<sim::Desktop>(home_.path());
  // The sink is in place before bind, so nothing logged through the new binding can miss it. The
  // lock guards console_ against consoleLines, which reads the same string.
  desktop_->setConsoleSink([this](std::string_view bytes) {
    std::lock_guard lock(consoleMutex_);
    console_.append(bytes);
  });
  platform::bind(desktop_->platform());
}

DesktopTest::~DesktopTest() {
  // The order matters: the flush needs the desktop, and the desktop's sink needs console_ and
  // consoleMutex_. Both are declared after desktop_ and would be destroyed before it, so the
  // desktop is reset here while they still exist.
  Log::shared().flush();
  desktop_.reset();
}

sim::AppSpec DesktopTest::notes() {
  sim::AppSpec spec;
  spec.pid = pid;
  spec.name = "Notes";
  spec.bundleID = "com.example.notes";
  return spec;
}

void DesktopTest::openWindow(const std::string& id, const WindowOptions& options) {
  sim::WindowSpec spec;
  spec.id = id;
  spec.pid = pid;
  spec.title = id;
  spec.frame = options.frame;
  spec.subrole = options.subrole;
  spec.closeButton = options.closeButton;
  spec.silent = options.silent;
  spec.unobserved = options.unobserved;
  desktop_->openWindow(spec);
}

std::shared_ptr<AppWatcher> DesktopTest::attach(platform::ProcessId processID) {
  platform::RunningApplicationRef app =
      desktop_->platform().workspace->runningApplicationWithProcessIdentifier(processID);
  // The application must have been added before, or this throws and the test fails at once.
  if (!app) throw std::runtime_error("no such application");
  return AppWatcher::create(*app, receiver, desktop_->platform(), closeButtons);
}

Element DesktopTest::windowElement(const std::string& title, platform::ProcessId processID) {
  const Element app = ax().createApplication(processID);
  // Windows are matched by title and the first match wins, so tests need distinct titles.
  // openWindow uses the id as title, so the id works here too.
  for (const Element& window : axElements(ax(), app, "AXWindows")) {
    if (axString(ax(), window, "AXTitle") == title) return window;
  }
  throw std::runtime_error("no window titled " + title);
}

std::vector<std::string> DesktopTest::titles(const std::vector<Element>& windows) {
  std::vector<std::string> result;
  for (const Element& window : windows) result.push_back(windowTitle(ax(), window));
  return result;
}

platform::Point DesktopTest::closeButtonCentre(const std::string& id) {
  const platform::Rect button = desktop_->closeButtonFrame(id).value();
  // A button at x 10 with width 14 gives x 17.
  return {button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2};
}

std::uint64_t DesktopTest::reads() const {
  const auto calls = desktop_->accessibilityCallsByOperation();
  const auto found = calls.find("copyAttributeValue");
  // An operation that has not been called yet may have no entry, which counts as zero reads.
  return found == calls.end() ? 0 : found->second;
}

std::vector<std::string> DesktopTest::consoleLines() {
  // Flushing comes before locking: the sink takes the same mutex, so a flush that waits for it
  // while this thread held the lock would never end.
  Log::shared().flush();
  std::lock_guard lock(consoleMutex_);
  std::vector<std::string> lines;
  std::string_view rest = console_;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    // The newline is dropped and ends a line rather than starting one: "a\n\nb\n" gives "a", an
    // empty line and "b". Text without a final newline still counts as a line.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  return lines;
}

sim::Target windowTarget(const std::string& id) { return sim::Target{sim::Target::Kind::window, id, 0}; }
sim::Target buttonTarget(const std::string& id) { return sim::Target{sim::Target::Kind::closeButton, id, 0}; }

sim::AttributeOverride failWith(platform::AXError error) {
  return sim::AttributeOverride{sim::AttributeOverride::Kind::error, error, std::string()};
}

sim::AttributeOverride answer(platform::Value value) {
  return sim::AttributeOverride{sim::AttributeOverride::Kind::value, platform::axerror::success, std::move(value)};
}

}  // namespace dowsel::testing

namespace dowsel::testing {

sim::AttributeOverride noValue() {
  // The error field says success here as it does in answer; the kind is what marks the value as
  // absent.
  return sim::AttributeOverride{sim::AttributeOverride::Kind::noValue, platform::axerror::success, std::string()};
}

}  // namespace dowsel::testing
