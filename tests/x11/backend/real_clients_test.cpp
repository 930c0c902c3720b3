// Real clients from Debian, not written for these tests: xterm and xeyes.
#include <gtest/gtest.h>

#include "real_desktop.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

class X11RealClients : public X11Test {};

TEST_F(X11RealClients, XtermAndXeyesAreWatchedAndClosedWithTheMouse) {
  const auto xterm = session().launch({"xterm", "-T", "Shell", "-geometry", "60x15+80+80"});
  const auto xeyes = session().launch({"xeyes", "-geometry", "200x150+700+400"});
  RealDesktop desktop(session());
  desktop.writeSettings({"live = true", "arm = *"});
  desktop.startEngine();
  ASSERT_TRUE(desktop.runUntil(
      [&] {
        return desktop.engine().watchers().contains(xterm->pid()) && desktop.engine().watchers().contains(xeyes->pid());
      },
      5s))
      << desktop.log();
  const auto running = desktop.platform().workspace->runningApplicationWithProcessIdentifier(xterm->pid());
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->localizedName(), "XTerm");

  for (const auto* client : {xterm.get(), xeyes.get()}) {
    // A read without a value becomes an empty list, so a client whose windows cannot be listed
    // fails the size check below under its own name.
    const std::vector<platform::Element> windows = [&] {
      const auto read = desktop.platform().accessibility->copyAttributeValue(
          desktop.platform().accessibility->createApplication(client->pid()), "AXWindows");
      return read.value ? std::get<std::vector<platform::Element>>(*read.value) : std::vector<platform::Element>{};
    }();
    ASSERT_EQ(windows.size(), 1u) << client->name();
    // The key's id is the X window id, by which closeButton looks the window up in the mirror.
    const auto key = platform::x11::objectKeyOf(windows.front());
    const auto button = desktop.closeButton(static_cast<std::uint32_t>(key->id));
    ASSERT_TRUE(button) << client->name();
    XTestInput(session().connection(), session().root()).click(RealDesktop::centre(*button));
    // The loop holds pointers to const, while running() needs a mutable process. The click only
    // starts the close, so the desktop's loop has to keep turning until the process has ended.
    ASSERT_TRUE(desktop.runUntil([&] { return !const_cast<ChildProcess*>(client)->running(); }, 3s)) << client->name();
  }
  // Both clients are gone by now, but the console text is kept from the start, so the line xterm's
  // click left is still found.
  EXPECT_TRUE(desktop.waitForLog("red dot clicked — XTerm \"Shell\"  (cached)", 2s)) << desktop.log();
}

// xterm gives a title beyond Latin-1 as COMPOUND_TEXT with a UTF-8 segment, and no _NET_WM_NAME.
TEST_F(X11RealClients, AnXtermTitleBeyondLatin1IsLoggedAsTyped) {
  // The bytes e2 80 94 are U+2014, which Latin-1 cannot hold; c3 a9 is U+00E9, which it can. The
  // title mixes both kinds.
  const std::string title = "Notes \xe2\x80\x94 caf\xc3\xa9";
  const auto xterm = session().launch({"xterm", "-T", title, "-geometry", "60x15+80+80"});
  RealDesktop desktop(session());
  desktop.writeSettings({"live = true", "arm = *"});
  desktop.startEngine();
  ASSERT_TRUE(desktop.waitForWatcher(xterm->pid(), 5s)) << desktop.log();
  const std::vector<platform::WindowID> windows = desktop.windowsOf(xterm->pid());
  ASSERT_EQ(windows.size(), 1u);
  // A watched app's button may not have been read yet, and the click below dereferences the
  // optional, so it must hold a value first.
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.closeButton(windows.front()).has_value(); }, 2s));
  XTestInput(session().connection(), session().root())
      .click(RealDesktop::centre(*desktop.closeButton(windows.front())));
  EXPECT_TRUE(desktop.waitForLog("red dot clicked — XTerm \"" + title + "\"  (cached)", 3s)) << desktop.log();
}

}  // namespace
}  // namespace dowsel::testing::x11
