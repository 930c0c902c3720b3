/*
 * Assembles the platform table the program binds, starting from the simulated desktop's services
 * and replacing some with host or Qt ones. How many are replaced depends on whether a script
 * plays. Shutdown takes it apart once, whoever asks first.
 */
#include "desktop_platform.h"

#include <utility>

#include "platform/posix/runtime_folder.h"

namespace dowsel::app {

DesktopPlatform::DesktopPlatform(const DesktopFolders& folders)
    : desktop_(folders.environment.home),
      clock_(*desktop_.platform().clock, hostClock_),
      files_(folders.environment),
      loginItem_(files_.autostartDirectory(), folders.programPath),
      process_(*desktop_.platform().processInfo),
      bundles_(folders.resourceFolder, *desktop_.platform().bundles),
      application_(*desktop_.platform().application),
      workspace_(*desktop_.platform().workspace),
      openPanel_(folders.applicationsFolder) {
  // The copy must come first: the lines below overwrite single entries, and whatever they leave
  // stays simulated.
  platform_ = desktop_.platform();
  platform_.files = &files_;
  platform_.loginItem = &loginItem_;
  platform_.processInfo = &process_;
  platform_.application = &application_;
  if (!folders.playsScript) {
    platform_.clock = &clock_;
    platform_.bundles = &bundles_;
    platform_.workspace = &workspace_;
    // The program does not run at all where it cannot tell whether it is the user's only copy.
    const platform::posix::RuntimeFolder runtime = platform::posix::RuntimeFolder::ofProcess();
    startProblem_ = runtime.problem;
    if (!startProblem_) {
      instance_ = std::make_unique<platform::qt::SingleInstance>(
          [this] {
            if (reopen_) reopen_();
          },
          runtime.path);
      startProblem_ = instance_->problem();
      // Wraps workspace_ and refers to instance_, so both must outlive it; the member order in the
      // class sees to that.
      instanceAwareWorkspace_ = std::make_unique<platform::qt::InstanceAwareWorkspace>(
          workspace_, *instance_, platform_.processInfo->mainBundleIdentifier().value_or(""));
      platform_.workspace = instanceAwareWorkspace_.get();
    }
    platform_.urlSession = &network_;
    platform_.alerts = &alerts_;
    platform_.openPanel = &openPanel_;
    platform_.pasteboard = &pasteboard_;
  }
  // The desktop's own steps and the program's run on one queue, in real time.
  driver_ = std::make_unique<platform::qt::RealTimeDriver>(desktop_, hostClock_, folders.speed);
}

DesktopPlatform::~DesktopPlatform() { shutDown(); }

void DesktopPlatform::shutDown() {
  // The destructor calls this again after an explicit shutdown, and the flag turns that second
  // call into a no-op.
  if (std::exchange(shutDown_, true)) return;
  driver_.reset();
  network_.invalidateAndCancel();
  reopen_ = nullptr;
  desktop_.dropProgramCallbacks();
  platform::unbind(platform_);
}

}  // namespace dowsel::app
