#include "script_player.h"

#include <utility>
#include <variant>

namespace dowsel::playground {

ScriptPlayer::ScriptPlayer(platform::sim::Desktop& desktop, replay::Script script, replay::Playback::Host host,
                           QObject* parent)
    : QObject(parent), desktop_(desktop), file_(script.file), playback_(desktop, std::move(script), std::move(host)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ScriptPlayer::resume);
}

void ScriptPlayer::start() { play(); }

void ScriptPlayer::resume() {
  if (!until_) return;
  if (desktop_.realTimeUntil(*until_) > platform::Duration()) {
    wait();
    return;
  }
  until_.reset();
  // Everything due by the end of the wait runs before the next command, as in a replay.
  desktop_.runDue();
  play();
}

std::optional<std::chrono::milliseconds> ScriptPlayer::waiting() const {
  if (!until_) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(timer_.intervalAsDuration());
}

void ScriptPlayer::play() {
  const replay::Outcome outcome = playback_.resume();
  if (const auto* pause = std::get_if<replay::Pause>(&outcome)) {
    until_ = pause->until;
    wait();
  } else if (const auto* failure = std::get_if<replay::Failure>(&outcome)) {
    emit finished(QString::fromStdString(replay::ScriptError{file_, failure->line, failure->message}.text()));
  } else {
    emit finished(QString());
  }
}

void ScriptPlayer::wait() {
  // Rounded up, so that the timer does not fire just before the end and have to be armed again.
  const std::int64_t us = desktop_.realTimeUntil(*until_).inMicroseconds();
  timer_.start(std::chrono::milliseconds((us + 999) / 1000));
}

}  // namespace dowsel::playground
