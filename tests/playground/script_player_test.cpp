/*
 * Tests the player that runs a script against a desktop in real time. The test moves the clock by
 * hand and calls resume() itself, in place of a timer; waiting() tells how much real time is left
 * before the next command. Commands with no wait between them run within start() or resume(), and
 * finished carries an empty string or the error that stopped the script.
 */
#include "ui/playground/script_player.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <string>

#include "script/script_parser.h"
#include "shell/app_delegate.h"
#include "sim_session.h"

namespace dowsel::playground {
namespace {

using namespace std::chrono_literals;
using platform::Duration;
using platform::Instant;

// The wall clock a watched session follows, moved by the test.
class HandClock final : public platform::Clock {
 public:
  // Both clocks read the same counter, so they move together and only when a test calls move().
  platform::TimePoint now() const override { return platform::TimePoint::fromEpoch(up_.sinceEpoch()); }
  Instant uptime() const override { return up_; }
  std::string timeOfDay(platform::TimePoint) const override { return ""; }
  void move(std::chrono::milliseconds d) { up_ = up_ + Duration::microseconds(d.count() * 1000); }

 private:
  Instant up_ = Instant::fromEpoch(Duration::seconds(500));
};

// A desktop in real time on the test's clock, and a player on it.
struct Stage {
  explicit Stage(double speed) {
    // The callback does nothing: no driver runs the desktop here, so time passes only as far as
    // the test and the player take it.
    session.desktop().followRealTime(
        wall, [] {}, speed);
  }

  ScriptPlayer& load(const std::string& text) {
    // The name given here is the one that error messages put before the line number.
    const replay::ParseResult parsed = replay::parseScript(text, "t.dsim");
    EXPECT_TRUE(parsed.errors.empty());
    replay::Playback::Host host{[this] {
                                  ++starts;
                                  auto delegate = AppDelegate::install(session.platform(), {});
                                  delegate->applicationDidFinishLaunching();
                                  return delegate;
                                },
                                [this](std::string_view text) { printed += text; }};
    player = std::make_unique<ScriptPlayer>(session.desktop(), parsed.script, std::move(host));
    return *player;
  }

  simtest::SimSession session;
  HandClock wall;
  int starts = 0;
  std::string printed;
  // Declared last so that it is destroyed first, while the session and clock it works with still
  // exist.
  std::unique_ptr<ScriptPlayer> player;
};

TEST(ScriptPlayer, AWaitResumesAfterItsTimeOverTheSpeedUp) {
  const struct {
    double speed;
    // Two simulated seconds over the speed: at 3 that is 666.7 ms, given as 667.
    std::chrono::milliseconds real;
  } cases[] = {{1, 2000ms}, {4, 500ms}, {3, 667ms}, {0.5, 4000ms}};
  for (const auto& c : cases) {
    Stage stage(c.speed);
    ScriptPlayer& player = stage.load("wait 2\nshow ax-calls\n");
    QSignalSpy finished(&player, &ScriptPlayer::finished);
    player.start();
    EXPECT_EQ(player.waiting(), c.real) << c.speed;
    // Resuming 100 ms early must print nothing. At speed 3, 567 ms make 1.701 s, and the remaining
    // 0.299 s take 99.7 ms, given as 100.
    stage.wall.move(c.real - 100ms);
    player.resume();
    EXPECT_EQ(stage.printed, "") << c.speed;
    EXPECT_EQ(player.waiting(), 100ms) << c.speed << ": armed again for the rest";
    stage.wall.move(100ms);
    player.resume();
    EXPECT_EQ(stage.printed, "ax-calls: 0\n") << c.speed;
    EXPECT_EQ(player.waiting(), std::nullopt);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), QString());
  }
}

TEST(ScriptPlayer, WhatFellDueDuringTheWaitRunsBeforeTheNextCommand) {
  Stage stage(2);
  ScriptPlayer& player = stage.load("wait 2\nshow ax-calls\n");
  // Due at the very moment the wait ends, 1000 ms of real time at speed 2, so only the order of
  // the output shows which ran first.
  stage.session.platform().mainQueue->asyncAfter(Duration::seconds(2), [&] { stage.printed += "due\n"; });
  player.start();
  stage.wall.move(1000ms);
  player.resume();
  EXPECT_EQ(stage.printed, "due\nax-calls: 0\n") << "though no driver ran the desktop meanwhile";
}

TEST(ScriptPlayer, AtCountsFromThePlayersConstructionAndAFailureNamesItsLine) {
  Stage stage(1);
  // These 5 s pass before the player exists; if they counted, "at 1.5" would already be in the
  // past.
  stage.wall.move(5000ms);
  ScriptPlayer& player = stage.load("at 1.5\nshow watchers\nat 1\nshow ax-calls\n");
  QSignalSpy finished(&player, &ScriptPlayer::finished);
  player.start();
  EXPECT_EQ(player.waiting(), 1500ms);
  stage.wall.move(1500ms);
  player.resume();
  EXPECT_EQ(stage.printed, "watchers: 0\n");
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toString(), QString("t.dsim:3: at: 1 s is in the past (the clock is at 1.5 s)"));
}

TEST(ScriptPlayer, StartLaunchesTheProgramsDowselAndItsQuitEndsTheScript) {
  Stage stage(1);
  ScriptPlayer& player = stage.load("start\nshow icon\nmenu-choose \"Quit Dowsel\"\nshow ax-calls\n");
  QSignalSpy finished(&player, &ScriptPlayer::finished);
  player.start();
  EXPECT_EQ(stage.starts, 1);
  // The last command prints nothing: quitting ends the script before it, and this counts as a
  // normal finish without an error.
  EXPECT_EQ(stage.printed, "icon: active — Dowsel — active\n");
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toString(), QString());
}

}  // namespace
}  // namespace dowsel::playground
