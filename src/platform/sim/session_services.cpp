/*
 * Connects the program's console output, window list, application object and login item to the
 * simulated desktop. Policy changes go to the model and activation to the workspace, while output
 * and trace lines go to sinks set from outside and are dropped when there is none.
 */
#include "platform/sim/session_services.h"

#include <utility>

#include "platform/sim/session.h"

namespace dowsel::platform::sim {
namespace {

const char* policyName(ActivationPolicy policy) {
  switch (policy) {
    case ActivationPolicy::regular:
      return "regular";
    case ActivationPolicy::accessory:
      return "accessory";
    case ActivationPolicy::prohibited:
      return "prohibited";
  }
  return "unknown";
}

}  // namespace

void SimConsole::write(std::string_view bytes) {
  // Held while the sink runs, so setSink() waits for a write under way and the old sink is not in
  // use after it returns. The sink must not call back into this console, as the mutex is not
  // recursive.
  std::lock_guard lock(mutex_);
  if (sink_) sink_(bytes);
}

void SimConsole::setSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

std::vector<WindowInfo> SimWindowServer::onScreenWindowList() {
  ++reads_;
  std::vector<WindowInfo> windows;
  for (const WindowRecord* window : model_.onScreen())
    windows.push_back({window->windowID, window->app->spec.pid, window->frame});
  return windows;
}

void Tracer::operator()(std::string_view line) const {
  if (!sink_) return;
  std::string traced = prefix_;
  traced += line;
  sink_(traced);
}

void SimApplication::setActivationPolicy(ActivationPolicy policy) {
  if (process_.terminated || process_.spec.policy == policy) return;
  session_.model.setPolicy(process_, policy);
  std::string line = "policy ";
  line += policyName(policy);
  session_.trace(line);
  // Without the regular policy an application cannot stay active.
  if (policy == ActivationPolicy::regular || session_.model.frontmost() != process_.spec.pid) return;
  // The model already has the new policy when the next front application is chosen.
  session_.workspace.activate(session_.model.nextFrontmost(process_.spec.pid));
}

void SimApplication::activateIgnoringOtherApps() {
  if (process_.terminated) return;
  session_.trace("activated");
  session_.workspace.activate(process_.spec.pid);
}

void SimApplication::terminate() {
  // The flag is set before the delegate runs, so a repeated or nested call ends here and the
  // delegate is told once.
  if (process_.terminated || std::exchange(terminationRequested_, true)) return;
  session_.trace("terminating");
  if (delegate_) delegate_->applicationWillTerminate();
}

std::optional<std::string> SimLoginItem::registerMainApp() {
  // A failed attempt counts too, but leaves the status as it was.
  ++registrations_;
  if (!failure_) status_ = Status::enabled;
  return failure_;
}

std::optional<std::string> SimLoginItem::unregisterMainApp() {
  ++unregistrations_;
  if (!failure_) status_ = Status::notRegistered;
  return failure_;
}

}  // namespace dowsel::platform::sim
