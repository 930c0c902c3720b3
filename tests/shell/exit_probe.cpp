// A real process that logs lines and then leaves the way Dowsel does, for the test that every line logged
// before the end reaches the log file.
//   dowsel_exit_probe HOME WAY LINES
// WAY: "terminate" (the menus' Quit and the platform's own request both end in terminate:) or
// "second-copy" (a copy already runs, so the launch hands over to it).

#include <cstdlib>
#include <string>

#include "core/log.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"

namespace {

namespace platform = dowsel::platform;

// terminate: as the platform does it: the delegate's last words, then the process ends at once.
class ExitingApplication final : public platform::Application {
 public:
  void setDelegate(platform::ApplicationDelegate* delegate) override { delegate_ = delegate; }
  void setActivationPolicy(platform::ActivationPolicy) override {}
  void activateIgnoringOtherApps() override {}
  void hide() override {}
  void terminate() override {
    if (delegate_) delegate_->applicationWillTerminate();
    std::exit(0);
  }

 private:
  platform::ApplicationDelegate* delegate_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string way = argv[2];
  const int lines = std::atoi(argv[3]);

  platform::sim::Desktop desktop(argv[1]);
  ExitingApplication application;
  platform::Platform bound = desktop.platform();
  bound.application = &application;
  platform::bind(bound);
  if (way == "second-copy") {
    desktop.addApplication({.pid = 900, .bundleID = platform::sim::Desktop::ownBundleID, .name = "Dowsel"});
    desktop.runDue();
  }
  const auto delegate = dowsel::AppDelegate::install(bound, {});
  // Handing over happens in the launch, before anything is logged; quitting, at any moment after it.
  if (way == "terminate") delegate->applicationDidFinishLaunching();
  for (int i = 1; i <= lines; ++i) dowsel::log("line " + std::to_string(i));
  if (way == "second-copy") delegate->applicationDidFinishLaunching();
  application.terminate();
  return 3;  // terminate: never returns
}
