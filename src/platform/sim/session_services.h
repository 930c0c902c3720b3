#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Where the desktop's trace lines go; while a second copy runs, each carries the copy's prefix.
class Tracer {
 public:
  void setSink(std::function<void(const std::string& line)> sink) { sink_ = std::move(sink); }
  void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  void operator()(std::string_view line) const;

 private:
  std::function<void(const std::string& line)> sink_;
  std::string prefix_;
};

class SimLoginItem final : public LoginItem {
 public:
  Status status() override { return status_; }
  std::optional<std::string> registerMainApp() override;
  std::optional<std::string> unregisterMainApp() override;
  void setStatus(Status status) { status_ = status; }
  void setFailure(std::optional<std::string> description) { failure_ = std::move(description); }
  int registrations() const { return registrations_; }
  int unregistrations() const { return unregistrations_; }

 private:
  Status status_ = Status::notRegistered;
  std::optional<std::string> failure_;
  int registrations_ = 0;
  int unregistrations_ = 0;
};

// One copy of the program: its pid, on the session's system.
class SimProcessInfo final : public ProcessInfo {
 public:
  SimProcessInfo(ProcessId pid, const OperatingSystem& system) : pid_(pid), system_(system) {}
  ProcessId processIdentifier() const override { return pid_; }
  std::optional<std::string> mainBundleIdentifier() const override { return Desktop::ownBundleID; }
  OperatingSystem operatingSystem() const override { return system_; }

 private:
  ProcessId pid_;
  const OperatingSystem& system_;
};

struct Session;

// The application object of one copy of the program: its policy is the one the workspace lists for that
// copy's process. Once the process has exited, it does nothing.
class SimApplication final : public Application {
 public:
  SimApplication(Session& session, AppRecord& process) : session_(session), process_(process) {}
  void setDelegate(ApplicationDelegate* delegate) override { delegate_ = delegate; }
  // Leaving the regular policy while in front hands the front back to the app that had it before.
  void setActivationPolicy(ActivationPolicy policy) override;
  void activateIgnoringOtherApps() override;
  // The program's only window is not on the simulated screen: nothing to hide.
  void hide() override {}
  // The process would end here: whoever drives the desktop stops at terminationRequested().
  void terminate() override;
  ApplicationDelegate* delegate() const { return delegate_; }
  bool terminationRequested() const { return terminationRequested_; }

 private:
  Session& session_;
  AppRecord& process_;
  ApplicationDelegate* delegate_ = nullptr;
  bool terminationRequested_ = false;
};

}  // namespace dowsel::platform::sim
