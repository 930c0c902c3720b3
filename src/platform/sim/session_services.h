#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/login_item.h"
#include "platform/process.h"
#include "platform/sim/model.h"
#include "platform/window_server.h"

namespace dowsel::platform::sim {

// Standard error, handed to whoever the desktop's driver chose. Written from the log's thread.
class SimConsole final : public ConsoleStream {
 public:
  void write(std::string_view bytes) override;
  void setSink(std::function<void(std::string_view)> sink);

 private:
  std::mutex mutex_;
  std::function<void(std::string_view)> sink_;
};

// The on-screen windows, front to back, from the model's stacking order.
class SimWindowServer final : public WindowServer {
 public:
  explicit SimWindowServer(const Model& model) : model_(model) {}
  std::vector<WindowInfo> onScreenWindowList() override;
  int reads() const { return reads_; }

 private:
  const Model& model_;
  int reads_ = 0;
};

class SimLoginItem final : public LoginItem {
 public:
  std::optional<std::string> registerMainApp() override;
  void setFailure(std::optional<std::string> description) { failure_ = std::move(description); }
  int registrations() const { return registrations_; }

 private:
  std::optional<std::string> failure_;
  int registrations_ = 0;
};

class SimProcessInfo final : public ProcessInfo {
 public:
  ProcessId processIdentifier() const override { return Desktop::ownPID; }
  std::optional<std::string> mainBundleIdentifier() const override { return Desktop::ownBundleID; }
};

// The program's own application object: its policy is the one the workspace lists for it.
class SimApplication final : public Application {
 public:
  explicit SimApplication(Model& model) : model_(model) {}
  void setDelegate(ApplicationDelegate* delegate) override { delegate_ = delegate; }
  void setActivationPolicy(ActivationPolicy policy) override { model_.own().spec.policy = policy; }
  // The process would end here: whoever drives the desktop stops at terminationRequested().
  void terminate() override;
  bool terminationRequested() const { return terminationRequested_; }

 private:
  Model& model_;
  ApplicationDelegate* delegate_ = nullptr;
  bool terminationRequested_ = false;
};

}  // namespace dowsel::platform::sim
