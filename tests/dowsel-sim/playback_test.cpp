/*
 * Runs short scripts through a playback and looks at what each resume() returns and prints. A
 * playback does not move time: it runs commands until it pauses, fails or finishes, and the test
 * then advances the desktop's clock and resumes it. The fixture supplies the host, which counts
 * launches and collects the printed text.
 */
#include "script/playback.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/sim/desktop.h"
#include "script/script_parser.h"
#include "shell/app_delegate.h"
#include "sim_session.h"

namespace dowsel::replay {
namespace {

using platform::Duration;
using platform::Instant;

// Desktop times are counted from the epoch, whereas a script's at counts from the playback's
// start.
Instant at(double seconds) { return Instant::fromEpoch(Duration::seconds(seconds)); }

// A playback on a desktop the test made and bound, and whose clock it moves, as the program's player does.
class PlaybackTest : public ::testing::Test {
 protected:
  std::unique_ptr<Playback> play(const std::string& text) {
    const ParseResult parsed = parseScript(text, "t.dsim");
    EXPECT_TRUE(parsed.errors.empty());
    // Both callbacks capture the fixture. The playback is a local of the test body and so is gone
    // before the members they write to.
    Playback::Host host{[this] {
                          ++starts;
                          auto delegate = AppDelegate::install(session.platform(), {});
                          delegate->applicationDidFinishLaunching();
                          return delegate;
                        },
                        [this](std::string_view text) { printed += text; }};
    return std::make_unique<Playback>(session.desktop(), parsed.script, std::move(host));
  }

  // Gives nothing for a finish or a failure, so comparing with an instant also proves that the
  // script paused.
  static std::optional<Instant> pausedUntil(const Outcome& outcome) {
    if (const auto* pause = std::get_if<Pause>(&outcome)) return pause->until;
    return std::nullopt;
  }

  simtest::SimSession session;
  int starts = 0;
  std::string printed;
};

TEST_F(PlaybackTest, PausesAtEachWaitAndAtCountingFromItsOwnStart) {
  // Starting at 5 rather than 0 tells the two clocks apart: wait 2 ends at 7, and at 3.5 means 5 +
  // 3.5 = 8.5.
  session.desktop().advanceTo(at(5));
  auto playback = play("wait 2\nshow ax-calls\nat 3.5\nshow watchers\n");
  EXPECT_EQ(pausedUntil(playback->resume()), at(7));
  EXPECT_EQ(printed, "") << "nothing after the wait runs before it ends";
  session.desktop().advanceTo(at(7));
  EXPECT_EQ(pausedUntil(playback->resume()), at(8.5));
  EXPECT_EQ(printed, "ax-calls: 0\n");
  session.desktop().advanceTo(at(8.5));
  EXPECT_TRUE(std::holds_alternative<Finished>(playback->resume()));
  EXPECT_EQ(printed, "ax-calls: 0\nwatchers: 0\n");
  EXPECT_TRUE(std::holds_alternative<Finished>(playback->resume())) << "nothing is left to run";
}

TEST_F(PlaybackTest, AnAtBeforeTheClockIsAnErrorOnItsLine) {
  session.desktop().advanceTo(at(5));
  auto playback = play("wait 2\nat 1\nshow ax-calls\n");
  playback->resume();
  // Resuming a quarter second late shows that the message takes its time from the clock, 7.25 - 5
  // = 2.25, and not from the sum of the waits.
  session.desktop().advanceTo(at(7.25));
  const Outcome outcome = playback->resume();
  ASSERT_TRUE(std::holds_alternative<Failure>(outcome));
  EXPECT_EQ(std::get<Failure>(outcome).line, 2);
  EXPECT_EQ(std::get<Failure>(outcome).message, "at: 1 s is in the past (the clock is at 2.25 s)");
  EXPECT_EQ(printed, "");
}

TEST_F(PlaybackTest, StartLaunchesTheHostsDowselAndLaterCommandsUseIt) {
  auto playback = play("start\nwait 0.5\nshow icon\n");
  playback->resume();
  EXPECT_EQ(starts, 1);
  session.desktop().advanceBy(Duration::seconds(0.5));
  playback->resume();
  EXPECT_EQ(printed, "icon: active — Dowsel — active\n");
}

TEST_F(PlaybackTest, DowselAskingToTerminateEndsTheScriptThere) {
  auto playback = play("start\nmenu-choose \"Quit Dowsel\"\nshow ax-calls\n");
  EXPECT_TRUE(std::holds_alternative<Finished>(playback->resume()));
  EXPECT_TRUE(session.desktop().ownTerminationRequested());
  EXPECT_EQ(printed, "");
}

TEST_F(PlaybackTest, TracedLinesGoToTheHostWithTheHomeAsATildeOnceTraceDesktopRan) {
  auto playback = play("trace desktop\nstart\nmain-menu \"Settings…\"\n");
  // No command has run yet, so tracing is still off and this line is dropped.
  playback->trace("window shown on general");
  EXPECT_EQ(printed, "");
  playback->resume();
  EXPECT_NE(printed.find("» policy regular\n"), std::string::npos) << "the desktop's own lines: " << printed;
  // Emptied so that the exact comparison below sees one traced line only.
  printed.clear();
  playback->trace("revealed " + session.desktop().homeDirectory() + "/.config/Dowsel/config.txt");
  EXPECT_EQ(printed, "» revealed ~/.config/Dowsel/config.txt\n");
}

}  // namespace
}  // namespace dowsel::replay
