#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/time.h"
#include "script/script.h"

namespace dowsel {
class AppDelegate;
}
namespace dowsel::platform::sim {
class Desktop;
}

namespace dowsel::replay {

// Why a replay stopped early.
struct Failure {
  int line = 0;
  std::string message;
  bool scriptError = true;  // the script asked for something impossible; otherwise the host failed us
};

// A wait or an at: resume once the desktop's clock has reached `until` and what fell due by then has run.
struct Pause {
  platform::Instant until;
};
// The last command ran, or Dowsel asked to terminate (as the process would, the script ends there).
struct Finished {};
using Outcome = std::variant<Pause, Finished, Failure>;

// A script's commands carried out on a desktop that someone else made, bound and moves through time, from one
// wait or at to the next: a replay in virtual time and a player in real time give every command one meaning.
// `at` counts from the playback's construction.
class Playback {
 public:
  // What the program around the playback provides.
  struct Host {
    // `start`: Dowsel launches on the program's platform (its delegate installed, its launch finished).
    std::function<std::unique_ptr<AppDelegate>()> startDowsel;
    // What show prints and the lines of trace desktop, whole lines; what was logged before them has reached
    // the log's console first.
    std::function<void(std::string_view text)> print;
  };

  // The desktop must outlive the playback; its trace sink is the playback's while it stands.
  Playback(platform::sim::Desktop& desktop, Script script, Host host);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Carries out commands in file order up to the next wait or at, the end, or the first that cannot be
  // carried out; the log is flushed whenever it does not pause.
  Outcome resume();
  // A line of what Dowsel does on the desktop, printed like the desktop's own once trace desktop ran: for the
  // views a host draws itself.
  void trace(const std::string& line);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dowsel::replay
