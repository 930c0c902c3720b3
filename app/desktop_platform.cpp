#include "desktop_platform.h"

namespace dowsel::app {
namespace {

// Whose applications the program sees.
platform::Workspace& applications(const DesktopFolders& folders, const platform::sim::Desktop& simulated) {
  if (folders.realDesktop == nullptr) return *simulated.platform().workspace;
  platform::Platform real;
  folders.realDesktop->fill(real);
  return *real.workspace;
}

}  // namespace

DesktopPlatform::DesktopPlatform(const DesktopFolders& folders)
    : desktop_(folders.environment.home),
      files_(folders.environment),
      loginItem_(files_.autostartDirectory(), folders.programPath),
      process_(*desktop_.platform().processInfo, folders.realDesktop != nullptr),
      bundles_(folders.resourceFolder, *desktop_.platform().bundles),
      application_(*desktop_.platform().application),
      workspace_(applications(folders, desktop_)),
      openPanel_(folders.applicationsFolder) {
  platform_ = desktop_.platform();
  platform_.clock = &clock_;
  platform_.files = &files_;
  platform_.loginItem = &loginItem_;
  platform_.processInfo = &process_;
  platform_.application = &application_;
  if (folders.realDesktop != nullptr) {
    folders.realDesktop->attach(clock_, *desktop_.platform().runLoop);
    folders.realDesktop->fill(platform_);
  }
  if (!folders.playsScript) {
    platform_.bundles = &bundles_;
    platform_.workspace = &workspace_;
    instance_ = std::make_unique<platform::qt::SingleInstance>([this] {
      if (reopen_) reopen_();
    });
    instanceAwareWorkspace_ = std::make_unique<platform::qt::InstanceAwareWorkspace>(
        workspace_, *instance_, platform_.processInfo->mainBundleIdentifier().value_or(""));
    platform_.workspace = instanceAwareWorkspace_.get();
    platform_.urlSession = &network_;
    platform_.alerts = &alerts_;
    platform_.openPanel = &openPanel_;
    platform_.pasteboard = &pasteboard_;
  }
  // The desktop's own steps and the program's run on one queue, in real time.
  driver_ = std::make_unique<platform::qt::RealTimeDriver>(desktop_, clock_, folders.speed);
}

// What is left queued may hold the program's objects: they go while every service still stands.
DesktopPlatform::~DesktopPlatform() { platform::unbind(platform_); }

}  // namespace dowsel::app
