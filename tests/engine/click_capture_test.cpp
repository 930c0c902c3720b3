#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/click_record.h"
#include "engine_fixture.h"

namespace dowsel::simtest {
namespace {

using ::testing::ElementsAre;
namespace modifier = platform::modifier;

TEST(ModifierSuffix, NamesTheHeldKeysInAFixedOrder) {
  // The suffix appears only when option, shift, command or control is held; caps lock or 0x100
  // alone gives none. Once it appears, the raw value shows the complete flags: shift 0x20000, caps
  // lock 0x10000 and 0x100 print as 0x30100.
  const std::pair<platform::ModifierFlags, std::string> rows[] = {
      {0, ""},
      {modifier::capsLock, ""},
      {0x100, ""},
      {modifier::shift, "  [shift — raw 0x20000]"},
      {modifier::shift | modifier::option, "  [option+shift — raw 0xa0000]"},
      {modifier::control | modifier::command, "  [command+control — raw 0x140000]"},
      {modifier::shift | modifier::capsLock | 0x100, "  [shift — raw 0x30100]"},
      {modifier::control | modifier::command | modifier::shift | modifier::option,
       "  [option+shift+command+control — raw 0x1e0000]"},
  };
  for (const auto& [flags, suffix] : rows) EXPECT_EQ(modifierSuffix(flags), suffix) << std::hex << flags;
}

class ClickCaptureTest : public EngineTest {
 protected:
  // Notes (501) and Mail (502), each with one window whose close button is cached.
  void SetUp() override {
    addApp({.pid = 501, .bundleID = "com.example.Notes", .name = "Notes"});
    addApp({.pid = 502, .bundleID = "com.example.Mail", .name = "Mail"});
    desktop.openWindow(windowSpec("draft", 501, "Draft", platform::Rect{{100, 100}, {800, 600}}));
    desktop.openWindow(windowSpec("inbox", 502, "Inbox", platform::Rect{{1000, 100}, {600, 400}}));
    desktop.setFrontmost(std::nullopt);
    startEngine();
    advanceTo(10);
    // Called for its side effect: taking the lines written so far leaves the tests with only their
    // own.
    session.newLogLines();
  }

  // Makes the window's close button unreadable for its adoption and every retry, then readable again,
  // so that only a live read can find it.
  void openUncachedWindow(const std::string& id, platform::ProcessId pid, platform::Rect frame) {
    const sim::Target closeButton{.kind = sim::Target::Kind::window, .windowID = id};
    desktop.openWindow(windowSpec(id, pid, "Uncached", frame));  // adopted when its notification arrives
    // Set before the clock moves, because adoption happens when the window's notification is
    // delivered and would cache the button otherwise. The five seconds outlast the retries, which
    // is why a test calling this at 10 s goes on at 15 s.
    desktop.overrideAttribute(closeButton, "AXCloseButton", failure(platform::axerror::cannotComplete));
    desktop.advanceBy(platform::Duration::seconds(5));
    desktop.resetAttribute(closeButton, "AXCloseButton");
    session.newLogLines();
  }
};

TEST_F(ClickCaptureTest, AClickElsewhereCostsNoAccessibilityCall) {
  const auto before = desktop.accessibilityCallCount();
  desktop.click({50, 50}, 0);
  // This point lies inside the Draft window, which spans 100 to 900 across and 100 to 700 down,
  // but not on its button; the first point is outside both windows.
  desktop.click({500, 400}, modifier::shift);
  desktop.runDue();
  EXPECT_EQ(desktop.accessibilityCallCount(), before);
  EXPECT_TRUE(engine->recentClicks().empty());
  EXPECT_TRUE(session.newLogLines().empty());
}

TEST_F(ClickCaptureTest, ACachedHitReadsOnlyTheTitleForTheLog) {
  const auto before = desktop.accessibilityCallCount();
  desktop.clickCloseButton("inbox", modifier::option | modifier::shift);
  desktop.runDue();
  EXPECT_EQ(desktop.accessibilityCallCount(), before + 1);
  EXPECT_EQ(desktop.windowListReads(), 0) << "one rectangle at the point: nothing to tell apart";
  EXPECT_THAT(session.newLogLines(),
              ElementsAre(at(10, "red dot clicked — Mail \"Inbox\"  (cached)  [option+shift — raw 0xa0000]")));
  ASSERT_EQ(engine->recentClicks().size(), 1u);
  const ClickRecord& click = engine->recentClicks().begin()->second;
  EXPECT_EQ(click.pid, 502);
  EXPECT_EQ(click.modifiers, modifier::option | modifier::shift);
  // Without a sheet a click counts for two seconds.
  EXPECT_EQ(click.expiry - click.at, platform::Duration::seconds(2));
  EXPECT_FALSE(click.sustained);
}

TEST_F(ClickCaptureTest, TheLiveReadIsForTheFrontmostAppOnly) {
  const platform::Rect frame{{100, 800}, {400, 300}};
  openUncachedWindow("memo", 501, frame);
  // The point is derived from the frame, here 115, 814, since the button cannot be read while the
  // helper overrides it. The same point is pressed twice, with only the frontmost app changed in
  // between.
  const platform::Point onCloseButton{frame.origin.x + 15, frame.origin.y + 14};

  desktop.setFrontmost(502);
  const auto before = desktop.accessibilityCallCount();
  desktop.click(onCloseButton, 0);
  desktop.runDue();
  EXPECT_EQ(desktop.accessibilityCallCount(), before) << "a background app is never read live";
  EXPECT_TRUE(engine->recentClicks().empty());

  desktop.setFrontmost(501);
  desktop.click(onCloseButton, 0);
  desktop.runDue();
  EXPECT_THAT(session.newLogLines(), ElementsAre(at(15, "red dot clicked — Notes \"Uncached\"  (live read)")));
  EXPECT_EQ(engine->recentClicks().size(), 1u);
}

// A press belongs to the window that takes it: whatever lies behind, only that window's own close button counts.
struct PressCase {
  const char* name;
  std::vector<sim::WindowSpec> inFront;  // opened over Draft after the start
  std::vector<std::string> logged;       // for a press on Draft's close button
};
void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

sim::WindowSpec withoutCloseButton(sim::WindowSpec window, std::optional<std::string> subrole) {
  window.closeButton = sim::CloseButtonKind::none;
  window.subrole = std::move(subrole);
  return window;
}
sim::WindowSpec passingClicks(sim::WindowSpec window) {
  window.passesClicks = true;
  return window;
}

class PressedWindowTest : public ClickCaptureTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressedWindowTest, OnlyThePressedWindowsOwnButtonCounts) {
  for (const sim::WindowSpec& window : GetParam().inFront) desktop.openWindow(window);
  desktop.runDue();
  session.newLogLines();
  const auto readsBefore = desktop.accessibilityCallsByOperation()["copyAttributeValue"];
  desktop.clickCloseButton("draft", 0);
  desktop.runDue();
  std::vector<std::string> messages;
  for (const std::string& line : session.newLogLines()) messages.push_back(line.substr(line.find("  ") + 2));
  EXPECT_EQ(messages, GetParam().logged);
  EXPECT_EQ(engine->recentClicks().size(), GetParam().logged.size());
  if (GetParam().logged.empty()) {
    EXPECT_EQ(desktop.accessibilityCallsByOperation()["copyAttributeValue"], readsBefore) << "nothing read live";
  }
}

const platform::Rect overDraftsButton{{60, 80}, {300, 200}};
INSTANTIATE_TEST_SUITE_P(
    , PressedWindowTest,
    ::testing::Values(
        PressCase{"NothingInFront", {}, {"red dot clicked — Notes \"Draft\"  (cached)"}},
        PressCase{"AnotherAppsWindow", {windowSpec("cover", 502, "Cover", overDraftsButton)}, {}},
        PressCase{"ItsOwnAppsPalette",
                  {withoutCloseButton(windowSpec("palette", 501, "Inspector", overDraftsButton), "AXFloatingWindow")},
                  {}},
        PressCase{
            "APanel",
            {withoutCloseButton(windowSpec("panel", 502, "Panel", platform::Rect{{0, 0}, {1920, 130}}), std::nullopt)},
            {}},
        PressCase{
            "AnOverlayThatLetsPressesThrough",
            {passingClicks(withoutCloseButton(windowSpec("veil", 502, "Veil", platform::Rect{{0, 0}, {1920, 1080}}),
                                              std::nullopt))},
            {"red dot clicked — Notes \"Draft\"  (cached)"}},
        PressCase{"AnOverlayOverAnotherAppsWindow",
                  {windowSpec("cover", 502, "Cover", overDraftsButton),
                   passingClicks(windowSpec("veil", 502, "Veil", platform::Rect{{0, 0}, {1920, 1080}}))},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a press that cannot name its window is judged by what is on screen: Draft's button is the first one
// there under the window in front.
TEST_F(ClickCaptureTest, APressThatNamesNoWindowGoesToTheButtonOnScreen) {
  desktop.openWindow(windowSpec("cover", 502, "Cover", platform::Rect{{60, 80}, {300, 200}}));
  desktop.runDue();
  session.newLogLines();
  const platform::Rect button = *desktop.closeButtonFrame("draft");
  engine->handleClick({button.origin.x + 7, button.origin.y + 8}, 0, std::nullopt);
  EXPECT_THAT(session.newLogLines(), ElementsAre(at(10, "red dot clicked — Notes \"Draft\"  (cached)")));
}

// The frontmost app's window whose button the cache lacks, covered by another app's window: a press there is the
// other window's, and no live read of the covered button follows.
TEST_F(ClickCaptureTest, APressOnAWindowOverAnUncachedButtonReadsNoButton) {
  const platform::Rect frame{{100, 800}, {400, 200}};
  openUncachedWindow("memo", 501, frame);
  desktop.setFrontmost(501);  // before the cover opens: it brings Notes's windows forward
  desktop.openWindow(windowSpec("cover", 502, "Cover", platform::Rect{{50, 780}, {300, 200}}));
  desktop.runDue();
  session.newLogLines();
  const auto readsBefore = desktop.accessibilityCallsByOperation()["copyAttributeValue"];
  desktop.clickCloseButton("memo", 0);
  desktop.runDue();
  EXPECT_EQ(desktop.accessibilityCallsByOperation()["copyAttributeValue"], readsBefore);
  EXPECT_TRUE(engine->recentClicks().empty());
  EXPECT_TRUE(session.newLogLines().empty());
}

TEST_F(ClickCaptureTest, ASecondClickReplacesTheFirst) {
  desktop.clickCloseButton("draft", modifier::shift);
  advanceTo(11);
  desktop.clickCloseButton("draft", 0);
  desktop.runDue();
  ASSERT_EQ(engine->recentClicks().size(), 1u);
  const ClickRecord& click = engine->recentClicks().begin()->second;
  EXPECT_EQ(click.at.sinceEpoch(), platform::Duration::seconds(11));
  // Expiry runs from the second click, 11 + 2 = 13, and the shift of the first is not carried
  // over.
  EXPECT_EQ(click.expiry.sinceEpoch(), platform::Duration::seconds(13));
  EXPECT_EQ(click.modifiers, 0u);
}

// Zoomed windows share one close-button place; what is in front there decides. A press names the window it
// was made on, which settles it at the cost of the title read alone; a press that names none costs one read
// of the window server's list, whose windows are told apart by their numbers, so that one app's windows over
// each other need no read of its window list either.
TEST_F(ClickCaptureTest, OverlappingButtonsGoToTheWindowInFront) {
  const platform::Rect zoomed{{0, 25}, {1920, 1055}};
  desktop.openWindow(windowSpec("notesZoomed", 501, "Notes zoomed", zoomed));
  desktop.openWindow(windowSpec("mailZoomed", 502, "Mail zoomed", zoomed));
  desktop.openWindow(windowSpec("mailOlder", 502, "Mail older", zoomed));
  desktop.openWindow(windowSpec("mailNewest", 502, "Mail newest", zoomed));
  desktop.runDue();
  const platform::Rect button = *desktop.closeButtonFrame("notesZoomed");  // the same place for all four
  const platform::Point centre{button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2};
  // Names the window to bring forward, or none when empty, and the app and title the log should
  // credit. The steps build on each other, as each raise changes the stacking the next one starts
  // from.
  struct Step {
    std::string raise;
    std::string credited;
  };
  const Step steps[] = {
      {"", "Mail \"Mail newest\""},  // opened last, so in front of all
      {"notesZoomed", "Notes \"Notes zoomed\""},
      {"mailOlder", "Mail \"Mail older\""},
      {"mailZoomed", "Mail \"Mail zoomed\""},
  };
  // Expected running total of window list reads. It grows by one per step, for the press that
  // names no window, and ends at 4.
  int reads = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.credited);
    if (!step.raise.empty()) desktop.raiseWindow(step.raise);
    desktop.runDue();
    session.newLogLines();

    auto before = desktop.accessibilityCallCount();
    desktop.click(centre, 0);
    desktop.runDue();
    EXPECT_EQ(desktop.accessibilityCallCount() - before, 1u);
    EXPECT_EQ(desktop.windowListReads(), reads) << "the press named its window";

    before = desktop.accessibilityCallCount();
    // Goes straight to the engine with no window named, so the window server's list has to decide.
    // The result must match the press above, which is why the log shows the same line twice.
    engine->handleClick(centre, 0, std::nullopt);
    EXPECT_EQ(desktop.accessibilityCallCount() - before, 1u);
    EXPECT_EQ(desktop.windowListReads(), ++reads);
    EXPECT_THAT(session.newLogLines(), ElementsAre(at(10, "red dot clicked — " + step.credited + "  (cached)"),
                                                   at(10, "red dot clicked — " + step.credited + "  (cached)")));
  }
}

// A new click on a window whose close waits on a sheet replaces the record: the old record's checks stop,
// so the checks cost what one click's do however often the user clicks.
TEST_F(ClickCaptureTest, ClickingAgainKeepsOneChainOfChecks) {
  desktop.addSheet("draft");
  desktop.clickCloseButton("draft", 0);
  advanceTo(15);
  // Checks come 0.35 s after the click and then once a second, so 15 to 20 s holds five of them,
  // at 15.35 to 19.35. Dividing by five gives the cost of one.
  const auto oneClickPerSecond = desktop.accessibilityCallCount();
  advanceTo(20);
  const std::uint64_t perCheck = (desktop.accessibilityCallCount() - oneClickPerSecond) / 5;
  // With a cost of zero the comparison at the end would hold however many chains were running.
  ASSERT_GT(perCheck, 0u);

  // Ten clicks from 20.0 to 20.9 s. If the replaced records kept their checks, eleven chains would
  // run and the last count would be far above five checks.
  for (int i = 0; i < 10; ++i) {
    desktop.clickCloseButton("draft", 0);
    advanceTo(20.1 + 0.1 * i);
  }
  advanceTo(30);
  const auto before = desktop.accessibilityCallCount();
  advanceTo(35);
  EXPECT_EQ(desktop.accessibilityCallCount() - before, 5 * perCheck);
  EXPECT_EQ(engine->recentClicks().size(), 1u);
}

TEST_F(ClickCaptureTest, ExpiredClicksArePrunedByTheNextClick) {
  desktop.clickCloseButton("draft", 0);
  advanceTo(12);
  ASSERT_EQ(engine->recentClicks().size(), 1u) << "pruned only when a click comes";
  // The record expires at 10 + 2 = 12, so a click at that very moment already finds it expired.
  // The click misses every button, which shows that pruning does not depend on a hit.
  desktop.click({50, 50}, 0);
  desktop.runDue();
  EXPECT_TRUE(engine->recentClicks().empty());
}

TEST_F(ClickCaptureTest, AClickHeldByASheetStaysValidUntilTheSheetGoes) {
  desktop.clickCloseButton("draft", 0);
  advanceTo(10.1);
  // The sheet must be up before the first check at 10.35, or the click is not held.
  desktop.addSheet("draft");  // "Save changes?"
  advanceTo(40);
  ASSERT_EQ(engine->recentClicks().size(), 1u);
  EXPECT_TRUE(engine->recentClicks().begin()->second.sustained);
  // Each check that finds the sheet moves the expiry to two seconds ahead; the latest ran at
  // 39.35, giving 41.35.
  EXPECT_EQ(engine->recentClicks().begin()->second.expiry.sinceEpoch(), platform::Duration::seconds(41.35));

  desktop.removeSheet("draft");
  advanceTo(40.35);  // the check that finds the sheet gone
  // Once the sheet is gone the click gets five more seconds, 40.35 + 5, time enough for the window
  // to close.
  EXPECT_EQ(engine->recentClicks().begin()->second.expiry.sinceEpoch(), platform::Duration::seconds(45.35));
  advanceTo(44);
  desktop.closeWindow("draft");
  advanceTo(45);

  const auto lines = session.newLogLines();
  // About thirty checks found the sheet, but the wait is logged only by the first.
  EXPECT_EQ(countMessages(lines, "  …close is waiting on a dialog — holding the click"), 1);
  EXPECT_EQ(countLines(lines, at(10.35, "  …close is waiting on a dialog — holding the click")), 1);
  // The close at 44 falls before 45.35, and the decision is logged 0.3 s after it.
  EXPECT_EQ(countLines(lines, at(44.3, "Notes (com.example.Notes)  window closed  ←  red dot — after a dialog")), 1);
  ASSERT_EQ(activity().size(), 1u);
  EXPECT_EQ(activity().front().cause, "red dot — after a dialog");
}

TEST_F(ClickCaptureTest, AClickIsNotHeldBeyondTwoMinutes) {
  desktop.clickCloseButton("draft", 0);
  advanceTo(10.1);
  desktop.addSheet("draft");
  advanceTo(130.3);
  EXPECT_EQ(engine->recentClicks().size(), 1u);
  // The check at 129.35 is 119.35 s after the click and still extends it; this one, at 120.35 s,
  // drops the record itself without waiting for another click.
  advanceTo(130.35);  // the first check 120 s or more after the click
  EXPECT_TRUE(engine->recentClicks().empty());
  desktop.removeSheet("draft");
  desktop.closeWindow("draft");
  advanceTo(132);
  ASSERT_EQ(activity().size(), 1u);
  // With the record gone, the close can no longer be traced to the click, even though one started
  // it.
  EXPECT_EQ(activity().front().cause, "not the red dot (cmd-W / menu / programmatic)");
  EXPECT_EQ(countMessages(session.newLogLines(), "  …close is waiting on a dialog — holding the click"), 1);
}

TEST_F(ClickCaptureTest, ADialogOpenedAfterTheFirstCheckIsNotNoticed) {
  desktop.clickCloseButton("draft", 0);
  advanceTo(10.5);
  desktop.addSheet("draft");
  advanceTo(12);
  // The only check ran at 10.35 and found no sheet, so no others follow and the expiry stays at 10
  // + 2. The expired record is still there to inspect because no later click has pruned it.
  EXPECT_FALSE(engine->recentClicks().begin()->second.sustained);
  EXPECT_EQ(engine->recentClicks().begin()->second.expiry.sinceEpoch(), platform::Duration::seconds(12));
}

}  // namespace
}  // namespace dowsel::simtest
