#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "core/activity.h"
#include "core/log.h"
#include "platform/sim/desktop.h"
#include "sim_fixture.h"

namespace dowsel::platform::sim::testing {
namespace {

struct CapturedConsole {
  std::mutex mutex;
  std::string text;
  void attach(Desktop& desktop) {
    desktop.setConsoleSink([this](std::string_view bytes) {
      std::lock_guard lock(mutex);
      text.append(bytes);
    });
  }
};

// A desktop that goes away while bound takes the log made from it along, lines and all; nothing made
// from it is used afterwards.
TEST(Binding, ADesktopGoingAwayWritesOutItsLogAndUnbindsItself) {
  TempHome home;
  CapturedConsole console;
  {
    Desktop desktop(home.path());
    console.attach(desktop);
    bind(desktop.platform());
    for (int i = 0; i < 100; ++i) detail("line " + std::to_string(i));
    Activity::shared().record({});
  }
  EXPECT_EQ(bound(), Platform{});
  EXPECT_NE(console.text.find("line 99\n"), std::string::npos);

  // With nothing bound, the singletons are empty but harmless.
  log("nowhere");
  Log::shared().flush();
  EXPECT_TRUE(Activity::shared().entries().empty());
}

TEST(Binding, RebindingHandsTheLogOverWithoutLosingALine) {
  TempHome firstHome;
  TempHome secondHome;
  CapturedConsole first;
  CapturedConsole second;
  Desktop a(firstHome.path());
  Desktop b(secondHome.path());
  first.attach(a);
  second.attach(b);

  bind(a.platform());
  for (int i = 0; i < 100; ++i) detail("a" + std::to_string(i));
  bind(b.platform());
  detail("b");
  Log::shared().flush();

  EXPECT_NE(first.text.find("a99\n"), std::string::npos);
  EXPECT_EQ(first.text.find('b'), std::string::npos);
  EXPECT_EQ(second.text, std::string(14, ' ') + "b\n");
}

}  // namespace
}  // namespace dowsel::platform::sim::testing
