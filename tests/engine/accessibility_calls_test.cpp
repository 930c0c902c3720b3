// The accessibility calls the engine makes on its three hot paths: a click, a decision and start-up.
// Each call is a synchronous round trip into another process, so an extra one is a fault even when the
// outcome stays right.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/activity.h"
#include "engine/engine.h"
#include "platform/sim/desktop.h"
#include "sim_session.h"

namespace dowsel::simtest {
namespace {

namespace sim = platform::sim;
using ::testing::ElementsAreArray;

// Passes every call on to the desktop and keeps the attribute of each read, in call order.
class ReadRecorder final : public platform::Accessibility {
 public:
  explicit ReadRecorder(platform::Accessibility& inner) : inner_(inner) {}

  bool isProcessTrustedWithOptions(bool prompt) override { return inner_.isProcessTrustedWithOptions(prompt); }
  bool isProcessTrusted() override { return inner_.isProcessTrusted(); }
  Element createApplication(platform::ProcessId pid) override { return inner_.createApplication(pid); }
  platform::AXError setMessagingTimeout(const Element& application, float seconds) override {
    return inner_.setMessagingTimeout(application, seconds);
  }
  platform::AttributeRead copyAttributeValue(const Element& element, std::string_view attribute) override {
    reads.emplace_back(attribute);
    return inner_.copyAttributeValue(element, attribute);
  }
  platform::WindowIDRead getWindow(const Element& window) override { return inner_.getWindow(window); }
  platform::ObserverCreation createObserver(platform::ProcessId pid, platform::ObserverCallback callback) override {
    return inner_.createObserver(pid, callback);
  }

  std::vector<std::string> reads;

 private:
  platform::Accessibility& inner_;
};

class AccessibilityCallsTest : public ::testing::Test {
 protected:
  AccessibilityCallsTest() : recorder(*session.platform().accessibility) { recording.accessibility = &recorder; }

  // Apps pid 501, 502, … with their windows "a{app}w{index}", every one with a normal close button.
  void addApps(int apps, int windowsPerApp) {
    for (int a = 0; a < apps; ++a) {
      const platform::ProcessId pid = 501 + a;
      desktop.addApplication({.pid = pid, .bundleID = "com.example.app" + std::to_string(a), .name = "App"});
      for (int w = 0; w < windowsPerApp; ++w) desktop.openWindow(windowSpec(windowID(a, w), pid, "Window"));
    }
    desktop.runDue();
  }
  static std::string windowID(int app, int index) { return "a" + std::to_string(app) + "w" + std::to_string(index); }

  // The engine reads through the recorder; the calls it makes at start are left out of the record.
  void startEngine() {
    engine = Engine::create(recording);
    engine->start();
    desktop.runDue();
    recorder.reads.clear();
  }

  std::map<std::string, std::uint64_t> callsSince(const std::map<std::string, std::uint64_t>& before) const {
    std::map<std::string, std::uint64_t> calls = desktop.accessibilityCallsByOperation();
    for (auto& [operation, count] : calls) count -= before.contains(operation) ? before.at(operation) : 0;
    std::erase_if(calls, [](const auto& entry) { return entry.second == 0; });
    return calls;
  }

  SimSession session;
  sim::Desktop& desktop = session.desktop();
  ReadRecorder recorder;
  platform::Platform recording = session.platform();
  std::shared_ptr<Engine> engine;
};

// The decision for one close of an app that had `windows` windows, each with its close button cached.
std::vector<std::string> decisionReads(int windows) {
  const int remaining = windows - 1;
  // resync(): the window list, to adopt windows a notification missed; every listed window has its
  // rectangle cached, so no close button is read again.
  std::vector<std::string> reads = {"AXWindows"};
  // userWindows(), read live: the list again, then per window its standardness (role, subrole) and
  // whether it has a close button.
  reads.push_back("AXWindows");
  for (int w = 0; w < remaining; ++w) reads.insert(reads.end(), {"AXRole", "AXSubrole", "AXCloseButton"});
  // The log's line for each remaining window: its title; its subrole is the one already read.
  for (int w = 0; w < remaining; ++w) reads.push_back("AXTitle");
  return reads;
}

class DecisionReads : public AccessibilityCallsTest, public ::testing::WithParamInterface<int> {};

TEST_P(DecisionReads, AreExactlyThoseTheDecisionNeeds) {
  const int windows = GetParam();
  // Dry run: the decision walks every step up to the master switch and quits nothing.
  session.writeSettings({"live = false", "arm = *"});
  addApps(1, windows);
  startEngine();
  session.advance(6);  // past the guard that follows attaching
  desktop.closeWindow(windowID(0, 0));
  desktop.runDue();
  recorder.reads.clear();  // the focus moving to another window starts a resync of its own
  const std::uint64_t before = desktop.accessibilityCallCount();

  session.advance(0.3);

  ASSERT_EQ(Activity::shared().entries().size(), 1u);
  EXPECT_EQ(Activity::shared().entries().front().windowsLeft, windows - 1);
  EXPECT_THAT(recorder.reads, ElementsAreArray(decisionReads(windows)));
  EXPECT_EQ(desktop.accessibilityCallCount() - before, recorder.reads.size()) << "every call is a read";
}

INSTANTIATE_TEST_SUITE_P(Windows, DecisionReads, ::testing::Values(1, 10, 100),
                         [](const auto& info) { return std::to_string(info.param) + "Windows"; });

struct StartSize {
  int apps;
  int windowsPerApp;
};

void PrintTo(const StartSize& size, std::ostream* os) { *os << size.apps << " x " << size.windowsPerApp; }

class StartCalls : public AccessibilityCallsTest, public ::testing::WithParamInterface<StartSize> {};

// Per app and per window a fixed number of calls, so the cost grows linearly with both.
TEST_P(StartCalls, AreAFixedNumberPerAppAndPerWindow) {
  const auto [apps, windowsPerApp] = GetParam();
  const std::uint64_t windows = static_cast<std::uint64_t>(apps) * windowsPerApp;
  addApps(apps, windowsPerApp);
  const auto before = desktop.accessibilityCallsByOperation();

  startEngine();

  const std::map<std::string, std::uint64_t> expected = {
      // Per app: its element, its time-out, its observer.
      {"createApplication", apps},
      {"setMessagingTimeout", apps},
      {"createObserver", apps},
      // Per app "AXWindowCreated" and "AXFocusedWindowChanged"; per window destroyed, moved and resized.
      {"addNotification", 2 * apps + 3 * windows},
      // Per app its window list; per window role, subrole, close button, enabled, position and size.
      {"copyAttributeValue", apps + 6 * windows},
      // Per window the window server's number, read with its first rectangle.
      {"getWindow", windows},
  };
  EXPECT_EQ(callsSince(before), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StartCalls,
                         ::testing::Values(StartSize{1, 1}, StartSize{1, 20}, StartSize{20, 1}, StartSize{10, 20},
                                           StartSize{20, 20}),
                         [](const auto& info) {
                           return std::to_string(info.param.apps) + "AppsOf" +
                                  std::to_string(info.param.windowsPerApp) + "Windows";
                         });

// With every window's close button cached, a click that misses them all has nothing to read, also for the
// frontmost app; apps coming and going must not upset which watcher a hit lands in.
TEST_F(AccessibilityCallsTest, ClicksMissReadNothingAndHitTheirOwnAppAsWatchersComeAndGo) {
  addApps(3, 2);  // pids 501 to 503
  startEngine();
  desktop.setFrontmost(502);
  const platform::Point nowhere{5000, 5000};

  const auto clickAndCount = [&](auto click) {
    const std::uint64_t before = desktop.accessibilityCallCount();
    click();
    desktop.runDue();
    return desktop.accessibilityCallCount() - before;
  };
  const auto clickedPIDs = [&] {
    std::vector<platform::ProcessId> pids;
    for (const auto& [window, click] : engine->recentClicks()) pids.push_back(click.pid);
    return pids;
  };

  EXPECT_EQ(clickAndCount([&] { desktop.click(nowhere, 0); }), 0u);
  EXPECT_TRUE(engine->recentClicks().empty());

  desktop.quitApplication(502);
  desktop.runDue();
  // A hit reads the window's title for its log line, and nothing else.
  EXPECT_EQ(clickAndCount([&] { desktop.clickCloseButton(windowID(2, 1), 0); }), 1u);
  EXPECT_THAT(clickedPIDs(), ElementsAreArray({503}));

  desktop.addApplication({.pid = 400, .bundleID = "com.example.early", .name = "Early"});
  desktop.openWindow(windowSpec("early", 400, "Early"));
  session.advance(1);  // attached 0.5 s after its launch
  ASSERT_TRUE(engine->watchers().contains(400));
  EXPECT_EQ(clickAndCount([&] { desktop.click(nowhere, 0); }), 0u);
  EXPECT_EQ(clickAndCount([&] { desktop.clickCloseButton("early", 0); }), 1u);
  EXPECT_EQ(clickAndCount([&] { desktop.clickCloseButton(windowID(0, 0), 0); }), 1u);
  EXPECT_THAT(clickedPIDs(), ::testing::UnorderedElementsAre(400, 501, 503));
}

}  // namespace
}  // namespace dowsel::simtest
