#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "observe/app_watcher.h"
#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"

namespace dowsel {
// Readable failure messages.
void PrintTo(const Standardness& value, std::ostream* out);
void PrintTo(const CloseButtonMiss& value, std::ostream* out);
}  // namespace dowsel

namespace dowsel::testing {

namespace sim = platform::sim;

// Stands in for the engine: remembers every destruction report.
class RecordingReceiver final : public WindowCloseReceiver {
 public:
  struct Report {
    WindowRef ref;
    AppWatcher* watcher;
    bool hadCloseButton;
    std::optional<CloseButtonMiss> miss;
  };
  void windowDestroyed(const WindowRef& ref, AppWatcher& watcher, bool hadCloseButton,
                       std::optional<CloseButtonMiss> miss) override;

  std::vector<Report> reports;
  std::function<void()> onReport;  // runs inside the watcher's callback
};

// What a test varies about a window of the test application; every member has a default, so
// designated initializers can name just the ones that matter.
struct WindowOptions {
  std::optional<platform::Rect> frame = std::nullopt;
  std::optional<std::string> subrole = "AXStandardWindow";
  sim::CloseButtonKind closeButton = sim::CloseButtonKind::normal;
  bool silent = false;
  bool unobserved = false;
};

// A fresh simulated desktop over a temporary home, bound for the test.
class DesktopTest : public ::testing::Test {
 protected:
  static constexpr platform::ProcessId pid = 501;

  DesktopTest();
  ~DesktopTest() override;

  sim::Desktop& desktop() { return *desktop_; }
  platform::Accessibility& ax() { return *desktop_->platform().accessibility; }

  // The usual test application: pid 501, "Notes".
  static sim::AppSpec notes();
  void addApp(const sim::AppSpec& spec = notes()) { desktop_->addApplication(spec); }
  // Opens a window of pid 501 whose title is also its id.
  void openWindow(const std::string& id, const WindowOptions& options = {});
  std::shared_ptr<AppWatcher> attach(platform::ProcessId processID = pid);

  // A fresh handle of the window with this title, found through the app's window list.
  Element windowElement(const std::string& title, platform::ProcessId processID = pid);
  WindowRef windowRef(const std::string& title) { return WindowRef{windowElement(title)}; }
  std::vector<std::string> titles(const std::vector<Element>& windows);
  platform::Point closeButtonCentre(const std::string& id);

  std::uint64_t reads() const;  // copyAttributeValue calls so far
  std::uint64_t calls() const { return desktop_->accessibilityCallCount(); }
  std::vector<std::string> consoleLines();  // what was logged, after a flush

  void advance(double seconds) { desktop_->advanceBy(platform::Duration::seconds(seconds)); }

  std::shared_ptr<RecordingReceiver> receiver = std::make_shared<RecordingReceiver>();
  std::shared_ptr<CloseButtonIndex> closeButtons = std::make_shared<CloseButtonIndex>();

 private:
  platform::posix::TemporaryFolder home_;
  std::unique_ptr<sim::Desktop> desktop_;
  std::mutex consoleMutex_;
  std::string console_;
};

sim::Target windowTarget(const std::string& id);
sim::Target buttonTarget(const std::string& id);
sim::AttributeOverride failWith(platform::AXError error);
sim::AttributeOverride answer(platform::Value value);
sim::AttributeOverride noValue();

}  // namespace dowsel::testing
