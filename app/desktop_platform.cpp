#include "desktop_platform.h"

namespace dowsel::app {

DesktopPlatform::DesktopPlatform(const DesktopFolders& folders, platform::ConsoleStream& console)
    : desktop_(folders.environment.home),
      files_(folders.environment),
      loginItem_(files_.autostartDirectory(), folders.programPath),
      process_(*desktop_.platform().processInfo),
      bundles_(folders.resourceFolder, *desktop_.platform().bundles),
      application_(*desktop_.platform().application),
      workspace_(*desktop_.platform().workspace) {
  platform_ = desktop_.platform();
  platform_.clock = &clock_;
  platform_.files = &files_;
  platform_.standardError = &console;
  platform_.loginItem = &loginItem_;
  platform_.processInfo = &process_;
  platform_.bundles = &bundles_;
  platform_.application = &application_;
  platform_.workspace = &workspace_;
  platform_.alerts = &alerts_;
  platform_.openPanel = &openPanel_;
  platform_.pasteboard = &pasteboard_;
  // The desktop's own steps and the program's run on one queue, in real time.
  driver_ = std::make_unique<platform::qt::RealTimeDriver>(desktop_, clock_);
}

}  // namespace dowsel::app
