#pragma once

#include "platform/process.h"

class QWidget;

namespace dowsel::platform::qt {

// The program's application object in the desktop program: its policy and activation are the simulated
// desktop's own process's (so the playground's Dock shows it while its window is open), and terminate: ends
// Qt's event loop after the delegate's last words.
class QtApplication final : public Application {
 public:
  explicit QtApplication(Application& simulated) : simulated_(simulated) {}

  void setDelegate(ApplicationDelegate* delegate) override;
  void setActivationPolicy(ActivationPolicy policy) override { simulated_.setActivationPolicy(policy); }
  void activateIgnoringOtherApps() override { simulated_.activateIgnoringOtherApps(); }
  // The program's own windows leave the screen: every window but the one that shows the desktop itself.
  void hide() override;
  void terminate() override;

  // The window hide() leaves alone: the playground is the desktop, not a window of the program's.
  void setDesktopWindow(QWidget& window) { desktopWindow_ = &window; }

 private:
  Application& simulated_;
  QWidget* desktopWindow_ = nullptr;
  ApplicationDelegate* delegate_ = nullptr;
  bool terminating_ = false;
};

}  // namespace dowsel::platform::qt
