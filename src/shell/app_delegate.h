#pragma once

#include <memory>

#include "engine/engine.h"
#include "platform/platform.h"

namespace dowsel {

// The application's delegate: the launch sequence, and the wait for Accessibility access before the
// engine starts. Everything runs on the main thread.
class AppDelegate final : public platform::ApplicationDelegate {
 public:
  // The program's entry, up to running the event loop: the delegate, made the application's delegate, and
  // the application in accessory mode. The platform then reports the end of the launch.
  static std::unique_ptr<AppDelegate> install(const platform::Platform& platform);
  // Creates the engine, which stays idle until access is granted.
  explicit AppDelegate(const platform::Platform& platform);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void applicationDidFinishLaunching() override;
  bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
  void applicationWillTerminate() override;

  const Engine& engine() const { return *engine_; }

 private:
  bool handedOverToRunningCopy();
  void waitForPermission();
  void checkPermission();

  platform::Platform platform_;
  std::shared_ptr<Engine> engine_;
  std::unique_ptr<platform::Timer> permissionTimer_;
  // Handed weakly to the permission timer, so that a tick after the delegate is gone does nothing.
  std::shared_ptr<AppDelegate*> self_;
};

}  // namespace dowsel
