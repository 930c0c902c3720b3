#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>

#include "platform/sim/desktop.h"
#include "script/playback.h"

namespace dowsel::playground {

// Plays a session script on the program's desktop while the user watches: the commands between two waits run
// at once, and a timer resumes the script when the desktop's clock has reached the end of the wait. At a
// speed-up the desktop's clock runs faster, so the same wait takes less real time.
class ScriptPlayer final : public QObject {
  Q_OBJECT

 public:
  // The desktop must follow real time (Desktop::followRealTime, as the program's driver makes it); `at` counts
  // from the player's construction.
  ScriptPlayer(platform::sim::Desktop& desktop, replay::Script script, replay::Playback::Host host,
               QObject* parent = nullptr);

  // Runs the commands up to the first wait.
  void start();
  // What the timer does: goes on once the desktop's clock has reached the end of the wait, else waits for the
  // rest of it.
  void resume();
  // The real time the timer was last armed for; none when the script is not waiting.
  std::optional<std::chrono::milliseconds> waiting() const;

 signals:
  // The script ran to its end, or Dowsel asked to terminate (error empty), or it stopped at a command that
  // could not be carried out (error "FILE:LINE: message").
  void finished(const QString& error);

 private:
  void play();
  void wait();

  platform::sim::Desktop& desktop_;
  std::string file_;
  replay::Playback playback_;
  std::optional<platform::Instant> until_;  // the end of the wait in progress
  QTimer timer_;
};

}  // namespace dowsel::playground
