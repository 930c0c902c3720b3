/*
 * Tests how the sample apps react to presses on red dots and sheet buttons, and how they launch
 * and open windows. Each test starts with all apps launched. A press only schedules the app's
 * answer, so the helpers advance the simulated clock by 0.1 s and then read the result from a
 * snapshot: the window is open, has a sheet, is closed, or is gone together with its app.
 */
#include "ui/playground/sample_apps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_session.h"

namespace dowsel::playground {
namespace {

using platform::sim::CloseButtonKind;
using platform::sim::Desktop;

class SampleAppsTest : public ::testing::Test {
 protected:
  void SetUp() override { apps.launchAll(); }

  // "open", "sheet", "closed" or "quit" (the window gone with its app).
  std::string state(const std::string& windowID, ProcessId pid) {
    // Kept in a variable because the window pointer below refers to it.
    const DesktopSnapshot snapshot = desktop.snapshot();
    if (const DesktopSnapshot::Window* window = findWindow(snapshot, windowID)) {
      return window->sheets > 0 ? "sheet" : "open";
    }
    return desktop.isRunning(pid) ? "closed" : "quit";
  }

  // The app's reaction comes a moment after the press.
  std::string pressRed(const std::string& windowID, ProcessId pid) {
    const std::string before = state(windowID, pid);
    apps.closeButtonPressed(windowID);
    // Stops 1 ms short of the 0.1 s delay to show that nothing has changed yet; the next step
    // reaches it exactly.
    session.advance(0.099);
    EXPECT_EQ(state(windowID, pid), before) << windowID << " reacted early";
    session.advance(0.001);
    return state(windowID, pid);
  }

  // For windows of 501 only, the app whose documents ask to be saved.
  std::string pressSheet(const std::string& windowID, SheetButton button) {
    apps.sheetButtonPressed(windowID, button);
    session.advance(0.1);
    return state(windowID, 501);
  }

  simtest::SimSession session;
  Desktop& desktop = session.desktop();
  SampleApps apps{desktop};
};

TEST_F(SampleAppsTest, TheStartingDesktopHasTheFamiliarAppsWithTextEditInFront) {
  const DesktopSnapshot snapshot = desktop.snapshot();
  std::string apps;
  for (const auto& app : snapshot.apps) apps += *app.name + "=" + *app.bundleID + " ";
  EXPECT_EQ(apps,
            "Dowsel=app.dowsel.Dowsel Finder=com.apple.finder Mail=com.apple.mail Preview=com.apple.Preview "
            "Terminal=com.apple.Terminal Calculator=com.apple.calculator TextEdit=com.apple.TextEdit ");
  EXPECT_EQ(snapshot.frontmost, 501);
  ASSERT_EQ(snapshot.windows.size(), 7u);
  EXPECT_EQ(snapshot.windows[0].title, "Untitled — Edited");
  EXPECT_EQ(snapshot.windows[1].title, "Notes.txt");
  // The dock's width depends on how many icons it holds, so it is measured for the apps of this
  // snapshot.
  const Rect dock = dockRect(dockApps(snapshot).size());
  for (const DesktopSnapshot::Window& window : snapshot.windows) {
    const Rect button = window.closeButtonFrame;
    EXPECT_GE(window.frame.origin.y, menuBarHeight) << window.id;
    EXPECT_TRUE(screenRect().contains(button.origin)) << window.id;
    EXPECT_FALSE(dock.contains(button.origin)) << window.id << "'s red dot is pressable";
  }
}

TEST_F(SampleAppsTest, ARedDotPressGetsEachAppsOwnAnswer) {
  // A hung app leaves its window open, as the terminal-1 case expects.
  desktop.setHung(505, true);
  platform::sim::AppSpec stranger;
  // An app that is not one of the samples: its window simply closes and the app runs on.
  stranger.pid = 600;
  desktop.addApplication(stranger);
  desktop.openWindow(simtest::windowSpec("s1", 600, "Script window"));
  platform::sim::WindowSpec locked = simtest::windowSpec("locked", 502, "Locked");
  locked.closeButton = CloseButtonKind::disabled;
  desktop.openWindow(locked);
  const struct {
    const char* window;
    ProcessId pid;
    const char* after;
  } cases[] = {
      {"preview-1", 502, "closed"},  {"textedit-1", 501, "closed"}, {"textedit-2", 501, "sheet"},
      {"calculator-1", 504, "quit"}, {"terminal-1", 505, "open"},   {"locked", 502, "open"},
      {"s1", 600, "closed"},         {"finder-1", 400, "closed"},
  };
  for (const auto& c : cases) EXPECT_EQ(pressRed(c.window, c.pid), c.after) << c.window;
}

TEST_F(SampleAppsTest, TheSaveSheetsButtonsCloseOrKeepTheDocument) {
  const struct {
    SheetButton button;
    const char* after;
    // After "closed" the second press names a window that no longer exists and must change
    // nothing; after Cancel it brings the sheet back.
    const char* redAgain;  // a second press on the red dot
  } cases[] = {
      {SheetButton::dontSave, "closed", "closed"},
      {SheetButton::save, "closed", "closed"},
      {SheetButton::cancel, "open", "sheet"},
  };
  for (const auto& c : cases) {
    // A fresh launch gives each case a new unsaved document. Its number goes up every time, so the
    // id is read from the front window and not written out.
    desktop.quitApplication(501);
    apps.launch(501);
    const std::string unsaved = desktop.snapshot().windows.at(0).id;
    ASSERT_EQ(pressRed(unsaved, 501), "sheet");
    EXPECT_EQ(pressSheet(unsaved, c.button), c.after) << sheetButtonTitle(c.button);
    apps.closeButtonPressed(unsaved);
    session.advance(0.1);
    EXPECT_EQ(state(unsaved, 501), c.redAgain) << sheetButtonTitle(c.button);
  }
}

TEST_F(SampleAppsTest, AWindowWaitsForItsSheetsAnswer) {
  // Both presses come before the app has answered the first, so the second answer finds a sheet
  // already there.
  apps.closeButtonPressed("textedit-2");
  apps.closeButtonPressed("textedit-2");
  session.advance(0.1);
  EXPECT_EQ(desktop.snapshot().windows.at(0).sheets, 1) << "one sheet for two quick presses";
  EXPECT_EQ(pressRed("textedit-2", 501), "sheet");
  EXPECT_EQ(desktop.snapshot().windows.at(0).sheets, 1);
  // The answer given while the app hangs is lost, not kept for later: the sheet stays, and Don't
  // Save has to be pressed again afterwards.
  desktop.setHung(501, true);
  EXPECT_EQ(pressSheet("textedit-2", SheetButton::dontSave), "sheet") << "a hung app answers nothing";
  desktop.setHung(501, false);
  EXPECT_EQ(pressSheet("textedit-2", SheetButton::dontSave), "closed");
  EXPECT_EQ(pressSheet("textedit-1", SheetButton::save), "open") << "no sheet, nothing to answer";
}

TEST_F(SampleAppsTest, CalculatorQuitsOnlyWithItsLastWindow) {
  // The second window, calculator-2, keeps the app running when the first one closes.
  apps.openWindow(504);
  EXPECT_EQ(pressRed("calculator-1", 504), "closed");
  EXPECT_EQ(pressRed("calculator-2", 504), "quit");
}

TEST_F(SampleAppsTest, NewWindowsAndLaunchesNumberTheirWindows) {
  apps.openWindow(501);
  DesktopSnapshot snapshot = desktop.snapshot();
  EXPECT_EQ(snapshot.windows.at(0).id, "textedit-3");
  EXPECT_EQ(snapshot.windows.at(0).title, "Untitled 3");
  EXPECT_EQ(pressRed("textedit-3", 501), "closed") << "a new document has nothing to save";

  apps.launch(501);
  // Eight windows with textedit-3, seven after it closed; launching a running app adds none.
  // Quitting Mail then takes away its one window, which leaves six.
  EXPECT_EQ(desktop.snapshot().windows.size(), 7u) << "it runs already";
  desktop.quitApplication(503);
  apps.openWindow(503);
  EXPECT_EQ(desktop.snapshot().windows.size(), 6u) << "Mail is not running";

  desktop.quitApplication(501);
  apps.launch(501);
  snapshot = desktop.snapshot();
  EXPECT_EQ(snapshot.frontmost, 501);
  // Numbers are not used again after a quit: 1 to 3 are spent, so the relaunch opens 4 and 5, with
  // the unsaved document in front as at the start.
  EXPECT_EQ(snapshot.windows.at(0).id, "textedit-5");
  EXPECT_EQ(snapshot.windows.at(1).id, "textedit-4");
  EXPECT_EQ(pressRed("textedit-5", 501), "sheet") << "its unsaved document again";
}

}  // namespace
}  // namespace dowsel::playground
