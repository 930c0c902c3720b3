#include "platform/sim/session_services.h"

#include <utility>

namespace dowsel::platform::sim {

void SimConsole::write(std::string_view bytes) {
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
  for (const WindowRecord* window : model_.onScreen()) windows.push_back({window->app->spec.pid, window->frame});
  return windows;
}

void SimApplication::terminate() {
  if (std::exchange(terminationRequested_, true)) return;
  if (delegate_) delegate_->applicationWillTerminate();
}

std::optional<std::string> SimLoginItem::registerMainApp() {
  ++registrations_;
  return failure_;
}

}  // namespace dowsel::platform::sim
