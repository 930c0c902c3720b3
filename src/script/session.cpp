/*
 * Runs one script against a simulated desktop. Constructing the state binds the desktop as the
 * platform and routes its console bytes into the session's output. Session::run then alternates
 * between resuming the playback and moving the desktop's time forward, until the playback ends or
 * fails. The app reaches the playback through the host callbacks, and the settings window reports
 * back through its trace.
 */
#include "script/session.h"

#include <functional>
#include <utility>

#include "script/console_output.h"
#include "core/log.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"

namespace dowsel::replay {
namespace {

// The settings window of a replay: nothing to draw, only the moments it shows to trace.
class ReplayWindow final : public SettingsWindowView {
 public:
  ReplayWindow(MainWindowController& controller, std::function<void(const std::string&)> trace)
      : controller_(controller), trace_(std::move(trace)) {}
  void show() override { trace_("window shown on " + controller_.selectedTab()); }
  void redraw() override {}

 private:
  MainWindowController& controller_;
  std::function<void(const std::string&)> trace_;
};

}  // namespace

struct Session::State {
  State(const std::string& home, std::ostream& out) : output(out, home), desktop(home) {
    platform::bind(desktop.platform());
    // Read right after binding, so the destructor can tell whether another binding has replaced
    // this one since.
    generation = platform::bindingGeneration();
    desktop.setConsoleSink([this](std::string_view bytes) { output.write(bytes); });
  }

  ~State() {
    // Reset by hand because members are destroyed only after this body, and the playback must end
    // before the flush below.
    playback.reset();
    // Nothing queued may reach this desktop's console once it is gone.
    if (platform::bindingGeneration() == generation) Log::shared().flush();
  }

  Playback::Host host() {
    return {[this] {
              auto delegate = AppDelegate::install(desktop.platform(), views());
              delegate->applicationDidFinishLaunching();
              return delegate;
            },
            [this](std::string_view text) { output.print(text); }};
  }

  Views views() {
    return Views{[this](MainWindowController& controller) -> std::unique_ptr<SettingsWindowView> {
                   // Looks playback up at each call, so the window may be shown only after run has
                   // stored the new Playback.
                   return std::make_unique<ReplayWindow>(controller,
                                                         [this](const std::string& line) { playback->trace(line); });
                 },
                 {}};
  }

  // Declared before desktop and so destroyed after it, since the desktop's console sink writes
  // here.
  ConsoleOutput output;
  platform::sim::Desktop desktop;
  std::uint64_t generation = 0;
  std::unique_ptr<Playback> playback;
};

Session::Session(const std::string& home, std::ostream& out) : state_(std::make_unique<State>(home, out)) {}

Session::~Session() = default;

std::optional<Failure> Session::run(const Script& script) {
  state_->playback = std::make_unique<Playback>(state_->desktop, script, state_->host());
  while (true) {
    Outcome outcome = state_->playback->resume();
    if (const auto* pause = std::get_if<Pause>(&outcome)) {
      state_->desktop.advanceTo(pause->until);
      continue;
    }
    // Comes before both returns, so a failed run finishes its output just as a completed one does.
    state_->output.finish();
    if (auto* failure = std::get_if<Failure>(&outcome)) return std::move(*failure);
    return std::nullopt;
  }
}

}  // namespace dowsel::replay
